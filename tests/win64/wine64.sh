#!/usr/bin/env bash
# Runs the win64 build's test programs under the 64-bit Wine, which runs
# natively (no emulator): ctest calls it as the build's cross-compiling
# emulator.
#
#   wine64.sh run PROGRAM.exe [ARGS...]   prepare the prefix, then run the program
#   wine64.sh prepare                     only make sure the prefix is whole
#
# The prefix is made once per machine, outside every clone:
# $VELMO_WINE64_PREFIX, else ${XDG_CACHE_HOME:-~/.cache}/velmopdf/wine64.
# A prefix that is missing, half made (creation interrupted) or broken
# (its registry or system folder gone) is made again. No display is used.
# Exits 77 (the tests' "skipped") when wine64 is not installed.
set -euo pipefail

wine64=/usr/lib/wine/wine64
prefix="${VELMO_WINE64_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmopdf/wine64}"
ready="$prefix/.velmo-ready"
# Seconds that making a prefix may take (about 20 here; minutes on a busy machine).
budget="${VELMO_WINE64_BUDGET:-600}"

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# The files a usable prefix has; the marker is written only after all exist.
prefix_is_whole() {
  [ -f "$ready" ] && [ -f "$prefix/system.reg" ] && [ -f "$prefix/user.reg" ] &&
    [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] && [ -d "$prefix/dosdevices/c:" ]
}

prepare() {
  if [ ! -x "$wine64" ]; then
    echo "SKIPPED: wine64 is not installed (scripts/setup.sh installs it)" >&2
    exit 77
  fi
  prefix_is_whole && return 0
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  # Another run may have made it while this one waited.
  if ! prefix_is_whole; then
    local started=$SECONDS rc=0
    echo "wine64.sh: making the Wine prefix $prefix (once per machine)" >&2
    WINESERVER=/usr/lib/wine/wineserver64 /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    timeout "$budget" "$wine64" wineboot.exe --init >"$prefix.log" 2>&1 || rc=$?
    /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    if [ "$rc" -ne 0 ] || [ ! -f "$prefix/system.reg" ] ||
       [ ! -f "$prefix/drive_c/windows/system32/kernel32.dll" ]; then
      echo "wine64.sh: making the prefix failed (wineboot exit $rc); log: $prefix.log" >&2
      tail -20 "$prefix.log" >&2 || true
      rm -rf "$prefix"
      exit 1
    fi
    date -u +%FT%TZ >"$ready"
    echo "wine64.sh: prefix made in $((SECONDS - started)) s" >&2
  fi
  flock -u 9
  exec 9>&-
}

# One server and one set of Wine's own processes (services, devices) for a
# whole test run: the server stays up 30 s after the last program ends, so
# each program starts in well under a second. Wine's own processes would keep
# the output pipes of the program that started them open for as long as they
# live (ctest waits for those pipes), so a quiet boot starts them first.
start_session() {
  exec 9>"$prefix.lock"
  flock 9
  if /usr/lib/wine/wineserver64 -p30 </dev/null >/dev/null 2>&1; then
    timeout "$budget" "$wine64" wineboot.exe </dev/null >/dev/null 2>&1 || true
  fi
  flock -u 9
  exec 9>&-
}

case "${1:-}" in
  prepare)
    prepare
    echo "$prefix"
    ;;
  run)
    [ $# -ge 2 ] || { echo "usage: wine64.sh run PROGRAM.exe [ARGS...]" >&2; exit 2; }
    shift
    prepare
    start_session
    # A program that ends in failure without printing a word did not get to
    # run (Wine failed to start it: seen once in about a thousand runs on a busy
    # machine): it is run once more, and says so.
    output=$(mktemp)
    trap 'rm -f "$output"' EXIT
    for attempt in 1 2; do
      status=0
      "$wine64" "$@" >"$output" 2>&1 || status=$?
      cat "$output"
      if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 2 ]; then
        exit "$status"
      fi
      echo "wine64.sh: $1 ended with status $status before printing anything; running it again" >&2
    done
    ;;
  *)
    echo "usage: wine64.sh run PROGRAM.exe [ARGS...] | prepare" >&2
    exit 2
    ;;
esac
