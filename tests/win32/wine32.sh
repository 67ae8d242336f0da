#!/usr/bin/env bash
# Runs the win32 build's test programs under 32-bit Wine: ctest calls it as
# the build's cross-compiling emulator.
#
#   wine32.sh run PROGRAM.exe [ARGS...]
#
# The programs run in the build's prefix (WINEPREFIX, made on first use) and
# its booted session (wine_env.sh, wine_session.sh). Exits 77 (the tests'
# "skipped") with the reason where they cannot run: not asked for
# (VELMO_WINE32=1), no Wine, or a machine that runs no 32-bit program.
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

case "${1:-}" in
  run)
    [ $# -ge 2 ] || { echo "usage: wine32.sh run PROGRAM.exe [ARGS...]" >&2; exit 2; }
    shift
    wine_prepare
    exec wine "$@"
    ;;
  *)
    echo "usage: wine32.sh run PROGRAM.exe [ARGS...]" >&2
    exit 2
    ;;
esac
