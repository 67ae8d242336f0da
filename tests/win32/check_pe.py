#!/usr/bin/env python3
"""Checks what a binary shows the outside world.

  check_pe.py exports --objdump OBJDUMP BINARY DEF
      The PE export table holds exactly the names of the .def file (stdcall
      suffixes removed, as the linker's --kill-at does): nothing missing,
      nothing extra, nothing decorated; and it names the binary's own file.
  check_pe.py imports --objdump OBJDUMP BINARY [--own DLL] [--only DLL,DLL...]
      Every imported DLL is part of Windows or is our own engine (--own,
      default korvicore.dll; velmopd.dll in the 64-bit set), so the
      installer's list of driver files is all a machine needs; with --only,
      every imported DLL is one of those named.
  check_pe.py api HEADER DEF [--nm NM --shared-lib LIB]
      The functions the public header declares, the .def file's names and
      (on the host) the shared library's dynamic symbols are the same list.
  check_pe.py resources --english DLL --german DLL EXPECTED_JSON
      Both builds of the user-interface driver carry every dialog, control,
      string and icon of the table, each with its own language's text, and
      the manifest that binds common controls 6.0.

Exit status 0 when the check holds; otherwise 1 with one line per fault.
"""
import argparse
import json
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Windows' own DLLs that our binaries may import. Extend this list only with
# DLLs every supported Windows version ships.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "winspool.drv",
    "shell32.dll", "comdlg32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll",
    "mscms.dll", "gdiplus.dll", "msvcrt.dll", "version.dll", "shlwapi.dll",
    "setupapi.dll", "uxtheme.dll", "imm32.dll", "bcrypt.dll",
}

DEF_KEYWORDS = {"LIBRARY", "NAME", "DESCRIPTION", "STACKSIZE", "HEAPSIZE", "SECTIONS", "VERSION"}
STDCALL_SUFFIX = re.compile(r"@\d+$")


def def_names(path):
    """Exported names of a module-definition file."""
    names = []
    in_exports = False
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split(";", 1)[0].strip()
            if not line:
                continue
            word = line.split()[0]
            if word.upper() == "EXPORTS":
                in_exports = True
                rest = line[len(word):].strip()
                if not rest:
                    continue
                word = rest.split()[0]
            elif word.upper() in DEF_KEYWORDS:
                in_exports = False
                continue
            if in_exports:
                exported = word.split("=", 1)[0]
                names.append(STDCALL_SUFFIX.sub("", exported))
    return names


