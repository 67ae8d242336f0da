#!/usr/bin/env bash
# The setup package refuses 64-bit Windows, where drvsetup would name driver
# files that are not delivered: run silently under wine64 (the 64-bit package
# of the same script), it ends with exit code 2 and leaves no file behind.
#
#   package_refuses_64bit.sh WINE64_SH PACKAGE PREFIX
set -euo pipefail

source "$(dirname "$0")/own_prefix.sh"
own_prefix "$1" "$3"
package=$2
program_folder="$prefix/drive_c/Program Files/VelmoPDF Pro"
driver_dir="$prefix/drive_c/windows/system32/spool/drivers/w32x86"
rm -rf "$program_folder"

code=0
in_prefix "$package" /S </dev/null >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || { echo "FAILED: the package ended with exit code $code on 64-bit Windows, not 2"; exit 1; }
if [ -e "$program_folder" ] || [ -e "$driver_dir/Korvipdf.dll" ]; then
  echo "FAILED: the package refused 64-bit Windows but left files behind"
  exit 1
fi
echo "the package refused 64-bit Windows with exit code 2 and installed nothing"
