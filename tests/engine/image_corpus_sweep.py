#!/usr/bin/python3
"""velmopdf image over a folder of other people's image files, each page
checked against an independent decoding.

For every file: one line, converted (with a line per page) or refused (the
message). A converted page is compared with Pillow's decoding of the same
picture, shown over white paper, turned upright by the file's orientation
and colour-managed with the file's profile (LittleCMS through Pillow's
ImageCms); the page's own image goes through the same colour management
from the colour space the PDF gives it, and is turned by the matrix the page
draws it with. Pages written losslessly must be exact (within 1 where 16
bits became 8); JPEG pages copied from the file must hold the file's bytes,
and JPEG pages coded again must come within 0.5 dB of Pillow's own coder at
the same quality.

    image_corpus_sweep.py VELMOPDF FOLDER [--jobs N] [--keep DIR] [--known FILE] [-- VELMOPDF-OPTIONS]

A file velmopdf refuses though Pillow reads it, a page that differs and a
file of another number of pages are differences. Those the known file lists
(name or pattern, a tab, the reason; image_corpus_known.txt beside this
script by default) are reported as KNOWN with the reason. Prints the summary
last; the exit status is 1 when an unknown difference is found or a file
made velmopdf crash or hang, 77 when the folder is missing.
Needs Debian's python3-pil, qpdf and mutool.
"""
import fnmatch
import base64
import io
import json
import math
import multiprocessing
import os
import re
import resource
import subprocess
import sys
import tempfile
import warnings

try:
    from PIL import Image, ImageCms
except ImportError:
    print("image_corpus_sweep: Pillow (python3-pil) is needed")
    sys.exit(77)

Image.MAX_IMAGE_PIXELS = None
warnings.simplefilter("ignore")
SRGB = ImageCms.createProfile("sRGB")
TIMEOUT = 120
# Each worker within this: Pillow decodes a crafted file's claimed size
# whole. velmopdf runs without it (a sanitized build reserves far more
# address space than it uses).
MEMORY = 4 << 30


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, resource.RLIM_INFINITY))


def unlimited_memory():
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def psnr(a, b):
    if a.size != b.size:
        return 0.0
    total, count = 0, 0
    for x, y in zip(a.tobytes(), b.tobytes()):
        total += (x - y) * (x - y)
        count += 1
    return 99.0 if total == 0 else 10 * math.log10(255.0 * 255.0 * count / total)


def max_difference(a, b):
    if a.size != b.size:
        return None
    return max((abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())), default=0)


def to_srgb(image, profile):
    """An L, RGB, CMYK or LAB image in sRGB, through its profile (bytes)."""
    if image.mode == "LAB":
        lab = ImageCms.createProfile("LAB")
        return ImageCms.profileToProfile(image, lab, SRGB, outputMode="RGB")
    if profile:
        try:
            source = ImageCms.ImageCmsProfile(io.BytesIO(profile))
            return ImageCms.profileToProfile(image, source, SRGB, outputMode="RGB")
        except (ImageCms.PyCMSError, OSError, ValueError):
            pass
    return image.convert("RGB")


# Pillow's decoding, composited over white in the file's own space.
def over_white(image):
    mode = image.mode
    if mode in ("I;16", "I;16B", "I;16L", "I;16N", "I"):
        # 16-bit grey (Pillow widens some to "I"), rounded to 8 bits; a
        # transparent level shows white.
        transparent = image.info.get("transparency")
        levels = bytes(255 if v == transparent else (min(max(v, 0), 65535) * 255 + 32767) // 65535
                       for v in image.getdata())
        return Image.frombytes("L", image.size, levels), True
    if mode in ("P", "RGB", "L") and "transparency" in image.info:
        image = image.convert("LA" if mode == "L" else "RGBA")
        mode = image.mode
    if mode == "P":
        image = image.convert("RGB")
        mode = image.mode
    if mode == "PA":
        image = image.convert("RGBA")
        mode = "RGBA"
    if mode in ("LA", "La"):
        image = image.convert("LA")
        white = Image.new("L", image.size, 255)
        white.paste(image.getchannel("L"), mask=image.getchannel("A"))
        return white, False
    if mode in ("RGBA", "RGBa"):
        image = image.convert("RGBA")
        white = Image.new("RGB", image.size, (255, 255, 255))
        white.paste(image.convert("RGB"), mask=image.getchannel("A"))
        return white, False
    if mode == "1":
        return image.convert("L"), False
    if mode in ("L", "RGB", "CMYK", "LAB"):
        return image, False
    if mode == "YCbCr":
        return image.convert("RGB"), False
    raise ValueError("Pillow gives mode " + mode)


