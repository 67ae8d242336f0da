#!/usr/bin/env python3
"""A PDF of PAGES pages, each with FIELDS filled text fields (their widgets
showing the values through appearance streams) in one interactive form whose
default resources name Helvetica as /Helv.

    form_pages.py OUT.pdf PAGES [FIELDS] [LABEL]
"""
import sys


def main():
    out, pages = sys.argv[1], int(sys.argv[2])
    fields = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    label = sys.argv[4] if len(sys.argv) > 4 else "Form"
    objects = {}  # number -> bytes
    page_numbers, field_numbers = [], []
    n = 5
    for p in range(pages):
        page, content = n, n + 1
        n += 2
        annots = []
        for f in range(fields):
            field, ap = n, n + 1
            n += 2
            value = "%s %d.%d" % (label, p + 1, f + 1)
            y = 700 - 40 * f
            stream = b"/Tx BMC BT /Helv 12 Tf 2 8 Td (" + value.encode() + b") Tj ET EMC"
            objects[ap] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 300 30] /Resources << /Font << /Helv 3 0 R >> >> "
                           b"/Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
            objects[field] = (b"<< /FT /Tx /T (field%d_%d) /V (%s) /Type /Annot /Subtype /Widget /Rect [72 %d 372 %d] "
                              b"/F 4 /P %d 0 R /AP << /N %d 0 R >> >>" % (p, f, value.encode(), y, y + 30, page, ap))
            annots.append(field)
            field_numbers.append(field)
        text = b"BT /F1 18 Tf 72 760 Td (%s page %d) Tj ET" % (label.encode(), p + 1)
        objects[content] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                         b"/Resources << /Font << /F1 3 0 R >> >> /Annots [%s] >>"
                         % (content, b" ".join(b"%d 0 R" % a for a in annots)))
        page_numbers.append(page)
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>"
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % p for p in page_numbers), pages)
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[4] = (b"<< /Fields [%s] /DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 0 Tf 0 g) >>"
                  % b" ".join(b"%d 0 R" % f for f in field_numbers))
    data = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(data)
        data += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % n
    for number in range(1, n):
        data += b"%010d 00000 n \n" % offsets[number]
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n, xref)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
