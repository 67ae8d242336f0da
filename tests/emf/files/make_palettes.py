# Writes hand_palettes.emf: a logical palette created, selected and realized;
# brushes of palette indices, an 8-bit DIB and a DIB pattern brush whose
# tables hold palette indices (DIB_PAL_COLORS); then entries set, the palette
# resized and realized again. And hand_palette_states.emf: palettes selected
# between SaveDC and RestoreDC, and text colours of palette indices. Written by hand because Wine's recording of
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


# hand_palette_states.emf: palette 1 is red, palette 2 blue; each rectangle
# and string takes PALETTEINDEX(0) of the palette selected when it is drawn.
states = Picture()
rec = states.rec
rec(49, 1, raw=struct.pack('<HH', 0x300, 1) + entries([(220, 0, 0)]))
rec(49, 2, raw=struct.pack('<HH', 0x300, 1) + entries([(0, 0, 220)]))
rec(37, 0x80000008)                                                  # the null pen


def box(x):
    rec(39, 4, 0, 0x01000000, 0)
    rec(37, 4)
    rec(43, x, 50, x + 150, 350)


rec(48, 1), rec(33), rec(48, 2), rec(34, -1)                         # restored: red
box(50)
rec(48, 1), rec(33), rec(48, 2)                                      # selected after the save: blue
box(250)
rec(34, -1)                                                          # red again
box(450)
rec(33), rec(48, 2), rec(33), rec(48, 1), rec(34, -1)                # the inner save's: blue
box(650)
rec(34, -1)                                                          # the outer save's: red
box(850)
# A bold font 15 mm high; strings in PALETTEINDEX(0) of palette 2, then 1.
face = 'Arial'.encode('utf-16-le').ljust(64, b'\0')
logfont = struct.pack('<5i8B', -150, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face
rec(82, 3, raw=logfont.ljust(320, b'\0'))                            # EXTCREATEFONTINDIRECTW
rec(37, 3)
rec(18, 1)                                                           # SETBKMODE TRANSPARENT
for x, palette_handle in ((50, 2), (500, 1)):
    rec(48, palette_handle)
    rec(24, 0x01000000)                                              # SETTEXTCOLOR PALETTEINDEX(0)
    text = 'HH'.encode('utf-16-le')
    rec(84, 0, 0, -1, -1, 1, *struct.unpack('<2I', struct.pack('<2f', 0, 0)), x, 450, 2, 76, 0, 0, 0, -1, -1, 0,
        raw=text)
states.write('hand_palette_states.emf')
