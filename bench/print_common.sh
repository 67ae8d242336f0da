# Sourced by the print benchmarks: with $build and $pages set, writes the
# pages with the generator named in $1 into $work/emf (EMF pages and the same
# drawing as PostScript), lists them in files[], and defines measure.
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"
require_built "$(basename "$0" .sh)" "$build" cli/velmopdf:velmopdf "bench/$1:$1"
require_tools "$(basename "$0" .sh)" /usr/bin/time:time gs:ghostscript qpdf:qpdf pdftotext:poppler-utils python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
mkdir -p "$work/emf"
"$build/bench/$1" "$pages" "$work/emf"
files=()
for ((k = 1; k <= pages; ++k)); do files+=("$work/emf/page-$k.emf"); done

# The processor time (user and system) rather than the elapsed time: the
# machines we measure on are shared, and waiting for a core is no work done.
measure() {  # label, command...: sets $seconds and $kilobytes
  local label=$1 user system
  shift
  timed "$(basename "$0" .sh) ($label)" "%U %S %M" "$@"
  read -r user system kilobytes <<<"$TIMED"
  seconds=$(python3 -c "print($user + $system)")
}