def objdump(tool, binary):
    result = subprocess.run([tool, "-p", binary], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{tool} -p {binary} failed: {result.stderr.strip()}")
    return result.stdout


def pe_exports(dump):
    """Names of the export name-pointer table; empty for a binary without one."""
    names = []
    in_table = False
    for line in dump.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
            continue
        if in_table:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.append(m.group(1))
    return names


def pe_export_name(dump):
    """The file name the export table gives, or None for a binary without one."""
    m = re.search(r"^Name\s+[0-9a-fA-F]+\s+(\S+)\s*$", dump, re.M)
    return m.group(1) if m else None


def pe_imports(dump):
    return [m.group(1) for m in re.finditer(r"^\s*DLL Name:\s*(\S+)", dump, re.M)]


def header_names(path):
    """Functions declared with KORVI_EXPORT ... KORVIAPI Name( in a C header."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", f.read(), flags=re.S)
    return re.findall(r"\bKORVI_EXPORT\b[^;{}]*?\bKORVIAPI\s+(\w+)\s*\(", text)


# Symbols every ELF shared library defines for the loader, not ours.
ELF_HOUSEKEEPING = {"_init", "_fini", "_edata", "_end", "__bss_start"}


def shared_lib_names(nm, lib):
    result = subprocess.run([nm, "-D", "--defined-only", lib], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{nm} -D {lib} failed: {result.stderr.strip()}")
    names = []
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[2] not in ELF_HOUSEKEEPING:
            names.append(parts[2].split("@", 1)[0])
    return names


def compare(label_a, a, label_b, b):
    """Fault lines for names in one list and not the other, or listed twice."""
    faults = []
    for label, names in ((label_a, a), (label_b, b)):
        for name in sorted({n for n in names if names.count(n) > 1}):
            faults.append(f"{name}: listed twice in {label}")
    for name in sorted(set(a) - set(b)):
        faults.append(f"{name}: in {label_a}, not in {label_b}")
    for name in sorted(set(b) - set(a)):
        faults.append(f"{name}: in {label_b}, not in {label_a}")
    return faults


def check_exports(args):
    dump = objdump(args.objdump, args.binary)
    exported = pe_exports(dump)
    faults = [f"{n}: exported with a decoration" for n in exported if "@" in n]
    name, file_name = pe_export_name(dump), os.path.basename(args.binary)
    if name is not None and name.lower() != file_name.lower():
        faults.append(f"{name}: the export table's name, not the file's ({file_name})")
    return faults + compare(args.def_file, def_names(args.def_file), args.binary + " export table", exported)


def check_imports(args):
    if args.only:
        allowed = {dll.strip().lower() for dll in args.only.split(",")}
        fault = "imported, but not one of " + args.only
    else:
        allowed = SYSTEM_DLLS | {args.own.lower()}
        fault = "imported, but neither part of Windows nor ours"
    return [f"{dll}: {fault}" for dll in pe_imports(objdump(args.objdump, args.binary)) if dll.lower() not in allowed]


def check_api(args):
    declared = header_names(args.header)
    faults = [] if declared else [f"{args.header}: no exported function found"]
    faults += compare(args.header, declared, args.def_file, def_names(args.def_file))
    if args.shared_lib:
        faults += compare(args.header, declared, args.shared_lib + " dynamic symbols",
                          shared_lib_names(args.nm, args.shared_lib))
    return faults


# --- Resources ---------------------------------------------------------------

RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_MANIFEST = 3, 5, 6, 14, 24
WS_CHILD, WS_POPUP, WS_CAPTION, DS_SETFONT = 0x40000000, 0x80000000, 0x00C00000, 0x40
# Classes of a dialog template given by ordinal.
ORDINAL_CLASSES = {0x80: "button", 0x81: "edit", 0x82: "static", 0x83: "listbox", 0x84: "scrollbar",
                   0x85: "combobox"}


class PeFile:
    """The resource tree of a PE image: {type: {name: data}}, first language of each."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", d, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", d, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.rsrc_rva, rsrc_size = struct.unpack_from("<II", d, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            size, rva, raw_size, raw = struct.unpack_from("<IIII", d, at + 8)
            self.sections.append((rva, max(size, raw_size), raw))
        self.resources = {}
        if self.rsrc_rva and rsrc_size:
            root = self.offset(self.rsrc_rva)
            for rtype, type_dir in self.entries(root, root):
                names = self.resources.setdefault(rtype, {})
                for name, name_dir in self.entries(root, type_dir):
                    _, entry = self.entries(root, name_dir)[0]
                    rva, size = struct.unpack_from("<II", d, entry)
                    names[name] = d[self.offset(rva):self.offset(rva) + size]

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return rva - start + raw
        raise ValueError(f"RVA {rva:#x} outside every section")

    def entries(self, root, at):
        """(id or name, absolute offset of the subdirectory or data entry) of one directory."""
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        result = []
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            if name & 0x80000000:
                pos = root + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, pos)[0]
                name = self.data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
            result.append((name, root + (target & 0x7FFFFFFF)))
        return result

    def strings(self):
        """{id: text} of every string table block."""
        table = {}
        for block, data in self.resources.get(RT_STRING, {}).items():
            pos = 0
            for i in range(16):
                length = struct.unpack_from("<H", data, pos)[0]
                if length:
                    table[(block - 1) * 16 + i] = data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
                pos += 2 + 2 * length
        return table


class Template:
    """An extended dialog template (DIALOGEX) read field by field."""

    def __init__(self, data):
        self.data, self.pos = data, 0
        version, signature = self.read("<HH")
        if (version, signature) != (1, 0xFFFF):
            raise ValueError("not an extended dialog template")
        _, _, self.style, count, x, y, self.cx, self.cy = self.read("<IIIHhhhh")
        self.menu, self.window_class, self.caption = self.sz_or_ord(), self.sz_or_ord(), self.sz_or_ord()
        self.font = None
        if self.style & DS_SETFONT:
            size, _, _, _ = self.read("<HHBB")
            self.font = (self.sz_or_ord(), size)
        self.controls = []
        for _ in range(count):
            self.pos = (self.pos + 3) & ~3
            _, _, style, x, y, cx, cy, control_id = self.read("<IIIhhhhi")
            window_class, text = self.sz_or_ord(), self.sz_or_ord()
            extra = self.read("<H")[0]
            self.pos += extra
            if isinstance(window_class, int):
                window_class = ORDINAL_CLASSES.get(window_class, f"#{window_class}")
            if isinstance(text, int):
                text = f"#{text}"
            self.controls.append({"id": -1 if control_id in (-1, 0xFFFF) else control_id,
                                  "class": window_class.lower(), "style": style, "text": text or "",
                                  "rect": (x, y, cx, cy)})

    def read(self, fmt):
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return values

    def sz_or_ord(self):
        first = self.read("<H")[0]
        if first == 0:
            return ""
        if first == 0xFFFF:
            return self.read("<H")[0]
        end = self.pos
        while struct.unpack_from("<H", self.data, end)[0]:
            end += 2
        text = chr(first) + self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return text


