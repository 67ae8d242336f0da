#!/usr/bin/env python3
"""The rules a PDF/A-1b, -2b or -3b file of ours must keep, checked from
qpdf's view of the file (qpdf --json) where no validator of the level is at
hand: metadata present and equal to the information dictionary, an output
intent with its profile, every font embedded with widths its program agrees
with, no "cm", "q" or "Q" inside a text object, no encryption, attachments as
the level wants them (associated files at level 3, none at 1 and 2), and at
level 1 PDF 1.4 without object streams, cross-reference streams or JPEG 2000.

    pdfa_rules.py LEVEL FILE...

Prints one line per broken rule and ends with 1 when any is broken."""

import base64
import io
import json
import logging
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

try:
    from fontTools.ttLib import TTFont
    # Our programs pad their tables to four bytes, as the format lets them.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
except ImportError:  # the width check needs fontTools (python3-fonttools)
    TTFont = None

NS = {
    "x": "adobe:ns:meta/",
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "dc": "http://purl.org/dc/elements/1.1/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
}


class File:
    def __init__(self, path):
        self.path = path
        self.raw = open(path, "rb").read()
        out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=none", path],
                             capture_output=True, check=False)
        if not out.stdout:
            raise RuntimeError("qpdf cannot read it: " + out.stderr.decode(errors="replace").strip())
        doc = json.loads(out.stdout)["qpdf"]
        self.version = doc[0]["pdfversion"]
        self.objects = doc[1]
        self.trailer = self.objects["trailer"]["value"]

    def get(self, value):
        """A reference resolved; any other value as it is."""
        while isinstance(value, str) and value.endswith(" R"):
            entry = self.objects.get("obj:" + value, {})
            value = entry.get("value", entry.get("stream"))
        return value

    def dictionary(self, value):
        value = self.get(value)
        if isinstance(value, dict) and "dict" in value:
            return value["dict"]
        return value if isinstance(value, dict) else {}

    def stream(self, value):
        """The decoded data of a stream (Flate undone), or None."""
        value = self.get(value)
        if not isinstance(value, dict) or "data" not in value:
            return None
        data = base64.b64decode(value["data"])
        filters = value["dict"].get("/Filter", [])
        if isinstance(filters, str):
            filters = [filters]
        for f in filters:
            if f != "/FlateDecode":
                return data  # image data of other filters is not read here
            data = zlib.decompress(data)
        return data

    def all_dictionaries(self):
        for key, entry in self.objects.items():
            if key.startswith("obj:"):
                d = self.dictionary(key[4:])
                if d:
                    yield key[4:], d


def text(value):
    """A PDF string of qpdf's JSON as text."""
    if not isinstance(value, str):
        return None
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        data = bytes.fromhex(value[2:])
        return data[2:].decode("utf-16-be") if data[:2] == b"\xfe\xff" else data.decode("latin-1")
    return value


def xmp_date(pdf_date):
    """D:YYYYMMDDHHmmSS+HH'mm' as XMP writes it."""
    m = re.fullmatch(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)([+-])(\d\d)'(\d\d)'", pdf_date or "")
    if not m:
        return None
    y, mo, d, h, mi, s, sign, th, tm = m.groups()
    return f"{y}-{mo}-{d}T{h}:{mi}:{s}{sign}{th}:{tm}"


def check_metadata(f, level, catalog, broken):
    meta = f.get(catalog.get("/Metadata"))
    if not isinstance(meta, dict) or "data" not in meta:
        broken.append("the catalog has no metadata stream")
        return
    d = meta["dict"]
    if d.get("/Type") != "/Metadata" or d.get("/Subtype") != "/XML":
        broken.append("the metadata stream is not /Type /Metadata /Subtype /XML")
    if "/Filter" in d:
        broken.append("the metadata stream is filtered")
    packet = base64.b64decode(meta["data"])
    if packet.startswith(b"\xef\xbb\xbf") or b'begin="\xef\xbb\xbf"' in packet:
        broken.append("the metadata has a byte-order mark")
    if re.search(rb"<\?xpacket[^>]*encoding=", packet):
        broken.append("the metadata's packet names an encoding")
    try:
        root = ET.fromstring(packet.decode("utf-8"))
    except (ET.ParseError, UnicodeDecodeError) as e:
        broken.append(f"the metadata is no UTF-8 XML: {e}")
        return

    def one(path):
        found = root.find(".//" + path, NS)
        return found.text if found is not None else None

    if one("pdfaid:part") != str(level) or one("pdfaid:conformance") != "B":
        broken.append(f"the metadata claims part {one('pdfaid:part')} conformance {one('pdfaid:conformance')}, "
                      f"not {level}B")
    info = f.dictionary(f.trailer.get("/Info"))
    expected = {
        "/Title": one("dc:title/rdf:Alt/rdf:li"),
        "/Author": one("dc:creator/rdf:Seq/rdf:li"),
        "/Subject": one("dc:description/rdf:Alt/rdf:li"),
        "/Keywords": one("pdf:Keywords"),
        "/Producer": one("pdf:Producer"),
        "/Creator": one("xmp:CreatorTool"),
    }
    for key, shown in expected.items():
        if text(info.get(key)) != shown:
            broken.append(f"{key} is {text(info.get(key))!r} in the information dictionary, {shown!r} in the metadata")
    for key, path in (("/CreationDate", "xmp:CreateDate"), ("/ModDate", "xmp:ModifyDate")):
        if xmp_date(text(info.get(key))) != one(path):
            broken.append(f"{key} {text(info.get(key))} is {one(path)} in the metadata")


