#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the win32 target need.
# Safe to run again; needs root (or sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  # host build and tests
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # tools that check the PDF files we write
  qpdf poppler-utils mupdf-tools ghostscript
  # win32 deliverables and their tests under Wine
  g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32
)

missing=()
for p in "${packages[@]}"; do
  # wine32 is an i386 package; the others are native.
  name="$p"; [ "$p" = "wine32" ] && name="wine32:i386"
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
