#!/usr/bin/env bash
# Small images of every format and kind the decoders read, as fuzz seeds.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
convert -size 24x16 gradient:red-blue -units PixelsPerInch -density 150 src.png
convert src.png rgb.png
convert src.png -interlace PNG interlaced.png
convert src.png -alpha set -channel A -evaluate set 50% PNG32:alpha.png
convert src.png -type Palette PNG8:palette.png
convert src.png -depth 16 PNG48:deep.png
convert src.png -quality 80 photo.jpg
convert src.png -colorspace CMYK cmyk.jpg
convert src.png -interlace JPEG progressive.jpg
convert src.png frame.gif
convert src.png -interlace GIF interlaced.gif
convert src.png -compress lzw -define tiff:rows-per-strip=4 strips.tif
convert src.png -define tiff:tile-geometry=16x16 tiled.tif
convert src.png BMP3:rgb.bmp
convert src.png -type Palette BMP3:palette.bmp
convert src.png -define bmp:format=bmp4 BMP:v5.bmp
convert src.png -define webp:lossless=true lossless.webp
convert src.png -quality 70 lossy.webp
convert src.png \( +clone -negate \) -loop 0 animated.webp
convert src.png \( +clone -negate \) -loop 0 animated.gif
rm src.png
