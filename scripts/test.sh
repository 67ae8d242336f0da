#!/usr/bin/env bash
# Sets everything up, builds every target and runs all tests:
#   host       the unit and integration tests, and the velmopdf command
#   host-asan  the same under AddressSanitizer and UBSan
#   win32      the 32-bit deliverables and their static checks (exports,
#              imports, undecorated names, the .def files)
#   win64      the same sources for 64-bit Windows; the unit tests run under
#              wine64 against platform/win32
#   fuzz       a bounded run of the fuzz targets
#
#   bash scripts/test.sh [--wine32] [PRESET...]
#
# --wine32 also runs the 32-bit programs under Wine (the win32 tests labelled
# wine32: the unit suites, the setup package, the deliverables). Where 32-bit
# programs run only under an emulator, starting Wine takes 10 to 15 minutes;
# without --wine32 (or VELMO_WINE32=1, as .ci/run sets where they run
# natively) those tests report themselves skipped, with the reason. The time
# of each preset is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

wine32=0
presets=()
for arg in "$@"; do
  case "$arg" in
    --wine32) wine32=1 ;;
    -*) echo "usage: bash scripts/test.sh [--wine32] [PRESET...]" >&2; exit 2 ;;
    *) presets+=("$arg") ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(host host-asan win32 win64 fuzz)

# A merge that left its conflict markers in a file builds and tests clean
# when the file is a script or a page the tests never run.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   git grep -n -E '^(<<<<<<< |>>>>>>> |=======$)' -- . ':!*.patch' >&2; then
  echo "test.sh: the lines above are conflict markers a merge left behind" >&2
  exit 1
fi

if [ "$wine32" -eq 1 ]; then
  export VELMO_WINE32=1
  bash scripts/setup.sh --wine32
else
  bash scripts/setup.sh
fi

# skipped_reasons PRESET: each test the last ctest run of the preset skipped,
# with the reason it printed.
skipped_reasons() {
  local dir="build/$1"
  [ -f "$dir/ctest-summary.log" ] || return 0
  sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$dir/ctest-summary.log" | while read -r name; do
    awk -v name="$name" '
      $0 ~ /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6); reason = ""; prev = ""; out = 0 }
      /^Output:/ { out = 1 }
      current == name && out && reason == "" && (/SKIPPED/ || prev ~ /: Skipped$/) { reason = $0 }
      current == name && /^<end of output>/ { print "  skipped " name ": " (reason == "" ? "(no reason printed)" : reason); exit }
      { prev = $0 }' "$dir/Testing/Temporary/LastTest.log"
  done
}

status=0
summary=()
for p in "${presets[@]}"; do
  echo "==== $p"
  started=$SECONDS
  result=passed
  if ! bash scripts/build.sh "$p"; then
    result="build FAILED"
    status=1
  elif ! ctest --preset "$p" | tee "build/$p/ctest-summary.log"; then
    result=FAILED
    status=1
  fi
  if [ "$p" = win64 ] && [ -f build/win64/ctest-summary.log ]; then
    # ctest's label summary counts the tests labelled wine64: programs run under wine64.
    ran=$(sed -nE 's/^wine64 += .*\(([0-9]+) tests?\)$/\1/p' build/win64/ctest-summary.log)
    result="$result, ${ran:-0} tests run under wine64"
  fi
  if [ "$p" = win32 ] && [ -f build/win32/ctest-summary.log ]; then
    # Under 32-bit Wine a unit suite is one ctest test: its cases are counted from GoogleTest's
    # own summary lines.
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' build/win32/ctest-summary.log || true)
    labelled=$(sed -nE 's/^wine32 += .*\(([0-9]+) tests?\)$/\1/p' build/win32/ctest-summary.log)
    cases=$(grep -hoE '^\[  PASSED  \] [0-9]+ tests?' build/win32/Testing/Temporary/LastTest.log 2>/dev/null |
      awk '{n += $4} END {print n + 0}')
    result="$result, ${labelled:-0} tests labelled wine32 ($cases GoogleTest cases passed under 32-bit Wine), $skipped skipped"
  fi
  summary+=("$(printf '%-10s %5d s  %s' "$p" $((SECONDS - started)) "$result")")
done

echo "==== summary"
printf '%s\n' "${summary[@]}"
for p in "${presets[@]}"; do skipped_reasons "$p"; done
[ "${VELMO_WINE32:-}" = 1 ] ||
  echo "(the 32-bit Wine tests were left out: ${VELMO_WINE32_SKIP_REASON:-bash scripts/test.sh --wine32 runs them})"
exit $status
