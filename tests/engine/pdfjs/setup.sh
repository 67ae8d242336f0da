#!/usr/bin/env bash
# Installs pdf.js, as pinned by package-lock.json, into FOLDER for the
# protection tests (the test fixture pdfjs_installed); nothing when the
# installed copy already matches the lock. Exits 77 (skipped) where npm is
# missing or the registry cannot be reached.
#
#   setup.sh FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$1"
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "SKIPPED: node and npm are missing; the pdf.js checks will be skipped" >&2
  exit 77
fi
mkdir -p "$folder"
if [ -f "$folder/node_modules/pdfjs-dist/package.json" ] && cmp -s "$here/package-lock.json" "$folder/package-lock.json"; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$here/page_text.mjs" "$folder/"
if ! (cd "$folder" && npm ci --omit=optional --no-audit --no-fund --loglevel=error); then
  echo "SKIPPED: npm could not install pdf.js; the pdf.js checks will be skipped" >&2
  rm -rf "$folder/node_modules"
  exit 77
fi
