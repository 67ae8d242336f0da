# Writes coded_*.emf, fuzz seeds of the record forms of JPEG and PNG bits,
# solid hatch styles, short colour tables and 1-bit SRCAND transfers, sound
# and damaged: JPEG cut short, with an overfull Huffman table, arithmetic
# coded, of a size its header does not say; PNG with a wrong checksum, image
# data that does not inflate, an interlaced header of 60000 pixels a side
# over a few bytes; hatch style 12; a 1-bit table that is not there. Each
# file stays under the fuzzer's length limit.
#   python3 make_coded.py   (in this folder)
import os
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
files = os.path.join(here, '..', '..', 'files')
sys.path.insert(0, os.path.join(here, '..', '..'))
from emf_writer import Picture  # noqa: E402


def emf(name, records):
    picture = Picture()
    for kind, words, raw in records:
        picture.rec(kind, *words, raw=raw)
    path = os.path.join(here, 'coded_' + name + '.emf')
    picture.write(path, handles=4)
    assert os.path.getsize(path) < 16384, name


def info(width, height, bits, compression, size_image=0, used=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, size_image, 0, 0, used, 0)


def stretch(width, height, bmi, bits, rop=0xCC0020, x=10, y=10):
    return (81, [0, 0, 0, 0, x, y, 0, 0, width, height, 80, len(bmi), 80 + len(bmi), len(bits), 0, rop, 300, 200],
            bmi + bits)


def set_to_device(width, height, bmi, bits):
    return (80, [0, 0, 0, 0, 10, 10, 0, 0, width, height, 76, len(bmi), 76 + len(bmi), len(bits), 0, 0, height],
            bmi + bits)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, interlace, raw):
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


jpeg = open(os.path.join(files, 'photo_source.jpg'), 'rb').read()
logo = open(os.path.join(files, 'logo_source.png'), 'rb').read()


def jpeg_with(offset_of_marker, delta, value):
    at = jpeg.find(offset_of_marker)
    damaged = bytearray(jpeg)
    damaged[at + delta] = value
    return bytes(damaged)


BI_RGB, BI_JPEG, BI_PNG = 0, 4, 5
emf('jpeg', [
    stretch(120, 80, info(120, -80, 0, BI_JPEG, len(jpeg)), jpeg),
    stretch(120, 80, info(120, -80, 0, BI_JPEG, len(jpeg) // 2), jpeg[:len(jpeg) // 2]),
    stretch(120, 80, info(120, -80, 0, BI_JPEG, len(jpeg)), jpeg_with(b'\xff\xc4', 5, 3)),   # overfull DHT
    stretch(120, 80, info(120, -80, 0, BI_JPEG, len(jpeg)), jpeg_with(b'\xff\xc0', 1, 0xC9)),  # arithmetic
    stretch(150, 80, info(150, -80, 0, BI_JPEG, len(jpeg)), jpeg, rop=0x8800C6),  # another size, SRCAND
    stretch(120, 80, info(120, -80, 0, BI_JPEG, len(jpeg) + 64), jpeg),           # biSizeImage past the bits
])

bad_crc = bytearray(logo)
bad_crc[29] ^= 0xFF
small_bomb = png(60000, 60000, 8, 6, 1, b'\0' * 64)
emf('png', [
    stretch(48, 32, info(48, -32, 0, BI_PNG, len(logo)), logo),
    set_to_device(48, 32, info(48, -32, 0, BI_PNG, len(logo)), logo),
    stretch(48, 32, info(48, -32, 0, BI_PNG, len(logo)), bytes(bad_crc)),
    stretch(16, 16, info(16, -16, 0, BI_PNG), png(16, 16, 8, 2, 0, b'\x07' * 200)),     # rows of filter 7
    stretch(16, 16, info(16, -16, 0, BI_PNG), png(16, 16, 2, 0, 1, bytes(range(120)))),
    stretch(60000, 60000, info(60000, -60000, 0, BI_PNG), small_bomb),
    stretch(16, 16, info(16, -16, 0, BI_PNG), small_bomb),
])

colours = b''.join(bytes([k, 255 - k, k * 3 % 256, 0]) for k in range(12))
records = [(24, [0x00FF00], b''), (25, [0x0000FF], b'')]
for handle, style in enumerate(range(6, 13)):
    records += [(39, [1, 2, 0xFF0000, style], b''), (37, [1], b''), (43, [10 * handle, 10, 10 * handle + 9, 90], b''),
                (37, [0x80000000], b''), (40, [1], b'')]
records += [
    stretch(16, 2, info(16, 2, 8, BI_RGB) + colours, bytes(range(32))),                 # 12 of 256 colours
    stretch(32, 2, info(32, 2, 1, BI_RGB), b'\x0f\xf0\x0f\xf0' * 2, rop=0x8800C6),       # no table at all
    stretch(32, 2, info(32, 2, 1, BI_RGB, used=2) + b'\0\0\0\0\xff\xff\xff\0', b'\x0f\xf0\x0f\xf0' * 2,
            rop=0x8800C6),
    stretch(32, 2, info(32, 2, 1, BI_RGB, used=2) + b'\xff\xff\xff\0\xff\xff\xff\0', b'\x0f\xf0\x0f\xf0' * 2,
            rop=0x330008),
]
emf('brushes_tables', records)