def kind_faults(kind, control):
    """Why a control is not of the kind the table names (empty when it is)."""
    cls, style = control["class"], control["style"]
    button = style & 0xF
    rules = {
        "group": cls == "button" and button == 7,
        "radio": cls == "button" and button == 9,
        "check": cls == "button" and button == 3,
        "button": cls == "button" and button == 0,
        "defbutton": cls == "button" and button == 1,
        "droplist": cls == "combobox" and style & 3 == 3,
        "edit": cls == "edit" and not style & (0x4 | 0x20 | 0x2000),
        "digits": cls == "edit" and style & 0x2000 and not style & 0x4,
        "password": cls == "edit" and style & 0x20,
        "multiline": cls == "edit" and style & 0x4 and style & 0x1000,
        "label": cls == "static" and style & 0x1F in (0, 1, 2),
        "frame": cls == "static" and style & 0x1F in (7, 8, 9, 0x12),
        "icon": cls == "static" and style & 0x1F == 3,
        "listview": cls == "syslistview32" and style & 0x4000 and style & 0x3 == 1,
        "updown": cls == "msctls_updown32" and style & 0x40,
        "trackbar": cls == "msctls_trackbar32",
        "listbox": cls == "listbox",
    }
    return [] if rules[kind] else [f"(class {cls}, style {style:#x}) is not a {kind} control"]


def dialog_faults(where, template, spec, column):
    faults = []
    kind = spec["kind"]
    if kind == "page":
        size, font = [360, 220], 8
    else:
        size, font = spec.get("size"), spec.get("font", 8)
    if size and [template.cx, template.cy] != size:
        faults.append(f"{where}: {template.cx} by {template.cy} dialog units, not {size[0]} by {size[1]}")
    if template.font != ("MS Shell Dlg", font):
        faults.append(f"{where}: font {template.font}, not MS Shell Dlg {font}")
    child = bool(template.style & WS_CHILD) and not template.style & WS_POPUP
    if child != (kind in ("page", "child")):
        faults.append(f"{where}: style {template.style:#x} is {'a child' if child else 'a pop-up'} window")
    if kind in ("page", "child") and (template.style & WS_CAPTION == WS_CAPTION or template.caption):
        faults.append(f"{where}: a child page has a caption")
    if "caption" in spec and template.caption != spec["caption"][column]:
        faults.append(f"{where}: caption {template.caption!r}, not {spec['caption'][column]!r}")

    unmatched = list(template.controls)
    for control_id, control_kind, *texts in spec["controls"]:
        text = texts[column]
        if control_id == -1:
            if text is None:
                continue
            found = next((c for c in unmatched if c["id"] == -1 and not kind_faults(control_kind, c)
                          and (text == "*" or c["text"] == text)), None)
            if not found:
                faults.append(f"{where}: no {control_kind} {text!r}")
                continue
        else:
            same = [c for c in unmatched if c["id"] == control_id]
            if text is None:
                faults += [f"{where}: control {control_id} belongs to the other build only" for _ in same]
                unmatched = [c for c in unmatched if c not in same]
                continue
            if len(same) != 1:
                faults.append(f"{where}: control {control_id} found {len(same)} times")
                if not same:
                    continue
            found = same[0]
            faults += [f"{where}: control {control_id} {why}" for why in kind_faults(control_kind, found)]
            if text != "*" and found["text"] != text:
                faults.append(f"{where}: control {control_id} reads {found['text']!r}, not {text!r}")
        unmatched.remove(found)
        x, y, cx, cy = found["rect"]
        # A drop-down list's height is that of its opened list.
        bottom = y + (12 if found["class"] == "combobox" else cy)
        if x < 0 or y < 0 or x + cx > template.cx or bottom > template.cy:
            faults.append(f"{where}: control {control_id} {found['text']!r} reaches outside the dialog")
    for c in unmatched:
        faults.append(f"{where}: unexpected {c['class']} {c['id']} {c['text']!r}")
    return faults


