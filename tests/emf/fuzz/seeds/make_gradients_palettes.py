# Writes gradients_palettes.emf, a fuzz seed with GRADIENTFILL (both
# rectangle directions and triangles), the palette records, PALETTEINDEX
# colours, SETLAYOUT, SETMETARGN, SETSTRETCHBLTMODE and SETICMMODE, and
# malformed ones (counts past the record, vertex indexes past the vertices):
#   python3 make_gradients_palettes.py   (in this folder)
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../..'))
from emf_writer import Picture  # noqa: E402

picture = Picture()
rec = picture.rec


def vertex(x, y, r, g, b):
    return [x, y, r << 8 | g << 24, b << 8]


def gradient(mode, vertices, shapes, count=None):
    words = [0, 0, 0, 0, len(vertices), len(shapes) // (3 if mode == 2 else 2) if count is None else count, mode]
    for v in vertices:
        words += v
    rec(118, *(words + shapes))


two = [vertex(10, 10, 255, 0, 0), vertex(400, 300, 0, 0, 255)]
three = two + [vertex(10, 600, 0, 255, 0)]
gradient(0, two, [0, 1])
gradient(1, two, [1, 0])
gradient(2, three, [0, 1, 2])
gradient(0, two, [0, 5])            # an index past the vertices
gradient(2, three, [0, 1, 2], 9)    # more triangles than the record holds
rec(49, 1, 0x300 | 4 << 16, 0xFF, 0xFF00, 0xFF0000, 0x808080)
rec(48, 1)
rec(52)
rec(39, 2, 0, 0x01000002, 0)
rec(37, 2)
rec(43, 500, 10, 700, 200)
rec(50, 1, 1, 2, 0x00FFFF, 0xFF00FF)
rec(51, 1, 8)
rec(50, 1, 0, 300, 0)               # more entries than the record holds
rec(49, 3, 0x300 | 200 << 16, 0)    # a palette longer than its record
rec(21, 4)
rec(98, 1)
rec(30, 0, 0, 900, 700)
rec(28)
rec(115, 1)
rec(42, 500, 300, 900, 700)
rec(115, 0)
picture.write('gradients_palettes.emf')
