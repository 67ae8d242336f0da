#!/usr/bin/env python3
"""Draws the driver's icons (our own pixel art) and writes them as .ico files.

Each icon is a 16 by 16 picture in the letters below; it is stored at 16 and
at 32 pixels (doubled), 32-bit with alpha, so every list and dialog finds a
size of its own. Run it again after changing a picture and commit the files:
    python3 make_icons.py
"""
import os
import struct

# Letter -> (blue, green, red, alpha); "." is transparent.
PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (40, 40, 40, 255),     # outline
    "w": (255, 255, 255, 255),  # paper
    "g": (150, 150, 150, 255),  # lines on the paper, printer body
    "d": (90, 90, 90, 255),     # printer shadow
    "r": (40, 40, 200, 255),    # red: restricted, the PDF band
    "n": (40, 150, 40, 255),    # green: may be embedded
    "b": (170, 110, 30, 255),   # blue letter
}

# The letter both font marks share, in the top ten rows.
FONT_LETTER = [
    "................",
    "......bbb.......",
    ".....bb.bb......",
    ".....bb.bb......",
    "....bb...bb.....",
    "....bb...bb.....",
    "...bbbbbbbbb....",
    "...bb.....bb....",
    "..bb.......bb...",
    "..bb.......bb...",
]

PICTURES = {
    # The General page shows the sheet upright or on its side.
    "portrait.ico": [
        "...kkkkkkkk.....",
        "...kwwwwwwkk....",
        "...kwggggwkwk...",
        "...kwwwwwwkkkk..",
        "...kwggggwwwwk..",
        "...kwwwwwwwwwk..",
        "...kwgggggggwk..",
        "...kwwwwwwwwwk..",
        "...kwgggggggwk..",
        "...kwwwwwwwwwk..",
        "...kwgggggggwk..",
        "...kwwwwwwwwwk..",
        "...kwgggggggwk..",
        "...kwwwwwwwwwk..",
        "...kkkkkkkkkkk..",
        "................",
    ],
    "landscape.ico": [
        "................",
        "................",
        "................",
        "kkkkkkkkkkkkkk..",
        "kwwwwwwwwwwwkkk.",
        "kwggggwwwwwwkwk.",
        "kwwwwwwwwwwwkkkk",
        "kwggggggggggwwwk",
        "kwwwwwwwwwwwwwwk",
        "kwggggggggggggwk",
        "kwwwwwwwwwwwwwwk",
        "kwggggggggggggwk",
        "kwwwwwwwwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
    ],
    # Font list marks: a letter with a green dot (may be embedded) or a red bar
    # (the font's embedding rights are restricted).
    "font_embeddable.ico": FONT_LETTER + [
        ".............nn.",
        "............nnnn",
        "............nnnn",
        ".............nn.",
        "................",
        "................",
    ],
    "font_restricted.ico": FONT_LETTER + [
        "................",
        "..........rrrrrr",
        "..........rrrrrr",
        "................",
        "................",
        "................",
    ],
    # The printer's own sheet: a printer with a sheet marked by a red band.
    "printer.ico": [
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwrrrrwk....",
        "....kwwwwwwk....",
        ".kkkkkkkkkkkkkk.",
        "kggggggggggggggk",
        "kggggggggggnnggk",
        "kggggggggggggggk",
        "kddddddddddddddk",
        "kdkkkkkkkkkkkkdk",
        "kdkwwwwwwwwwwkdk",
        ".kkwggggggggwkk.",
        "...wwwwwwwwww...",
        "...kkkkkkkkkk...",
        "................",
    ],
}


def image(rows, scale):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    size = 16 * scale
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            pixels += bytes(PALETTE[rows[y // scale][x // scale]])
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = bytearray(mask_row)
        for x in range(size):
            if rows[y // scale][x // scale] == ".":
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def icon_file(rows):
    images = [(16, image(rows, 1)), (32, image(rows, 2))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in PICTURES.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        with open(os.path.join(here, name), "wb") as f:
            f.write(icon_file(rows))


if __name__ == "__main__":
    main()
