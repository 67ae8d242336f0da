#!/usr/bin/env bash
# The setup package holds the six deliverables and the uninstaller, and
# nothing else of ours (NSIS's own plug-ins aside), as 7-Zip lists it.
#
#   package_contents.sh velmopdf-setup.exe
set -euo pipefail
package=$1

if ! command -v 7z >/dev/null; then
  echo "SKIPPED: 7z is not installed (scripts/setup.sh installs p7zip-full)"
  exit 77
fi

listing=$(7z l -slt "$package")
grep -qx 'Type = Nsis' <<<"$listing" || { echo "FAILED: $package is not an NSIS package"; exit 1; }
held=$(sed -n 's/^Path = //p' <<<"$listing" | grep -v '^\$PLUGINSDIR/' | grep -vxF "$package" | sort)
expected=$(printf '%s\n' drvsetup.exe korvicore.dll korvipdc.dll korvipdf.dll korvipdu.dll uninstall.exe velmopdu.dll)
if [ "$held" != "$expected" ]; then
  echo "FAILED: $package holds"
  echo "$held"
  echo "instead of"
  echo "$expected"
  exit 1
fi
echo "$package holds: $(echo $held)"
