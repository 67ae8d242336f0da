# Writes hand_palettes.emf: a logical palette created, selected and realized;
# brushes of palette indices, an 8-bit DIB and a DIB pattern brush whose
# tables hold palette indices (DIB_PAL_COLORS); then entries set, the palette
# resized and realized again. Written by hand because Wine's recording of
# CreatePalette keeps one entry, and it records neither SetPaletteEntries nor
# ResizePalette.   python3 make_palettes.py   (in this folder)
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from emf_writer import Picture  # noqa: E402

picture = Picture()
rec = picture.rec



def entries(colours):
    return b''.join(bytes([r, g, b, 0]) for r, g, b in colours)


def info(width, height, count):
    # BITMAPINFOHEADER of an 8-bit DIB and its table of palette indices.
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, 0, 0, 0, count, 0)


palette = [(k * 16, 255 - k * 16, k % 4 * 80) for k in range(16)]
rec(49, 1, raw=struct.pack('<HH', 0x300, 16) + entries(palette))   # CREATEPALETTE
rec(48, 1)                                                           # SELECTPALETTE
rec(52)                                                              # REALIZEPALETTE
rec(37, 0x80000008)                                                  # the null pen
for k in range(16):
    rec(39, 2, 0, 0x01000000 | k, 0)                                 # PALETTEINDEX(k)
    rec(37, 2)
    rec(43, 50 + 55 * k, 50, 100 + 55 * k, 200)
    rec(40, 2)
# STRETCHDIBITS of 16 by 4 pixels, indices 0..15 in each row, table 15..0.
bmi = info(16, 4, 16) + struct.pack('<16H', *range(15, -1, -1))
bits = bytes(range(16)) * 4
rec(81, 0, 0, 0, 0, 50, 250, 0, 0, 16, 4, 80, len(bmi), 80 + len(bmi), len(bits), 1, 0x00CC0020, 880, 150,
    raw=bmi + bits)
# A DIB pattern brush: 4 by 4 checks of indices 3 and 12.
bmi = info(8, 8, 16) + struct.pack('<16H', *range(16))
bits = bytes(3 if (x // 4 + y // 4) % 2 else 12 for y in range(8) for x in range(8))
rec(94, 3, 1, 32, len(bmi), 32 + len(bmi), len(bits), raw=bmi + bits)
rec(37, 3)
rec(43, 50, 450, 450, 750)
rec(40, 3)
rec(50, 1, 0, 2, raw=entries([(255, 0, 0), (0, 0, 255)]))          # SETPALETTEENTRIES
rec(51, 1, 20)                                                       # RESIZEPALETTE
rec(50, 1, 19, 1, raw=entries([(255, 128, 0)]))
rec(52)
for k, index in enumerate((0, 1, 19)):
    rec(39, 2, 0, 0x01000000 | index, 0)
    rec(37, 2)
    rec(42, 500 + 150 * k, 500, 630 + 150 * k, 700)
    rec(40, 2)
rec(48, 0x8000000F)                                                  # DEFAULT_PALETTE
rec(40, 1)

picture.write('hand_palettes.emf')
