#!/usr/bin/env bash
# Shows the user-interface driver's dialogs under wine64 on a virtual display
# and writes a screenshot of each (BMP, and PNG when ImageMagick is there).
#
#   dialog_shots.sh [--driver-file FILE]... WINE64_SH PROGRAM.exe OUT_FOLDER DPI DLL...
#
# --driver-file places FILE in the prefix's 64-bit driver directory (x64\3),
# where the driver loads the engine from (the Color Space page's profiles).
# The prefix's colour folder holds Debian's ICC profiles, as a system with
# a few profiles installed would. The program runs in an empty folder of
# its own ("Documents"), where the Save-As dialog opens.
#
# The normal wine64 tests run without a display (wine64.sh unsets DISPLAY),
# and one Wine session draws on one display only, so this runs in a copy of
# the shared prefix, kept in the build folder, one per resolution (Wine reads
# the resolution from the prefix's registry): the runs of one resolution take
# turns, those of the other may run beside them. Each starts a virtual
# display of its own, whose number the X server chooses itself (two
# xvfb-run -a started together can pick the same one). Exits 77 (skipped)
# without Xvfb or wine64.
set -euo pipefail

driver_files=()
while [ "${1:-}" = --driver-file ]; do
  [ $# -ge 2 ] || break
  driver_files+=("$2")
  shift 2
done
[ $# -ge 5 ] || {
  echo "usage: dialog_shots.sh [--driver-file FILE]... WINE64_SH PROGRAM.exe OUT_FOLDER DPI DLL..." >&2
  exit 2
}
wine64_sh=$1 program=$2 out=$3 dpi=$4
shift 4
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if ! command -v Xvfb >/dev/null || [ ! -x "$wine64" ]; then
  echo "SKIPPED: needs Xvfb and wine64 (scripts/setup.sh installs them)" >&2
  exit 77
fi

shared=$(bash "$wine64_sh" prepare)
prefix="$(dirname "$out")/prefix-$dpi"
# The stamp names what the prefix holds: a prefix made before the colour
# profiles were added is made again.
ready="$prefix/.velmo-shots-ready-2"
if [ ! -f "$ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  # The shared prefix is copied while no other run is making it.
  (flock 9; cp -a "$shared" "$prefix") 9>"$shared.lock"
  WINEPREFIX="$prefix" WINEDEBUG=-all "$wine64" reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  WINEPREFIX="$prefix" WINEDEBUG=-all "$wine64" reg add \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  # Without a window manager on the virtual display, Wine draws the captions itself.
  WINEPREFIX="$prefix" WINEDEBUG=-all "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /t REG_SZ /d N /f >/dev/null
  WINEPREFIX="$prefix" "$wineserver" -w
  colour="$prefix/drive_c/windows/system32/spool/drivers/color"
  mkdir -p "$colour"
  for icc in /usr/share/color/icc/compatibleWithAdobeRGB1998.icc /usr/share/color/icc/colord/ECI-RGBv2.icc \
             /usr/share/color/icc/ghostscript/default_cmyk.icc /usr/share/color/icc/ghostscript/ps_cmyk.icc; do
    [ -f "$icc" ] && cp "$icc" "$colour/"
  done
  touch "$ready"
fi
drivers="$prefix/drive_c/windows/system32/spool/drivers/x64/3"
mkdir -p "$drivers"
for file in "${driver_files[@]}"; do cp "$file" "$drivers/"; done

windows_path() { echo "Z:$(realpath "$1")" | tr / '\\'; }
mkdir -p "$out"
dlls=()
for dll in "$@"; do dlls+=("$(windows_path "$dll")"); done

# The virtual display: the server writes the number it took once it listens.
display_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp 5>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "FAILED: Xvfb took no display" >&2; exit 1; }

status=0
mkdir -p "$out/Documents"
(cd "$out/Documents" &&
  DISPLAY=":$(tr -d '\n' <"$display_file")" WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" \
  "$wine64" "$program" "$(windows_path "$out")" "${dlls[@]}") || status=$?
WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true

if command -v convert >/dev/null; then
  for bmp in "$out"/*.bmp; do
    [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png"
  done
fi
echo "screenshots: $out"
exit "$status"
