#!/usr/bin/env bash
# Runs one benchmark script at a small size for the test suite, so that a
# change that breaks a benchmark is found by the next test run rather than by
# the next person who measures: the script must exit 0 and print its result
# (figures). What so small a run measures means nothing.
#
#   bash bench/run_small.sh SCRIPT BUILD_DIR [ARGS...]
set -uo pipefail
script=$1
shift
name=$(basename "$script" .sh)
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
bash "$script" "$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
if [ "$status" -ne 0 ]; then
  echo "FAILED: $name exited with status $status" >&2
  exit 1
fi
if ! grep -q '[0-9]' "$out"; then
  echo "FAILED: $name printed no result" >&2
  exit 1
fi
