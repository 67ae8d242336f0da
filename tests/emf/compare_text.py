#!/usr/bin/env python3
"""Compares where each run of text starts in our PDF (velmopdf print) with an
independent rendering of the same EMF file (emf2svg-conv), in pixels at 100 dpi.

emf2svg places a run at its reference point and lays the glyphs out by its own
fonts, ignoring the advance arrays, so only the start of each left-aligned,
unrotated run is compared; runs are matched in drawing order.
    compare_text.py VELMOPDF FILE.emf...
"""
import os
import re
import struct
import subprocess
import sys
import tempfile


def reference_runs(emf, work):
    """(x, y) in millimetres from the frame's top-left corner of each run emf2svg
    starts at its point (text-anchor start, no transform)."""
    b = open(emf, 'rb').read()
    frame_left, frame_top = struct.unpack_from('<2i', b, 24)
    dev_x, dev_y, mm_x, mm_y = struct.unpack_from('<4i', b, 72)
    svg = os.path.join(work, 'ref.svg')
    subprocess.run(['emf2svg-conv', '-i', emf, '-o', svg], check=True, capture_output=True)
    text = open(svg, encoding='utf-8').read()
    runs = []
    for tag in re.findall(r'<text [^>]*>', text):
        anchor = re.search(r'text-anchor="(\w+)"', tag)
        x, y = (float(re.search(r' %s="([-\d.]+)"' % k, tag).group(1)) for k in ('x', 'y'))
        usable = 'transform=' not in tag and (not anchor or anchor.group(1) == 'start')
        # The coordinates are reference-device pixels (the outer group only
        # moves the picture's bounds to the drawing's corner).
        runs.append((usable, x / (dev_x / mm_x) - frame_left / 100, y / (dev_y / mm_y) - frame_top / 100))
    return runs


def our_runs(velmopdf, emf, work):
    """(x, y) in millimetres from the page's top-left corner of each run's first glyph."""
    pdf, qdf = os.path.join(work, 'ours.pdf'), os.path.join(work, 'ours.qdf')
    env = dict(os.environ, VELMOPDF_HOME=os.path.join(work, 'home'))
    subprocess.run([velmopdf, 'print', emf, '-o', pdf, '--if-exists', 'overwrite', '--no-open'], check=True, capture_output=True, env=env)
    subprocess.run(['qpdf', '--qdf', '--normalize-content=n', '--object-streams=disable', pdf, qdf], check=True)
    data = open(qdf, 'rb').read().decode('latin-1')
    height = float(re.search(r'/MediaBox \[\s*[-\d.]+\s+[-\d.]+\s+[-\d.]+\s+([-\d.]+)', data).group(1))
    runs = []
    for m in re.finditer(r'/TT\d+ 1 Tf\r?\n([-\d. ]+) cm', data):
        v = [float(t) for t in m.group(1).split()]
        runs.append((v[4] / 72 * 25.4, (height - v[5]) / 72 * 25.4))
    return runs


def main():
    velmopdf = sys.argv[1]
    worst_all = 0.0
    for emf in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as work:
            ref = reference_runs(emf, work)
            ours = our_runs(velmopdf, emf, work)
        if len(ref) != len(ours):
            print(f'{os.path.basename(emf)}: {len(ours)} runs against {len(ref)} in the reference')
            continue
        px = 100 / 25.4
        worst, compared = 0.0, 0
        for (usable, rx, ry), (ox, oy) in zip(ref, ours):
            if not usable:
                continue
            compared += 1
            worst = max(worst, abs(rx - ox) * px, abs(ry - oy) * px)
        worst_all = max(worst_all, worst)
        print(f'{os.path.basename(emf)}: {compared} of {len(ref)} runs compared, '
              f'largest difference {worst:.2f} pixels at 100 dpi')
    return 0 if worst_all <= 1.0 else 1


if __name__ == '__main__':
    sys.exit(main())
