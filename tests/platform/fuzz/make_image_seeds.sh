#!/usr/bin/env bash
# Small images of every format and kind the decoders read, as fuzz seeds:
# each layout (black and white, grey, colour table, RGB, CMYK, CIELab, alpha),
# the containers of orientation and profiles, pages and frames, and the BMP
# variants ImageMagick does not write (made by hand below).
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
icc=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
convert -size 24x16 gradient:red-blue -units PixelsPerInch -density 150 src.png
convert src.png rgb.png
convert src.png -interlace PNG interlaced.png
convert src.png -alpha set -channel A -evaluate set 50% PNG32:alpha.png
convert src.png -type Palette PNG8:palette.png
convert src.png -depth 16 PNG48:deep.png
convert src.png -type Grayscale grey.png
convert src.png -monochrome bilevel.png
[ -f "$icc" ] && convert src.png -profile "$icc" profile.png
convert src.png -quality 80 photo.jpg
convert src.png -colorspace CMYK cmyk.jpg
convert src.png -type Grayscale grey.jpg
convert src.png -interlace JPEG progressive.jpg
[ -f "$icc" ] && convert src.png -profile "$icc" profile.jpg
convert src.png frame.gif
convert src.png -interlace GIF interlaced.gif
convert src.png -compress lzw -define tiff:rows-per-strip=4 strips.tif
convert src.png -define tiff:tile-geometry=16x16 tiled.tif
convert src.png -interlace plane -define tiff:tile-geometry=16x16 planar_tiled.tif
convert src.png -interlace plane -define tiff:rows-per-strip=5 planar.tif
convert src.png -depth 16 deep.tif
convert src.png -colorspace CMYK cmyk.tif
convert src.png -colorspace Lab lab.tif
convert src.png -monochrome -compress Group4 -orient RightTop fax.tif
convert src.png -alpha set -channel A -evaluate set 50% -define tiff:alpha=associated associated.tif
convert src.png -compress JPEG jpeg.tif
convert src.png \( +clone -negate -type Grayscale \) pages.tif
convert src.png BMP3:rgb.bmp
convert src.png -type Palette BMP3:palette.bmp
convert src.png -type Palette -compress RLE BMP3:rle8.bmp
convert src.png -define bmp:format=bmp4 BMP:v5.bmp
convert src.png -alpha set -channel A -evaluate set 50% -define bmp:format=bmp4 BMP:alpha.bmp
convert src.png -define webp:lossless=true lossless.webp
convert src.png -quality 70 lossy.webp
convert src.png \( +clone -negate \) -loop 0 animated.webp
convert src.png \( +clone -negate \) -loop 0 animated.gif
convert -dispose background src.png -page +4+4 \( src.png -resize 50% \) -loop 0 disposed.gif
rm src.png
# What ImageMagick does not write: EXIF orientations in JPEG, PNG and WebP,
# a DIB, OS/2 and top-down run-length BMPs, 2-bit and 16-bit bit-field BMPs,
# a GIF without a colour table.
python3 - <<'EOF'
import struct, zlib

def exif(orientation):
    entries = struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0)
    return b"II*\0" + struct.pack("<IH", 8, 1) + entries + b"\0\0\0\0"

jpeg = open("photo.jpg", "rb").read()
body = b"Exif\0\0" + exif(6)
open("exif.jpg", "wb").write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:])
png = open("rgb.png", "rb").read()
chunk = b"eXIf" + exif(3)
open("exif.png", "wb").write(png[:33] + struct.pack(">I", len(chunk) - 4) + chunk +
                             struct.pack(">I", zlib.crc32(chunk)) + png[33:])

def bmp_info(width, height, bits, compression=0, colours=0, size=40):
    return struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, 0, 2835, 2835, colours, 0)

palette = b"".join(bytes((k, 255 - k, k // 2, 0)) for k in range(0, 256, 64))
rows = b"".join(bytes([0x1B, 0xE4]) + b"\0\0" for _ in range(4))  # 8 pixels of 2 bits, padded
info = bmp_info(8, 4, 2, colours=4)
open("two_bits.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(info) + 16 + len(rows), 0, 0, 14 + len(info) + 16)
                                 + info + palette + rows)
open("clipboard.dib", "wb").write(info + palette + rows)
core = struct.pack("<IHHHH", 12, 8, 4, 1, 8)
table = b"".join(bytes((k, k, k)) for k in range(16))
pixels = bytes(range(8)) * 4
open("os2.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 26 + 48 + len(pixels), 0, 0, 26 + 48) + core + table + pixels)
runs = b"\x04\x01\x00\x03\x01\x02\x03\x00" + b"\x00\x00" + b"\x00\x02\x01\x01" + b"\x02\x05\x00\x00" + b"\x00\x01"
info = bmp_info(8, -4, 8, compression=1, colours=16)
table = b"".join(bytes((k * 16, 0, 255 - k * 16, 0)) for k in range(16))
open("rle_top_down.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + 64 + len(runs), 0, 0, 14 + 40 + 64) +
                                     info + table + runs)
runs4 = b"\x06\x12\x00\x04\x34\x56\x00\x00" + b"\x00\x00" + b"\x03\x7f\x00\x01"
info = bmp_info(8, 3, 4, compression=2, colours=16)
open("rle4.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + 64 + len(runs4), 0, 0, 14 + 40 + 64) +
                             info + table + runs4)
masks = struct.pack("<IIII", 0x0F00, 0x00F0, 0x000F, 0xF000)
info = bmp_info(4, 2, 16, compression=3, size=56)[:40] + masks
pixels16 = struct.pack("<8H", *(0x8F00, 0xF0F0, 0x400F, 0xFFFF, 0x0000, 0x1234, 0xF00F, 0x7777))
open("bitfields16.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + 56 + 16, 0, 0, 14 + 56) + info + pixels16)
# The GIF without its colour table.
gif = open("frame.gif", "rb").read()
flags = gif[10]
table = 3 << ((flags & 7) + 1) if flags & 0x80 else 0
open("no_palette.gif", "wb").write(gif[:10] + bytes([flags & 0x7F]) + gif[11:13] + gif[13 + table:])
EOF
# A WebP of the extended kind with an EXIF chunk.
python3 - <<'EOF'
import struct
webp = open("lossless.webp", "rb").read()
image = webp[12:]
bits = struct.unpack("<I", image[9:13])[0]
width, height = (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1
vp8x = b"VP8X" + struct.pack("<I", 10) + bytes([0x08, 0, 0, 0]) + (width - 1).to_bytes(3, "little") + \
    (height - 1).to_bytes(3, "little")
exif = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 8, 0) + b"\0\0\0\0"
chunk = b"EXIF" + struct.pack("<I", len(exif)) + exif
body = b"WEBP" + vp8x + image + chunk
open("exif.webp", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF
