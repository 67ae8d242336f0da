#!/usr/bin/env python3
"""Checks what a binary shows the outside world.

  check_pe.py exports --objdump OBJDUMP BINARY DEF
      The PE export table holds exactly the names of the .def file (stdcall
      suffixes removed, as the linker's --kill-at does): nothing missing,
      nothing extra, nothing decorated.
  check_pe.py imports --objdump OBJDUMP BINARY [--only DLL,DLL...]
      Every imported DLL is part of Windows or is our own korvicore.dll, so
      the installer's list of driver files is all a machine needs; with
      --only, every imported DLL is one of those named.
  check_pe.py api HEADER DEF [--nm NM --shared-lib LIB]
      The functions the public header declares, the .def file's names and
      (on the host) the shared library's dynamic symbols are the same list.

Exit status 0 when the check holds; otherwise 1 with one line per fault.
"""
import argparse
import re
import subprocess
import sys

# Windows' own DLLs that our binaries may import. Extend this list only with
# DLLs every supported Windows version ships.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "winspool.drv",
    "shell32.dll", "comdlg32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll",
    "mscms.dll", "gdiplus.dll", "msvcrt.dll", "version.dll", "shlwapi.dll",
    "setupapi.dll", "uxtheme.dll", "imm32.dll",
}
OWN_DLLS = {"korvicore.dll"}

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
    exported = pe_exports(objdump(args.objdump, args.binary))
    faults = [f"{n}: exported with a decoration" for n in exported if "@" in n]
    return faults + compare(args.def_file, def_names(args.def_file), args.binary + " export table", exported)


def check_imports(args):
    if args.only:
        allowed = {dll.strip().lower() for dll in args.only.split(",")}
        fault = "imported, but not one of " + args.only
    else:
        allowed = SYSTEM_DLLS | OWN_DLLS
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
    p.add_argument("--only")
    p.set_defaults(run=check_imports)
    p = sub.add_parser("api")
    p.add_argument("header")
    p.add_argument("def_file")
    p.add_argument("--nm", default="nm")
    p.add_argument("--shared-lib")
    p.set_defaults(run=check_api)
    args = parser.parse_args()

    faults = args.run(args)
    for line in faults:
        print(line)
    print(f"{args.command}: {'FAILED' if faults else 'ok'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