TURNS = [None, None, Image.FLIP_LEFT_RIGHT, Image.ROTATE_180, Image.FLIP_TOP_BOTTOM, Image.TRANSPOSE,
         Image.ROTATE_270, Image.TRANSVERSE, Image.ROTATE_90]


class Reference:
    """A picture as Pillow decodes it: over white as stored (`stored`) and
    upright (`flat`), upright in sRGB (`managed`), whether the file held more
    than 8 bits a sample, its profile and the turn from stored to upright."""

    def __init__(self, stored, flat, managed, deep, profile, turn):
        self.stored, self.flat, self.managed, self.deep, self.profile, self.turn = \
            stored, flat, managed, deep, profile, turn


def deep_file(image):
    """Samples of more than 8 bits, which Pillow cuts to 8 for some modes."""
    if image.format == "PNG":
        return getattr(image, "_deep", False)
    tags = getattr(image, "tag_v2", None)
    if tags is not None:
        bits = tags.get(258, (8,))
        return max(bits if isinstance(bits, tuple) else (bits,)) > 8
    return False


def png_depth(path):
    with open(path, "rb") as f:
        head = f.read(25)
    return head[24] if len(head) == 25 and head[:8] == b"\x89PNG\r\n\x1a\n" else 8


def reference_pages(path):
    """Each picture of the file as Pillow shows it (upright, over white, in
    sRGB), and whether it was deeper than 8 bits; or the reason it cannot."""
    pages = []
    deep_png = png_depth(path) > 8
    with Image.open(path) as image:
        image._deep = deep_png
        frames = getattr(image, "n_frames", 1)
        for index in range(frames):
            image.seek(index)
            image.load()
            profile = image.info.get("icc_profile")
            flat, deep = over_white(image)
            # Pillow turns TIFF pages upright as it loads them, and no others.
            orientation = 1 if image.format == "TIFF" else image.getexif().get(0x0112, 1)
            stored = flat
            if orientation in range(2, 9):
                flat = flat.transpose(TURNS[orientation])
            pages.append(Reference(stored, flat, to_srgb(flat, profile), deep or deep_file(image), profile,
                                   TURNS[orientation] if orientation in range(2, 9) else None))
    return pages


def lab_image(size, samples):
    """A LAB image of samples whose a* and b* are offset by 128 (as PDF's
    /Lab and Pillow's own LAB keep them): Pillow's "LAB" unpacking takes them
    as signed bytes, as TIFF stores them."""
    samples = bytearray(samples)
    for k in range(1, len(samples), 3):
        samples[k] ^= 0x80
        samples[k + 1] ^= 0x80
    return Image.frombytes("LAB", size, bytes(samples))


