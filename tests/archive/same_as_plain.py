#!/usr/bin/env python3
"""A PDF/A file against the same document written as plain PDF: the same
text (pdftotext) and, at 100 dpi in poppler and in MuPDF, the same pixels
apart from the colour conversion its output intent implies. Renderers may
take the output intent as the colours' destination, so the PDF/A file is
rendered with its output intent taken out; every other difference is a fault.

    same_as_plain.py PLAIN.pdf ARCHIVE.pdf [PLAIN.pdf ARCHIVE.pdf ...]

Prints one line per difference and ends with 1 when there is any."""

import glob
import os
import subprocess
import sys
import tempfile


def run(*args):
    return subprocess.run(args, capture_output=True, check=False)


def without_output_intent(path, folder):
    """The file with its catalog's /OutputIntents renamed (qpdf's QDF form
    keeps every offset when a name keeps its length)."""
    qdf = os.path.join(folder, "intent-free.pdf")
    if run("qpdf", "--qdf", "--object-streams=disable", path, qdf).returncode not in (0, 3):
        raise RuntimeError("qpdf cannot rewrite " + path)
    data = open(qdf, "rb").read().replace(b"/OutputIntents", b"/OutputIntentX")
    open(qdf, "wb").write(data)
    return qdf


def pages(path, folder, renderer):
    prefix = os.path.join(folder, renderer)
    if renderer == "poppler":
        run("pdftoppm", "-r", "100", path, prefix)
        found = glob.glob(prefix + "-*.ppm")
        key = lambda p: int(p.rsplit("-", 1)[1].split(".")[0])
    else:
        run("mutool", "draw", "-q", "-r", "100", "-o", prefix + "%d.pnm", path)
        found = glob.glob(prefix + "[0-9]*.pnm")
        key = lambda p: int(p[len(prefix):].split(".")[0])
    return [open(p, "rb").read() for p in sorted(found, key=key)]


def differences(plain, archive):
    found = []
    text = [run("pdftotext", "-enc", "UTF-8", p, "-").stdout for p in (plain, archive)]
    if text[0] != text[1]:
        found.append("the text differs")
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        archive = without_output_intent(archive, b)
        for renderer in ("poppler", "mupdf"):
            expected, got = pages(plain, a, renderer), pages(archive, b, renderer)
            if not expected or len(expected) != len(got):
                found.append(f"{renderer}: {len(expected)} pages rendered plain, {len(got)} as PDF/A")
                continue
            changed = [str(k + 1) for k, (x, y) in enumerate(zip(expected, got)) if x != y]
            if changed:
                found.append(f"{renderer}: page {', '.join(changed)} renders differently")
    return found


def main():
    pairs = sys.argv[1:]
    if not pairs or len(pairs) % 2:
        print(__doc__.strip().splitlines()[-3].strip(), file=sys.stderr)
        return 2
    status = 0
    for plain, archive in zip(pairs[::2], pairs[1::2]):
        try:
            found = differences(plain, archive)
        except RuntimeError as e:
            found = [str(e)]
        for d in found:
            print(f"{archive}: {d} from {plain}")
        status |= bool(found)
    return status


if __name__ == "__main__":
    sys.exit(main())
