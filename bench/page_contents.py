#!/usr/bin/env python3
"""Writes the decompressed content stream of every page of an engine file as
length-prefixed records (4-byte little-endian length, then the bytes), the
input of bench_deflate_floor. Usage: page_contents.py IN.pdf OUT.bin"""
import re
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as out:
    # Content streams are the objects whose length is an indirect reference.
    for m in re.finditer(rb"/Length \d+ 0 R\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n", data):
        start = m.end()
        end = data.index(b"\r\nendstream", start)
        content = zlib.decompress(data[start:end])
        out.write(struct.pack("<I", len(content)) + content)
