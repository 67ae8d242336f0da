#!/usr/bin/env python3
"""The user's guide's pictures of the dialogs (docs/images) and the controls they show.

  screenshots.py copy --shots SHOTS --english DLL --german DLL IMAGES
      copies the dialog tests' screenshots (SHOTS: build/win64/uidriver_shots)
      into IMAGES, as small PNG files (a palette where the picture has 256
      colours or fewer, which loses nothing), and writes IMAGES/controls.json:
      for each picture, the dialog's controls and the texts it shows, read
      from the user-interface driver's resources.
  screenshots.py check --english DLL --german DLL IMAGES
      fails when a picture's dialog no longer has the controls and texts that
      controls.json recorded (the picture is then out of date: run
      scripts/screenshots.sh), when a picture is missing, or when IMAGES holds
      a picture that is not one of the guide's.

The comparison is of the resources, not of pixels: a control added, moved,
resized, restyled or worded differently, or a tab or list text changed.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32"))
from check_pe import RT_DIALOG, PeFile, Template, report  # noqa: E402

# Tab texts of the settings sheet, shown on every page's picture.
TABS = list(range(1, 8))

# The guide's pictures: file name in docs/images, the screenshot it is made
# from (under SHOTS, {dll} the build's file name), the build, the dialog and
# the strings of the string table it shows (tabs, chosen list entries).
PICTURES = []
for lang, dll in (("en", "velmoui"), ("de", "velmoui_de")):
    build = "english" if lang == "en" else "german"
    PICTURES += [
        (f"{lang}-save-as.png", f"events/{dll}_save_as.png", build, 1536, []),
        (f"{lang}-document-properties.png", f"events/{dll}_document_properties.png", build, 109, []),
        (f"{lang}-confirmation.png", f"events/{dll}_confirmation.png", build, 112, []),
        (f"{lang}-general.png", f"sheets-96dpi/{dll}_1_general.png", build, 101, TABS),
        (f"{lang}-image.png", f"sheets-96dpi/{dll}_2_image.png", build, 102, TABS + [11]),
        (f"{lang}-fonts.png", f"sheets-96dpi/{dll}_3_fonts.png", build, 103, TABS),
        (f"{lang}-color.png", f"sheets-96dpi/{dll}_4_color_cmyk.png", build, 104, TABS + [15, 20]),
        (f"{lang}-security.png", f"sheets-96dpi/{dll}_5_security_owner.png", build, 105, TABS + [21, 55]),
        # The PDF/A list open: the page with the four levels.
        (f"{lang}-output.png", f"sheets-96dpi/{dll}_6_output_pdfa_list.png", build, 106, TABS + [69, 70, 71, 72]),
        (f"{lang}-about.png", f"sheets-96dpi/{dll}_7_about.png", build, 107, TABS),
    ]

# Tab stops and groups change the keyboard's way through a dialog, not its picture.
WS_GROUP, WS_TABSTOP = 0x00020000, 0x00010000


def dialog_record(pe, strings, dialog, string_ids):
    """What a picture of `dialog` shows, as the resources say: comparable with ==."""
    data = pe.resources.get(RT_DIALOG, {}).get(dialog)
    if data is None:
        return None
    t = Template(data)
    return {
        "size": [t.cx, t.cy],
        "font": list(t.font) if t.font else None,
        "caption": t.caption if isinstance(t.caption, str) else f"#{t.caption}",
        "controls": [[c["id"], c["class"], f"{c['style'] & ~(WS_GROUP | WS_TABSTOP):#010x}", c["text"], list(c["rect"])]
                     for c in t.controls],
        "strings": {str(i): strings.get(i) for i in string_ids},
    }


def records(english, german):
    """{picture: record} of every picture of the guide, from the two builds."""
    builds = {}
    for name, path in (("english", english), ("german", german)):
        pe = PeFile(path)
        builds[name] = (pe, pe.strings())
    out = {}
    for picture, source, build, dialog, string_ids in PICTURES:
        pe, strings = builds[build]
        out[picture] = {"screenshot": source, "build": build, "dialog": dialog,
                        **(dialog_record(pe, strings, dialog, string_ids) or {"missing": True})}
    return out


def small_png(source, target):
    """`source` as a PNG at `target`: a palette when it has 256 colours or fewer, checked to keep every pixel."""
    from PIL import Image
    picture = Image.open(source).convert("RGB")
    colours = picture.getcolors(256)
    if colours:
        palette = [rgb for _, rgb in colours]
        index = {rgb: i for i, rgb in enumerate(palette)}
        reduced = Image.new("P", picture.size)
        reduced.putpalette([v for rgb in palette for v in rgb])
        reduced.putdata([index[p] for p in picture.getdata()])
        if list(reduced.convert("RGB").getdata()) != list(picture.getdata()):
            raise SystemExit(f"{source}: its palette form differs from it")
        picture = reduced
    picture.save(target, optimize=True)


def copy(args):
    wanted = records(args.english, args.german)
    missing = [s for _, s, *_ in PICTURES if not os.path.exists(os.path.join(args.shots, s))]
    if missing:
        raise SystemExit("screenshots missing (run the dialog tests first): " + ", ".join(missing))
    os.makedirs(args.images, exist_ok=True)
    for picture, source, *_ in PICTURES:
        small_png(os.path.join(args.shots, source), os.path.join(args.images, picture))
    with open(os.path.join(args.images, "controls.json"), "w", encoding="utf-8") as f:
        f.write(controls_json(wanted))
    return []


def controls_json(pictures):
    """The records as JSON, a line for each control, so that a change reads as a change of lines."""
    def line(value):
        return json.dumps(value, ensure_ascii=False, sort_keys=True)

    about = ("Written by scripts/screenshots.sh with the pictures: what each picture's dialog holds "
             "([id, class, style, text, [x, y, width, height]] in dialog units). "
             "tests/docs/screenshots.py check compares it with the resources.")
    out = ["{", f' "about": {line(about)},', ' "pictures": {']
    for n, (picture, record) in enumerate(sorted(pictures.items())):
        fields = []
        for key in sorted(record):
            if key == "controls":
                rows = ",\n".join("    " + line(c) for c in record[key])
                fields.append(f'   "controls": [\n{rows}\n   ]')
            else:
                fields.append(f"   {line(key)}: {line(record[key])}")
        out.append(f"  {line(picture)}: {{\n" + ",\n".join(fields) + "\n  }" + ("," if n + 1 < len(pictures) else ""))
    out += [" }", "}", ""]
    return "\n".join(out)


def difference(recorded, current):
    """One line saying where two records of a picture differ first."""
    for key in sorted(set(recorded) | set(current)):
        a, b = recorded.get(key), current.get(key)
        if a == b:
            continue
        if key == "controls" and isinstance(a, list) and isinstance(b, list):
            for i, (x, y) in enumerate(zip(a, b)):
                if x != y:
                    return f"control {i}: recorded {x}, now {y}"
            return f"{len(a)} controls recorded, {len(b)} now"
        return f"{key}: recorded {a!r}, now {b!r}"
    return "no difference"


def check(args):
    faults = []
    path = os.path.join(args.images, "controls.json")
    try:
        with open(path, encoding="utf-8") as f:
            recorded = json.load(f).get("pictures", {})
    except (OSError, ValueError) as e:
        return [f"{path}: {e}"]
    current = records(args.english, args.german)
    for picture, record in current.items():
        if not os.path.exists(os.path.join(args.images, picture)):
            faults.append(f"{picture}: missing")
        if "missing" in record:
            faults.append(f"{picture}: the {record['build']} build has no dialog {record['dialog']}")
        elif recorded.get(picture) != record:
            faults.append(f"{picture} no longer shows its dialog ({difference(recorded.get(picture) or {}, record)})")
    for name in sorted(os.listdir(args.images)):
        if name.endswith(".png") and name not in current:
            faults.append(f"{name}: not a picture of the guide")
    if faults:
        faults.append("run 'bash scripts/screenshots.sh' to take the pictures again")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name, run in (("copy", copy), ("check", check)):
        p = sub.add_parser(name)
        if name == "copy":
            p.add_argument("--shots", required=True)
        p.add_argument("--english", required=True)
        p.add_argument("--german", required=True)
        p.add_argument("images")
        p.set_defaults(run=run)
    args = parser.parse_args()
    return report(args.command, args.run(args))


if __name__ == "__main__":
    sys.exit(main())