def manifest_faults(where, pe):
    data = pe.resources.get(RT_MANIFEST, {}).get(2)
    if data is None:
        return [f"{where}: no manifest (type 24, id 2)"]
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as e:
        return [f"{where}: manifest is not well-formed XML: {e}"]
    for identity in root.iter("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity"):
        if (identity.get("name") == "Microsoft.Windows.Common-Controls" and identity.get("version") == "6.0.0.0"
                and identity.get("publicKeyToken") == "6595b64144ccf1df"):
            return []
    return [f"{where}: manifest does not bind Microsoft.Windows.Common-Controls 6.0.0.0"]


def icon_faults(where, pe, wanted):
    faults = []
    groups, images = pe.resources.get(RT_GROUP_ICON, {}), pe.resources.get(RT_ICON, {})
    for icon in wanted:
        group = groups.get(icon)
        if group is None:
            faults.append(f"{where}: no icon {icon}")
            continue
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        for i in range(count):
            width, image = struct.unpack_from("<B11xH", group, 6 + 14 * i)
            sizes.add(width or 256)
            if image not in images:
                faults.append(f"{where}: icon {icon} refers to the missing image {image}")
        if not {16, 32} <= sizes:
            faults.append(f"{where}: icon {icon} has the sizes {sorted(sizes)}, not 16 and 32")
    return faults


def check_resources(args):
    with open(args.expected, encoding="utf-8") as f:
        expected = json.load(f)
    faults = []
    builds = []
    for column, path in enumerate((args.english, args.german)):
        pe = PeFile(path)
        strings = pe.strings()
        dialogs = {}
        for number, data in pe.resources.get(RT_DIALOG, {}).items():
            try:
                dialogs[number] = Template(data)
            except (ValueError, struct.error) as e:
                faults.append(f"{path} dialog {number}: {e}")
        builds.append((strings, dialogs))
        for key, texts in expected["strings"].items():
            got = strings.get(int(key))
            if got != texts[column]:
                faults.append(f"{path} string {key}: {got!r}, not {texts[column]!r}")
        for key, spec in expected["dialogs"].items():
            if int(key) not in dialogs:
                faults.append(f"{path}: no dialog {key}")
                continue
            faults += dialog_faults(f"{path} dialog {key}", dialogs[int(key)], spec, column)
        for number in sorted(set(dialogs) - {int(k) for k in expected["dialogs"]}):
            faults.append(f"{path}: unexpected dialog {number}")
        faults += manifest_faults(path, pe)
        faults += icon_faults(path, pe, expected["icons"])
    # A text the table translates must not be the same in both builds: the
    # sign of a German build left with English resources.
    (en_strings, en_dialogs), (de_strings, de_dialogs) = builds
    for key, (en, de) in expected["strings"].items():
        if en != de and en is not None and en_strings.get(int(key)) == de_strings.get(int(key)):
            faults.append(f"string {key}: {en_strings.get(int(key))!r} in both builds")
    for key, spec in expected["dialogs"].items():
        en_d, de_d = en_dialogs.get(int(key)), de_dialogs.get(int(key))
        if en_d and de_d and "caption" in spec and spec["caption"][0] != spec["caption"][1] \
                and en_d.caption == de_d.caption:
            faults.append(f"dialog {key}: caption {en_d.caption!r} in both builds")
    return faults


def report(command, faults):
    """Prints each fault and the verdict of `command`; the exit status."""
    for line in faults:
        print(line)
    print(f"{command}: {'FAILED' if faults else 'ok'}")
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("exports")
    p.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    p.add_argument("binary")
    p.add_argument("def_file")
    p.set_defaults(run=check_exports)
    p = sub.add_parser("imports")
    p.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    p.add_argument("binary")
    p.add_argument("--own", default="korvicore.dll")
    p.add_argument("--only")
    p.set_defaults(run=check_imports)
    p = sub.add_parser("api")
    p.add_argument("header")
    p.add_argument("def_file")
    p.add_argument("--nm", default="nm")
    p.add_argument("--shared-lib")
    p.set_defaults(run=check_api)
    p = sub.add_parser("resources")
    p.add_argument("--english", required=True)
    p.add_argument("--german", required=True)
    p.add_argument("expected")
    p.set_defaults(run=check_resources)
    args = parser.parse_args()

    return report(args.command, args.run(args))


if __name__ == "__main__":
    sys.exit(main())
