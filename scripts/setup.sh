#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run
# again; needs root (or sudo).
#
#   bash scripts/setup.sh [--print | --bench | --wine32 [--no-emulator]]
#
# Without an option: everything the build of every target and the tests need.
# --print: only what building and running the velmopdf command needs
# (scripts/testpage.sh). --bench: that, and the tools the benchmarks run and
# compare against (bench/*.sh name the package they miss; the tests run the
# benchmarks too, so the full set has them as well). --wine32:
# everything, and the 32-bit Wine (i386 architecture) for the 32-bit Wine
# tests (bash scripts/test.sh --wine32), with qemu where the kernel does not
# run 32-bit programs itself; --no-emulator leaves qemu out (CI: there the
# 32-bit tests run natively or not at all).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

usage() { echo "usage: bash scripts/setup.sh [--print | --bench | --wine32 [--no-emulator]]" >&2; exit 2; }
choice=all
emulator=1
case "${1:-}" in
  --print) choice=print ;;
  --bench) choice=bench ;;
  --wine32) choice=wine32 ;;
  "") ;;
  *) usage ;;
esac
if [ $# -eq 2 ] && [ "$choice" = wine32 ] && [ "$2" = --no-emulator ]; then
  emulator=0
elif [ $# -gt 1 ]; then
  usage
fi
wine32=0
[ "$choice" = wine32 ] && wine32=1

# What the velmopdf command needs to be built and to print: the compiler and
# CMake (whose host configuration also looks for GoogleTest), zlib and
# libdeflate (the Flate coders), the image codecs, LittleCMS with the ICC
# profiles that seed the host's colour folder (Ghostscript's are in
# libgs-common), fontconfig and FreeType, the decoders of the image files
# velmopdf reads, the fonts the test page names, and Nettle (the host's
# cryptography for protected files).
print_packages=(
  build-essential cmake ninja-build pkg-config python3
  zlib1g-dev libdeflate-dev libgtest-dev libjpeg62-turbo-dev libopenjp2-7-dev
  libpng-dev libtiff-dev libgif-dev libwebp-dev
  liblcms2-dev icc-profiles-free colord-data libgs-common
  libfontconfig-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei
  nettle-dev
)
# What the benchmarks run and compare against.
bench_packages=(time qpdf poppler-utils ghostscript imagemagick img2pdf python3)

packages=(
  "${print_packages[@]}"
  # the tests
  libgmock-dev libbenchmark-dev liblcms2-utils
  # the fonts the text tests name
  fonts-dejavu-extra fonts-noto-cjk
  # a 20 MB CJK TrueType font with glyf outlines, for the subsetting benchmark
  fonts-arphic-uming
  clang libclang-rt-14-dev
  # tools that check the PDF files we write, and our check scripts
  qpdf poppler-utils poppler-data mupdf-tools ghostscript python3 python3-fonttools
  # what the benchmarks run and compare against: the test suite runs each
  # at a small size (bench/run_small.sh)
  "${bench_packages[@]}"
  # the independent check of the keys of protected files (hashlib with its AES)
  python3-cryptography
  # the outside validator of PDF/A-1b files (Apache PDFBox's Preflight) and
  # the Java runtime it runs on (tests/archive)
  libpdfbox2-java libactivation-java libjaxb-api-java default-jre-headless
  # win32 deliverables (MinGW-w64, zlib for it), the setup package (NSIS) and
  # the 7-Zip that lists what the package holds
  g++-mingw-w64-i686 libz-mingw-w64-dev nsis p7zip-full
  # win64 test build: the 64-bit toolchain, GoogleTest's sources, wine64
  g++-mingw-w64-x86-64 googletest wine64
  # the driver's dialogs shown under wine64 on a virtual display (tests/uidriver/win64)
  xvfb xauth
  # image codecs: the host's, and the sources the Windows targets build them from
  libjpeg62-turbo-dev libopenjp2-7-dev dpkg-dev
  # the host's image-file decoders (velmopdf image), and ImageMagick, which
  # writes the test images; img2pdf is compared with in bench/image_bench.sh
  libpng-dev libtiff-dev libgif-dev libwebp-dev imagemagick img2pdf
  # the independent rendering EMF pictures are compared with (tests/emf/compare_raster.sh);
  # the producers that made tests/emf/files are not needed to test
  emf2svg librsvg2-bin
)
case "$choice" in
  print) packages=("${print_packages[@]}") ;;
  bench) packages=("${print_packages[@]}" "${bench_packages[@]}") ;;
esac
[ "$wine32" -eq 1 ] && packages+=(wine wine32:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages are installed"
else
  echo "setup: installing ${missing[*]}"
  if [ "$wine32" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  # A fresh machine knows no package lists yet.
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ "$wine32" -eq 1 ] || exit 0

# Wine's 32-bit loader is a 32-bit Linux program. Some kernels run with their
# 32-bit support switched off; there qemu's user-mode emulator runs such
# programs, registered with binfmt_misc (until the next reboot). Without it the
# 32-bit Wine tests report themselves skipped.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  if [ "$emulator" -eq 0 ]; then
    echo "setup: this machine does not run 32-bit programs (no emulator registered: the 32-bit Wine tests will be skipped)"
    exit 0
  fi
  echo "setup: this machine does not run 32-bit programs; registering qemu-i386 for them"
  if [ ! -x /usr/bin/qemu-i386-static ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends qemu-user-static
  fi
  binfmt=/proc/sys/fs/binfmt_misc
  [ -f "$binfmt/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" || true
  if [ -f "$binfmt/register" ] && [ ! -e "$binfmt/qemu-i386" ]; then
    # 32-bit little-endian x86 ELF executables and shared objects; F keeps
    # the interpreter open so it works inside any mount namespace.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $SUDO tee "$binfmt/register" >/dev/null || true
  fi
  /usr/lib/wine/wine --version >/dev/null 2>&1 || echo "setup: 32-bit programs still do not run; the 32-bit Wine tests will be skipped"
fi