class Pdf:
    """The pages of a PDF written by velmopdf: their image, its colour space
    and the matrix it is drawn with, read through qpdf's JSON."""

    def __init__(self, path):
        self.path = path
        out = subprocess.run(["qpdf", "--json=2", "--decode-level=generalized", "--json-stream-data=inline", path],
                             capture_output=True, timeout=TIMEOUT)
        document = json.loads(out.stdout)
        self.objects = document["qpdf"][1]
        self.pages = document["pages"]

    def value(self, reference):
        entry = self.objects.get("obj:" + reference, {})
        return entry.get("value", entry)

    def stream(self, reference):
        entry = self.objects["obj:" + reference]["stream"]
        return entry["dict"], base64.b64decode(entry.get("data", ""))

    def resolve(self, value):
        if isinstance(value, str) and value.endswith(" R"):
            return self.resolve(self.value(value))
        return value

    def samples(self, reference):
        out = subprocess.run(["mutool", "show", "-b", self.path, reference.split()[0]], capture_output=True,
                             timeout=TIMEOUT)
        return out.stdout

    def raw_stream(self, reference):
        out = subprocess.run(["qpdf", "--show-object=" + reference.split()[0], "--raw-stream-data", self.path],
                             capture_output=True, timeout=TIMEOUT)
        return out.stdout

    def page_image(self, page):
        """The image of a page (upright, in its own space), its ICC profile, filters and object."""
        info = page["images"][0]
        reference = info["object"]
        dictionary = self.stream(reference)[0]
        width, height = dictionary["/Width"], dictionary["/Height"]
        bits = dictionary["/BitsPerComponent"]
        space = self.resolve(dictionary["/ColorSpace"])
        data = self.samples(reference)
        image, profile = self.build(space, width, height, bits, data, dictionary.get("/Decode"))
        contents = b"".join(self.stream(c)[1] for c in page["contents"])
        m = re.search(rb"([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s*/\w+ Do", contents)
        a, b, c, d = (float(v) for v in m.groups()[:4])
        turn = None
        if b == 0 and c == 0:
            turn = {(1, 1): None, (-1, 1): Image.FLIP_LEFT_RIGHT, (-1, -1): Image.ROTATE_180,
                    (1, -1): Image.FLIP_TOP_BOTTOM}[(int(math.copysign(1, a)), int(math.copysign(1, d)))]
        else:
            turn = {(-1, -1): Image.TRANSPOSE, (-1, 1): Image.ROTATE_270, (1, 1): Image.TRANSVERSE,
                    (1, -1): Image.ROTATE_90}[(int(math.copysign(1, b)), int(math.copysign(1, c)))]
        if turn is not None:
            image = image.transpose(turn)
        return image, profile, info["filter"], reference

    def build(self, space, width, height, bits, data, decode):
        profile = None
        palette = None
        if isinstance(space, list) and space[0] == "/Indexed":
            palette = self.stream(space[3])[1]
            space = self.resolve(space[1])
        if isinstance(space, list) and space[0] == "/ICCBased":
            stream_dict, profile = self.stream(space[1])
            mode = {1: "L", 3: "RGB", 4: "CMYK"}[stream_dict["/N"]]
        elif isinstance(space, list) and space[0] == "/Lab":
            mode = "LAB"
        else:
            mode = {"/DeviceGray": "L", "/DeviceRGB": "RGB", "/DeviceCMYK": "CMYK"}[space]
        if palette is not None:
            image = Image.frombytes("P", (width, height), data[:width * height] if bits == 8 else
                                    Image.frombytes("1", (width, height), data).tobytes())
            entries = len(mode)
            table = bytearray(palette)
            indices = image.tobytes()
            pixels = bytearray()
            for index in indices:
                pixels += table[index * entries:(index + 1) * entries] if index * entries < len(table) else \
                    bytes(entries)
            image = Image.frombytes(mode, (width, height), bytes(pixels))
        elif bits == 1:
            image = Image.frombytes("1", (width, height), data).convert("L")
        elif mode == "LAB":
            image = lab_image((width, height), data[:width * height * 3])
        else:
            image = Image.frombytes(mode, (width, height), data[:width * height * len(mode)])
        if decode and decode[0] == 1:
            image = Image.eval(image, lambda v: 255 - v)
        return image, profile


def jpeg_quality(options):
    if "--jpeg-quality" in options:
        return int(options[options.index("--jpeg-quality") + 1])
    return 90


def read_known(path):
    known = {}
    if path and os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            if line.strip() and not line.startswith("#") and "\t" in line:
                name, reason = line.rstrip("\n").split("\t", 1)
                known[name] = reason
    return known


def known_reason(known, name):
    for pattern, reason in known.items():
        if fnmatch.fnmatchcase(name, pattern):
            return reason
    return None


def check_file(job):
    lines, differs = check_pages(job)
    reason = known_reason(job[5], job[2])
    if differs and reason:
        lines.append(f"  KNOWN {job[2]}: {reason}")
        differs = False
    return lines, differs