def check_output_intent(f, level, catalog, broken):
    intents = f.get(catalog.get("/OutputIntents")) or []
    pdfa = [f.dictionary(i) for i in intents if f.dictionary(i).get("/S") == "/GTS_PDFA1"]
    if len(pdfa) != 1:
        broken.append(f"{len(pdfa)} output intents /GTS_PDFA1, not one")
        return
    profile = f.get(pdfa[0].get("/DestOutputProfile"))
    data = f.stream(pdfa[0].get("/DestOutputProfile"))
    if not data or len(data) < 128:
        broken.append("the output intent has no profile")
        return
    components = {b"RGB ": 3, b"CMYK": 4, b"GRAY": 1}.get(data[16:20])
    if profile["dict"].get("/N") != components:
        broken.append(f"the output intent's profile has /N {profile['dict'].get('/N')} for a {data[16:20]} profile")
    if level == 1 and data[8] > 2:
        broken.append(f"the output intent's profile is ICC version {data[8]}, and PDF/A-1 takes version 2")


def check_fonts(f, level, broken):
    for number, font in f.all_dictionaries():
        if font.get("/Type") != "/Font" or font.get("/Subtype") in ("/CIDFontType0", "/CIDFontType2", "/Type3"):
            continue
        name = font.get("/BaseFont", number)
        if font.get("/Subtype") == "/Type0":
            descendant = f.dictionary(f.get(font.get("/DescendantFonts"))[0])
            descriptor = f.dictionary(descendant.get("/FontDescriptor"))
            if descendant.get("/Subtype") == "/CIDFontType2" and "/CIDToGIDMap" not in descendant:
                broken.append(f"{name}: no /CIDToGIDMap")
            if level == 1 and re.match(r"/[A-Z]{6}\+", name) and "/CIDSet" not in descriptor:
                broken.append(f"{name}: a subset without /CIDSet")
        else:
            descendant, descriptor = None, f.dictionary(font.get("/FontDescriptor"))
        program = next((descriptor[k] for k in ("/FontFile", "/FontFile2", "/FontFile3") if k in descriptor), None)
        if program is None:
            broken.append(f"{name}: not embedded")
        elif "/FontFile2" in descriptor and TTFont is not None:
            check_widths(f, name, font, descendant, f.stream(program), broken)


def check_widths(f, name, font, descendant, program, broken):
    ttf = TTFont(io.BytesIO(program), lazy=True)
    scale = 1000 / ttf["head"].unitsPerEm
    order = ttf.getGlyphOrder()
    advances = ttf["hmtx"].metrics

    def width_of(glyph):
        return advances[order[glyph]][0] * scale if glyph < len(order) else None

    pairs = []  # (what, width in the font dictionary, glyph)
    if descendant is not None:
        widths = f.get(descendant.get("/W")) or []
        k = 0
        while k + 1 < len(widths):
            first, second = widths[k], f.get(widths[k + 1])
            if isinstance(second, list):
                pairs += [(f"CID {first + j}", w, first + j) for j, w in enumerate(second)]
                k += 2
            else:
                pairs += [(f"CID {c}", f.get(widths[k + 2]), c) for c in range(first, second + 1)]
                k += 3
    elif "cmap" in ttf and font.get("/Encoding") == "/WinAnsiEncoding":
        cmap = ttf["cmap"].getcmap(3, 1)
        first = font.get("/FirstChar", 0)
        for j, w in enumerate(f.get(font.get("/Widths")) or []):
            character = bytes([first + j]).decode("cp1252", errors="ignore")
            if w and character and cmap and ord(character) in cmap.cmap:
                pairs.append((f"code {first + j}", w, ttf.getGlyphID(cmap.cmap[ord(character)])))
    for what, written, glyph in pairs:
        expected = width_of(glyph)
        if expected is None or abs(written - expected) > 1:
            broken.append(f"{name}: {what} is {written} wide in the dictionary, {expected} in the program")
            return


