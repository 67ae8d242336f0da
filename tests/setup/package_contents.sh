#!/usr/bin/env bash
# The setup package holds both deliverable sets, the installer and the
# uninstaller, each file built for its platform, and nothing else of ours
# (NSIS's own plug-ins aside), as 7-Zip lists and unpacks it.
#
#   package_contents.sh velmopdf-setup.exe
set -euo pipefail
package=$1

if ! command -v 7z >/dev/null; then
  echo "SKIPPED: 7z is not installed (scripts/setup.sh installs p7zip-full)"
  exit 77
fi
fail() {
  echo "FAILED: $*"
  exit 1
}

listing=$(7z l -slt "$package")
grep -qx 'Type = Nsis' <<<"$listing" || fail "$package is not an NSIS package"
held=$(sed -n 's/^Path = //p' <<<"$listing" | grep -v '^\$PLUGINSDIR/' | grep -vxF "$package" | sort)
# file|machine: i386 for the 32-bit set and the installer, x86-64 for the 64-bit set.
expected="drvsetup.exe|i386
korvicore.dll|i386
korvipdc.dll|i386
korvipdf.dll|i386
korvipdu.dll|i386
uninstall.exe|i386
velmodf.dll|x86-64
velmonl.dll|x86-64
velmopd.dll|x86-64
velmopdu.dll|i386
velmoui.dll|x86-64
velmoui_de.dll|x86-64"
[ "$held" = "$(cut -d'|' -f1 <<<"$expected")" ] || fail "$package holds
$held
instead of
$(cut -d'|' -f1 <<<"$expected")"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
7z x -y -o"$unpacked" "$package" >/dev/null
machines=$(python3 - "$unpacked" $held <<'PY'
import struct, sys
names = {0x14C: "i386", 0x8664: "x86-64"}
for name in sys.argv[2:]:
    with open(f"{sys.argv[1]}/{name}", "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    machine = struct.unpack_from("<H", data, pe + 4)[0] if data[pe:pe + 4] == b"PE\0\0" else None
    print(f"{name}|{names.get(machine, machine)}")
PY
)
[ "$machines" = "$expected" ] || fail "$package holds files of the wrong platform:
$machines"
echo "$package holds: $(echo $held)"
