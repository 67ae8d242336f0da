# Writes hostile_*.emf, fuzz seeds of records crafted at the limits (the
# classes of tests/emf/hostile_records_test.cpp, small enough for the fuzzer's
# length limit): source rectangles, start scans and mask corners near 2^31,
# source transforms past 32 bits, a pen of width INT_MIN, path points scaled
# past 32 bits, clips moved by INT_MAX, run-length pictures asking for
# gigabytes, many region rectangles and saved states, gradients and pictures
# sheared across the page, palettes resized to their most entries, pens of
# too many dash lengths, and runs of gradient records under one clip:
#   python3 make_hostile.py   (in this folder)
import struct

MIN, MAX = -0x80000000, 0x7FFFFFFF
f = lambda v: struct.unpack('<I', struct.pack('<f', v))[0]


def emf(name, records):
    body = b''
    for t, words, raw in records:
        data = b''.join(struct.pack('<I', w & 0xFFFFFFFF) for w in words) + raw
        while len(data) % 4:
            data += b'\0'
        body += struct.pack('<II', t, 8 + len(data)) + data
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    size = 88 + len(body) + len(eof)
    hdr = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, 1000, 800, 0, 0, 10000, 8000, 0x464D4520, 0x10000, size,
                      len(records) + 2, 0, 0, 0, 0, 0, 1000, 1000, 100, 100)
    open('hostile_' + name + '.emf', 'wb').write(hdr + body + eof)


def r(t, *words, raw=b''):
    return (t, list(words), raw)


def header(w, h, bits, compression=0, colours=()):
    return [40, w, h, 1 | bits << 16, compression, 0, 0, 0, len(colours), 0] + list(colours)


SMALL = header(2, 2, 24)
BITS = [0x00FF0000, 0xFFFFFFFF, 0xFF000000, 0x0000FF00]


def with_bitmap(fixed, ref_at, info=SMALL, bits=BITS):
    info_at = 8 + 4 * len(fixed)
    fixed = list(fixed)
    fixed[ref_at:ref_at + 4] = [info_at, 4 * len(info), info_at + 4 * len(info), 4 * len(bits)]
    return fixed + info + bits


def stretch_blt(x, y, cx, cy, xform=(1, 0, 0, 1, 0, 0)):
    return r(77, *with_bitmap([0, 0, 0, 0, 10, 10, 100, 100, 0xCC0020, x, y] + [f(v) for v in xform] +
                              [0, 0, 0, 0, 0, 0, cx, cy], 19))


def stretch_dibits(x, y, cx, cy, info=SMALL, bits=BITS):
    return r(81, *with_bitmap([0, 0, 0, 0, 10, 10, x, y, cx, cy, 0, 0, 0, 0, 0, 0xCC0020, 100, 100], 10, info, bits))


def set_dibits(x, y, cx, cy, start, scans):
    return r(80, *with_bitmap([0, 0, 0, 0, 10, 10, x, y, cx, cy, 0, 0, 0, 0, 0, start, scans], 10))


emf('stretch', [stretch_blt(MAX - 1, 0, MAX, 2), stretch_blt(0, MIN, 2, MIN), stretch_blt(1, 1, 1, 1, (1e30, 0, 0, 1e30, 0, 0)),
                stretch_blt(0, 0, 2, 2)])
emf('dibits', [stretch_dibits(0, MIN, 2, MAX), stretch_dibits(MAX, 0, MAX, 2), set_dibits(0, MIN + 1, 2, 2, 0xFFFFFFFF, 2),
               set_dibits(MAX, MAX, MAX, MAX, 0, 2), set_dibits(1 << 27, -(1 << 27), 2, 2, 0, 2), stretch_dibits(0, 0, 2, 2)])
emf('rle', [stretch_dibits(0, 0, 2, 2, header(65535, 65535, 8, 1, (0, 0xFFFFFF)), [0x00000001, 0x00000100]),
            stretch_dibits(0, 0, 2, 2, header(1 << 29, 1, 1, 0, (0, 0xFFFFFF)), [0]),
            r(94, *with_bitmap([1, 0, 0, 0, 0, 0], 2, header(1024, 1024, 8, 1, (0, 0xFFFFFF)), [0x00000001, 0x00000100])),
            r(94, *with_bitmap([2, 0, 0, 0, 0, 0], 2, header(1024, 1024, 8, 1, (0, 0xFFFFFF)), [0x00000001, 0x00000100])),
            r(37, 1), r(43, 0, 0, 500, 500)])
