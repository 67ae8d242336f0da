#!/usr/bin/python3
# Writes a twin of an EMF picture whose STRETCHDIBITS and SETDIBITSTODEVICE
# records of JPEG or PNG bits (BI_JPEG, BI_PNG) carry those pictures decoded
# as 24-bit DIBs (Pillow, PNG transparency over white), every other record
# as it is: the reference for players that do not decode such bits, as
# Wine's does not.   decode_coded.py IN.emf OUT.emf
import io
import struct
import sys

from PIL import Image

STRETCHDIBITS, SETDIBITSTODEVICE = 81, 80
BI_JPEG, BI_PNG = 4, 5


def decoded_dib(data, width, height):
    image = Image.open(io.BytesIO(data))
    if image.mode in ('RGBA', 'LA', 'P', 'PA') or 'transparency' in image.info:
        image = image.convert('RGBA')
        white = Image.new('RGBA', image.size, (255, 255, 255, 255))
        image = Image.alpha_composite(white, image)
    image = image.convert('RGB').resize((width, height))
    stride = (width * 3 + 3) // 4 * 4
    rows = b''
    for y in range(height):  # top-down, blue, green, red
        row = image.crop((0, y, width, y + 1)).tobytes()
        row = b''.join(row[3 * x:3 * x + 3][::-1] for x in range(width))
        rows += row + b'\0' * (stride - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, width, -height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return header, rows


def rewrite(record):
    kind = struct.unpack_from('<I', record)[0]
    if kind not in (STRETCHDIBITS, SETDIBITSTODEVICE):
        return record
    fixed = 48 if kind == STRETCHDIBITS else 44  # where offBmiSrc stands
    off_bmi, cb_bmi, off_bits, cb_bits = struct.unpack_from('<4I', record, fixed)
    width, height, _, _, compression = struct.unpack_from('<iiHHI', record, off_bmi + 4)
    if compression not in (BI_JPEG, BI_PNG):
        return record
    header, rows = decoded_dib(record[off_bits:off_bits + cb_bits], width, abs(height))
    head = bytearray(record[:off_bmi])
    struct.pack_into('<4I', head, fixed, off_bmi, len(header), off_bmi + len(header), len(rows))
    body = bytes(head) + header + rows
    return body[:4] + struct.pack('<I', len(body)) + body[8:]


def main(source, target):
    data = open(source, 'rb').read()
    out, at = b'', 0
    while at < len(data):
        size = struct.unpack_from('<I', data, at + 4)[0]
        out += rewrite(data[at:at + size])
        at += size
    out = bytearray(out)
    struct.pack_into('<I', out, 48, len(out))  # the header's file size
    open(target, 'wb').write(bytes(out))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
