# Writes the pictures of the records that Wine's recording cannot make:
# hand_photos.emf, StretchDIBits and SetDIBitsToDevice whose bits are the
# whole JPEG of photo_source.jpg (120 by 80) and PNG of logo_source.png (48
# by 32), as an application passes them once the printer's CHECKJPEGFORMAT
# and CHECKPNGFORMAT say yes (Wine records neither); hand_solid_hatches.emf,
# CREATEBRUSHINDIRECT with BS_HATCHED and the styles 6 to 11 under a text
# and a background colour (Wine records them as solid brushes of the
# brush's colour); hand_short_table.emf, an 8-bit DIB whose header says
# biClrUsed 0 and whose table holds 100 colours.
#   python3 make_coded.py   (in this folder)
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..'))
from emf_writer import Picture  # noqa: E402

SRCCOPY, SRCAND = 0xCC0020, 0x8800C6
BI_RGB, BI_JPEG, BI_PNG = 0, 4, 5


def header(width, height, bits, compression, size_image=0, used=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, size_image, 0, 0, used, 0)


def stretch_dibits(picture, x, y, cx, cy, width, height, bmi, bits, rop=SRCCOPY):
    # Bounds, destination, source rectangle, the bitmap's offsets and sizes
    # (from the record's start), usage, raster operation, destination size.
    off_bmi = 80
    off_bits = off_bmi + len(bmi)
    picture.rec(81, 0, 0, 0, 0, x, y, 0, 0, width, height, off_bmi, len(bmi), off_bits, len(bits), 0, rop, cx, cy,
                raw=bmi + bits)


def set_dibits(picture, x, y, width, height, bmi, bits):
    off_bmi = 76
    off_bits = off_bmi + len(bmi)
    picture.rec(80, 0, 0, 0, 0, x, y, 0, 0, width, height, off_bmi, len(bmi), off_bits, len(bits), 0, 0, height,
                raw=bmi + bits)


def read(name):
    with open(os.path.join(here, name), 'rb') as f:
        return f.read()


# The frame is 100 by 80 mm in logical units of 0.1 mm (the header's window).
def frame(picture):
    picture.rec(17, 8)                 # SETMAPMODE MM_ANISOTROPIC
    picture.rec(9, 1000, 800)          # SETWINDOWEXTEX
    picture.rec(11, 1000, 800)         # SETVIEWPORTEXTEX: 10 pixels a millimetre


photos = Picture()
frame(photos)
jpeg, png = read('photo_source.jpg'), read('logo_source.png')
stretch_dibits(photos, 50, 50, 480, 320, 120, 80, header(120, -80, 0, BI_JPEG, len(jpeg)), jpeg)
stretch_dibits(photos, 600, 50, 240, 160, 48, 32, header(48, -32, 0, BI_PNG, len(png)), png)
set_dibits(photos, 600, 400, 48, 32, header(48, -32, 0, BI_PNG, len(png)), png)
photos.write(os.path.join(here, 'hand_photos.emf'))

hatches = Picture()
frame(hatches)
hatches.rec(24, 0x007800)          # SETTEXTCOLOR green
hatches.rec(25, 0x28C8FA)          # SETBKCOLOR amber
for k, style in enumerate(range(6, 12)):
    hatches.rec(39, 1, 2, 0x0000C8, style)   # CREATEBRUSHINDIRECT: BS_HATCHED, red
    hatches.rec(37, 1)                        # SELECTOBJECT
    hatches.rec(43, 50 + 150 * k, 100, 180 + 150 * k, 500)   # RECTANGLE
    hatches.rec(37, 0x80000000)               # the stock white brush
    hatches.rec(40, 1)                        # DELETEOBJECT
hatches.write(os.path.join(here, "hand_solid_hatches.emf"), handles=2)

table = Picture()
frame(table)
colours = b''.join(bytes([(k * 37) % 256, k * 2, 255 - 2 * k, 0]) for k in range(100))  # blue, green, red
rows = bytes(x if x < 100 else 100 + x % 2 for x in range(104)) * 10   # indices past the table on the right
stretch_dibits(table, 50, 100, 900, 400, 104, 10, header(104, 10, 8, BI_RGB) + colours, rows)
table.write(os.path.join(here, 'hand_short_table.emf'))