def check_pages(job):
    velmopdf, folder, name, options, keep = job[:5]
    path = os.path.join(folder, name)
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(keep or work, name + ".pdf")
        try:
            run = subprocess.run([velmopdf, "image", *options, path, "-o", pdf], capture_output=True, timeout=TIMEOUT,
                                 preexec_fn=unlimited_memory)
        except subprocess.TimeoutExpired:
            return [f"HANG {name}: velmopdf ran past {TIMEOUT} s"], True
        message = run.stderr.decode("utf-8", "replace").strip().replace(path, name)
        if run.returncode not in (0, 1):
            return [f"CRASH {name}: status {run.returncode}: {message[-200:]}"], True
        if run.returncode == 1:
            line = f"REFUSED {name}: {message.splitlines()[-1] if message else '(no message)'}"
            try:
                reference_pages(path)
            except (Exception, MemoryError):
                return [line], False
            return [line + " (Pillow reads it)"], True
        warnings_text = "; ".join(line for line in message.splitlines() if "warning" in line)
        lines = [f"CONVERTED {name}" + (f" ({warnings_text})" if warnings_text else "")]
        try:
            document = Pdf(pdf)
            reference = reference_pages(path)
        except (Exception, MemoryError) as e:  # Pillow refuses the file, or gives a mode of its own
            lines.append(f"  UNCHECKED {name}: no reference decoding ({type(e).__name__}: {str(e)[:120]})")
            return lines, False
        differs = False
        if len(document.pages) != len(reference):
            lines.append(f"  PAGES {name}: {len(document.pages)} pages, Pillow sees {len(reference)} pictures")
            differs = True
        with open(path, "rb") as f:
            file_bytes = f.read()
        for number, (page, expected) in enumerate(zip(document.pages, reference), 1):
            flat, managed, deep, file_profile = expected.flat, expected.managed, expected.deep, expected.profile
            try:
                own, profile, filters, reference_object = document.page_image(page)
                # Untagged pictures are labelled with the document's sRGB: the same colours.
                ours = to_srgb(own, profile if file_profile else None)
            except Exception as e:
                lines.append(f"  UNREAD {name} page {number}: {type(e).__name__}: {e}")
                differs = True
                continue
            if ours.size != managed.size:
                lines.append(f"  DIFF {name} page {number}: size {ours.size}, Pillow {managed.size}")
                differs = True
                continue
            if "/DCTDecode" in filters:
                if document.raw_stream(reference_object) == file_bytes:
                    lines.append(f"  COPIED {name} page {number}")
                    continue
                # Coded as stored, as velmopdf codes it, then turned.
                quality = jpeg_quality(options)
                plain = io.BytesIO()
                # Pillow codes no CIELab JPEG: its samples go as the same three bytes.
                stored = expected.stored if expected.stored.mode != "LAB" else \
                    Image.frombytes("RGB", expected.stored.size, expected.stored.tobytes())
                stored.save(plain, "JPEG", quality=quality)
                plain_image = Image.open(io.BytesIO(plain.getvalue()))
                if expected.stored.mode == "LAB":
                    plain_image = lab_image(plain_image.size, plain_image.tobytes())
                if expected.turn is not None:
                    plain_image = plain_image.transpose(expected.turn)
                plain_image = to_srgb(plain_image, file_profile)
                got, wanted = psnr(ours, managed), psnr(plain_image, managed)
                verdict = "JPEG" if got >= wanted - 0.5 else "DIFF"
                differs |= verdict == "DIFF"
                lines.append(f"  {verdict} {name} page {number}: {got:.2f} dB, Pillow's coder {wanted:.2f} dB")
                continue
            worst = max_difference(ours, managed)
            allowed = 1 if deep else 0
            if worst <= allowed:
                lines.append(f"  EXACT {name} page {number}" + (" (within 1)" if worst else ""))
            else:
                lines.append(f"  DIFF {name} page {number}: differs by up to {worst} ({psnr(ours, managed):.1f} dB),"
                             f" filters {' '.join(f for f in filters if f)}")
                differs = True
        return lines, differs


def main():
    args = sys.argv[1:]
    options = []
    if "--" in args:
        options = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    jobs, keep = 3, None
    known_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "image_corpus_known.txt")
    if "--known" in args:
        known_file = args.pop(args.index("--known") + 1)
        args.remove("--known")
    if "--jobs" in args:
        jobs = int(args.pop(args.index("--jobs") + 1))
        args.remove("--jobs")
    if "--keep" in args:
        keep = args.pop(args.index("--keep") + 1)
        args.remove("--keep")
        os.makedirs(keep, exist_ok=True)
    if len(args) != 2:
        print(__doc__)
        return 2
    velmopdf, folder = args
    if not os.path.isdir(folder):
        print(f"image_corpus_sweep: skipped: {folder} is missing")
        return 77
    names = sorted(os.listdir(folder))
    counts = {}
    failed = False
    with multiprocessing.Pool(jobs, initializer=limit_memory) as pool:
        known = read_known(known_file)
        for lines, differs in pool.imap(check_file, [(velmopdf, folder, n, options, keep, known) for n in names]):
            failed |= differs
            for line in lines:
                print(line, flush=True)
                word = line.split()[0]
                counts[word] = counts.get(word, 0) + 1
    print("summary: " + ", ".join(f"{counts[k]} {k.lower()}" for k in sorted(counts)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
