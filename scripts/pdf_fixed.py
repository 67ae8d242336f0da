#!/usr/bin/env python3
"""Writes a PDF with its file identifier and dates fixed, so two prints of the
same input can be compared byte for byte. Every replacement keeps the
length, so the cross-reference offsets stay right.
    pdf_fixed.py IN.pdf OUT.pdf"""
import re
import sys


def fixed(data: bytes) -> bytes:
    # Dates: (D:YYYYMMDDHHmmSS...) in the document information.
    data = re.sub(rb"\(D:[^)]*\)", lambda m: b"(D:" + b"0" * (len(m.group(0)) - 4) + b")", data)
    # The file identifier: /ID [<hex><hex>].
    return re.sub(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]",
                  lambda m: re.sub(rb"[0-9A-Fa-f]", b"0", m.group(0)[3:]).join([b"/ID", b""]), data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pdf_fixed.py IN.pdf OUT.pdf")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(fixed(data))
