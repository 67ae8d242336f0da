#!/usr/bin/env bash
# Takes the user's guide's pictures of the dialogs again, after a dialog
# changed: builds what the dialog tests need in build/win64, runs the two
# that screenshot the dialogs of both languages at 96 dpi (on a virtual
# display under wine64: Xvfb and wine64, which scripts/setup.sh installs),
# and copies the pictures into docs/images with the controls each shows
# (docs/images/controls.json; the test docs.screenshots fails when a
# dialog no longer matches its picture). Look at the pictures before
# committing them.
#
#   bash scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v Xvfb >/dev/null || { echo "screenshots.sh: needs Xvfb (scripts/setup.sh installs it)" >&2; exit 2; }
# Debian's Python, which has python3-pil (as the tests use it).
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" -c 'import PIL' 2>/dev/null || { echo "screenshots.sh: needs python3-pil" >&2; exit 2; }

bash scripts/mingw_deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target korvipdu velmopdu velmopd uidriver_sheet_test uidriver_document_dialogs
shots=build/win64/uidriver_shots
# Old pictures go first: a test that cannot run must not leave them to be copied.
rm -f "$shots"/events/*.png "$shots"/events/*.bmp "$shots"/sheets-96dpi/*.png "$shots"/sheets-96dpi/*.bmp
ctest --test-dir build/win64 -R '^uidriver\.(sheets\.96dpi|document_dialogs)$' --output-on-failure
"$python" tests/docs/screenshots.py copy --shots "$shots" \
  --english build/win64/bin/velmoui.dll --german build/win64/bin/velmoui_de.dll docs/images
ls -l docs/images