emf('pen', [r(38, 1, 0x10000, MIN, 0, 0xFF), r(37, 1), r(27, 10, 10), r(54, 200, 200),
            r(95, 2, 0, 0, 0, 0, 0x10000 | 7, MAX, 0, 0xFF, 0, 2, MAX, MAX), r(37, 2), r(54, 300, 10)])
emf('path', [r(36, f(1e30), 0, 0, f(1e30), 0, 0, 4), r(3, 0, 0, 0, 0, 3, MAX, MIN, MIN, MAX, 5, 5), r(59),
             r(43, MIN, MIN, MAX, MAX), r(60), r(62, 0, 0, 0, 0), r(30, 10, 10, 300, 300), r(26, MAX, MAX),
             r(26, MAX, MAX), r(26, MIN, MIN), r(15, 20, 20, 0xFF)])
rects = [v for k in range(400) for v in (k % 2, 2 * k, 100, 2 * k + 1)]
emf('regions', [r(74, 0, 0, 100, 100, 32 + 16 * 400, 32, 1, 400, 16 * 400, 0, 0, 100, 800, *rects),
                r(75, 32 + 16 * 400, 1, 32, 1, 400, 16 * 400, 0, 0, 100, 800, *rects)])
emf('saves', [r(33)] * 1100 + [r(34, -1), r(43, 10, 10, 100, 100)])


def vertex(x, y, rgb):
    return [x, y, (rgb & 0xFF) << 8 | ((rgb >> 8) & 0xFF) << 24, ((rgb >> 16) & 0xFF) << 8]


def gradient(mode, points, shape, times):
    words = [0, 0, 0, 0, len(points), times, mode]
    for x, y, rgb in points:
        words += vertex(x, y, rgb)
    return r(118, *(words + shape * times))


SHEAR = r(35, f(1), 0, f(0.7), f(1), 0, 0)
emf('sheared', [SHEAR, gradient(0, [(0, 0, 0xFF), (1, 800, 0xFF0000)], [0, 1], 200),
                gradient(2, [(0, 0, 0xFF), (1, 0, 0xFF00), (0, 800, 0xFF0000)], [0, 1, 2], 200),
                stretch_dibits(0, 0, 2, 2), r(36, f(0.7), f(0.7), f(-0.7), f(0.7), 0, 0, 2),
                gradient(0, [(0, 0, 0xFF), (900, 1, 0xFF0000)], [0, 1], 50)])
emf('palettes', [x for k in range(1, 9) for x in (r(49, k, 0x300 | 1 << 16, 0xFF), r(51, k, 0xFFFF))] +
                [r(48, 3), r(39, 20, 0, 0x01000002, 0), r(37, 20), r(43, 10, 10, 200, 200)])
emf('pens', [r(95, 1, 0, 0, 0, 0, 0x10000 | 7, 10, 0, 0xFF, 0, 17, *([5] * 17)),
             r(95, 2, 0, 0, 0, 0, 0x10000 | 7, 10, 0, 0xFF, 0, 16, *([5] * 16)), r(37, 1), r(37, 2),
             r(27, 10, 10), r(54, 300, 300)] + [r(38, k, 0, 1, 0, k) for k in range(3, 200)])
emf('gradient_runs', [gradient(2, [(21 * (k % 10), 29 * (k // 10), k * 0x10203), (21 * (k % 10) + 21, 29 * (k // 10), 0xFF00),
                                   (21 * (k % 10), 29 * (k // 10) + 29, 0xFF0000)], [0, 1, 2], 1) for k in range(60)] +
                     [r(30, 0, 0, 150, 150)] +
                     [gradient(1, [(0, 300, 0xFF), (400, 500, 0xFF00FF)], [0, 1], 1)] * 3)