def content_streams(f):
    for number, d in f.all_dictionaries():
        if d.get("/Type") == "/Page":
            contents = f.get(d.get("/Contents"))
            refs = contents if isinstance(contents, list) else [d.get("/Contents")]
            for r in refs:
                yield f"page {number}", f.stream(r)
        elif d.get("/Type") == "/Pattern" or d.get("/Subtype") == "/Form":
            yield f"object {number}", f.stream(number)


TOKEN = re.compile(rb"%[^\r\n]*|\((?:\\.|[^\\()])*\)|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>{}%]*|[^\s/\[\]()<>{}%]+")


def operators(data):
    """The operators of a content stream in order; inline image data skipped,
    strings read with their nested parentheses."""
    i = 0
    while i < len(data):
        if data[i:i + 1].isspace():
            i += 1
            continue
        if data[i:i + 1] == b"(":  # a string, parentheses nested
            depth, i = 0, i
            while i < len(data):
                c = data[i:i + 1]
                if c == b"\\":
                    i += 2
                    continue
                depth += c == b"("
                depth -= c == b")"
                i += 1
                if depth == 0:
                    break
            continue
        m = TOKEN.match(data, i)
        if not m:
            i += 1
            continue
        token = m.group(0)
        i = m.end()
        if token == b"ID":  # inline image data runs to whitespace, "EI", whitespace
            end = re.compile(rb"\sEI(?=\s|$)").search(data, i + 1)
            i = end.end() if end else len(data)
            yield b"EI"
            continue
        if re.fullmatch(rb"[A-Za-z'\"*]+", token) and token not in (b"true", b"false", b"null"):
            yield token


def check_content(f, broken):
    for where, data in content_streams(f):
        if data is None:
            continue
        inside = False
        for op in operators(data):
            if op == b"BT":
                inside = True
            elif op == b"ET":
                inside = False
            elif inside and op in (b"cm", b"q", b"Q"):
                broken.append(f"{where}: \"{op.decode()}\" inside a text object")
                break


def check_attachments(f, level, catalog, broken):
    names = f.dictionary(catalog.get("/Names"))
    files = f.dictionary(names.get("/EmbeddedFiles"))
    listed = f.get(files.get("/Names")) or []
    specs = [listed[k + 1] for k in range(0, len(listed) - 1, 2)]
    if level < 3:
        if specs:
            broken.append(f"{len(specs)} attachments, which PDF/A-{level} does not allow")
        return
    associated = f.get(catalog.get("/AF")) or []
    for spec in specs:
        d = f.dictionary(spec)
        label = text(d.get("/F"))
        if spec not in associated:
            broken.append(f"attachment {label}: not in the catalog's /AF")
        if "/AFRelationship" not in d or "/UF" not in d:
            broken.append(f"attachment {label}: no /AFRelationship or /UF")
        embedded = f.dictionary(f.dictionary(d.get("/EF")).get("/F"))
        if "/" not in (embedded.get("/Subtype") or "").replace("#2F", "/")[1:]:
            broken.append(f"attachment {label}: no MIME type")
        if "/ModDate" not in f.dictionary(embedded.get("/Params")):
            broken.append(f"attachment {label}: no modification date")


def check_level_1(f, broken):
    if f.version > "1.4":
        broken.append(f"PDF {f.version}, and PDF/A-1 is PDF 1.4")
    if b"/Type /ObjStm" in f.raw or b"/Type /XRef" in f.raw:
        broken.append("object streams or a cross-reference stream")
    for number, d in f.all_dictionaries():
        filters = d.get("/Filter", [])
        if "/JPXDecode" in (filters if isinstance(filters, list) else [filters]):
            broken.append(f"object {number}: JPEG 2000")


def check(path, level):
    broken = []
    f = File(path)
    if "/Encrypt" in f.trailer:
        broken.append("the file is encrypted")
    catalog = f.dictionary(f.trailer.get("/Root"))
    check_metadata(f, level, catalog, broken)
    check_output_intent(f, level, catalog, broken)
    check_fonts(f, level, broken)
    check_content(f, broken)
    check_attachments(f, level, catalog, broken)
    if level == 1:
        check_level_1(f, broken)
    return broken


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("1", "2", "3"):
        print(__doc__.strip().splitlines()[-3].strip(), file=sys.stderr)
        return 2
    level = int(sys.argv[1])
    if TTFont is None:
        print("pdfa_rules.py: fontTools is missing (python3-fonttools): widths are not checked", file=sys.stderr)
    status = 0
    for path in sys.argv[2:]:
        try:
            broken = check(path, level)
        except (RuntimeError, KeyError, ValueError, TypeError, IndexError) as e:
            broken = [f"cannot be checked: {e}"]
        for rule in broken:
            print(f"{path}: {rule}")
        status |= bool(broken)
    return status


if __name__ == "__main__":
    sys.exit(main())
