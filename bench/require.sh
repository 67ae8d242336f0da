# Sourced by the benchmark scripts, before they start any work.
#
# require_tools NAME TOOL:PACKAGE...: every tool the benchmark runs or
# compares against must be installed. When some are missing it says in one
# line which Debian packages hold them (bash scripts/setup.sh --bench installs
# all of them) and exits 2.
require_tools() {
  local name=$1 spec missing=()
  shift
  for spec in "$@"; do
    command -v "${spec%%:*}" >/dev/null 2>&1 || missing+=("${spec#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "$name: missing the Debian package(s) $(printf '%s\n' "${missing[@]}" | sort -u | paste -sd' ' -): bash scripts/setup.sh --bench installs them" >&2
  exit 2
}

# require_built NAME BUILD_DIR PATH:TARGET...: the programs of our build the
# benchmark runs (PATH inside BUILD_DIR). When some are missing it says in one
# line how to build them and exits 2.
require_built() {
  local name=$1 build=$2 spec targets=()
  shift 2
  for spec in "$@"; do
    [ -x "$build/${spec%%:*}" ] || targets+=("${spec#*:}")
  done
  [ ${#targets[@]} -eq 0 ] && return 0
  echo "$name: build them first: cmake --build $build --target ${targets[*]}" >&2
  exit 2
}

# timed NAME FORMAT COMMAND...: runs COMMAND under /usr/bin/time -f FORMAT,
# its output discarded, and leaves time's figures in $TIMED. A command that
# fails ends the benchmark with its error output, so no figure is ever taken
# from a failed run. Call it from the script's own shell, not inside $(...)
# or <(...), where its exit would end only that subshell.
timed() {
  local name=$1 format=$2 figures errors
  shift 2
  figures=$(mktemp) errors=$(mktemp)
  if ! /usr/bin/time -f "$format" -o "$figures" "$@" >/dev/null 2>"$errors"; then
    echo "$name: this command failed: $*" >&2
    cat "$errors" >&2
    rm -f "$figures" "$errors"
    exit 1
  fi
  TIMED=$(tail -n 1 "$figures")
  rm -f "$figures" "$errors"
}

# least_of_three NAME COMMAND...: runs COMMAND three times through timed and
# sets $seconds to the least processor time (user and system, as the
# machines we measure on are shared) and $kilobytes to the largest peak.
least_of_three() {
  local name=$1 user system kb
  shift
  seconds="" kilobytes=0
  for _ in 1 2 3; do
    timed "$name" "%U %S %M" "$@"
    read -r user system kb <<<"$TIMED"
    seconds=$(python3 -c "print(min($user + $system, ${seconds:-1e9}))")
    kilobytes=$((kb > kilobytes ? kb : kilobytes))
  done
}
