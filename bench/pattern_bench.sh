#!/bin/bash
# velmopdf print on pages of pattern fills in colours never seen before: each
# fill is a new tile and a new pattern, so a document that looked for an equal
# one among everything it holds would slow down as it grows. Reports the
# processor time per page of the first tenth of the pages and of all of them
# (flat: about the same).
#   pattern_bench.sh [BUILD_DIR] [PAGES]
# Small run for the test suite: 20
set -euo pipefail
build=${1:-build/host}
pages=${2:-2000}
source "$(dirname "$0")/require.sh"
require_built pattern_bench "$build" cli/velmopdf:velmopdf
require_tools pattern_bench python3:python3 /usr/bin/time:time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
mkdir -p "$work/emf"
python3 - "$pages" "$work/emf" <<'PY'
import struct, sys
pages, folder = int(sys.argv[1]), sys.argv[2]
def record(t, words, raw=b''):
    data = struct.pack('<%dI' % len(words), *words) + raw
    return struct.pack('<II', t, 8 + len(data)) + data
for page in range(1, pages + 1):
    body = []
    for k in range(20):
        colour = (page * 20 + k) * 2654435761 & 0xFFFFFF
        # An 8 by 8 tile of 24 bits: a checker of the colour and white.
        rows = b''.join(b''.join((struct.pack('<I', colour)[:3] if (x + y) % 2 else b'\xff\xff\xff') for x in range(8))
                        for y in range(8))
        info = struct.pack('<IiiHHIIiiII', 40, 8, 8, 1, 24, 0, 0, 0, 0, 0, 0)
        body.append(record(94, [1, 0, 32, 40, 72, len(rows)], info + rows))  # CREATEDIBPATTERNBRUSHPT
        body.append(record(37, [1]))
        x, y = 40 * (k % 5), 40 * (k // 5)
        body.append(record(43, [x, y, x + 35, y + 35]))
        body.append(record(37, [0x80000000]))
        body.append(record(40, [1]))
    data = b''.join(body)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, 200, 160, 0, 0, 2000, 1600, 0x464D4520, 0x10000,
                         88 + len(data) + len(eof), len(body) + 2, 0, 0, 0, 0, 0, 1000, 1000, 100, 100)
    open(f'{folder}/page-{page}.emf', 'wb').write(header + data + eof)
PY
files=()
for ((k = 1; k <= pages; ++k)); do files+=("$work/emf/page-$k.emf"); done
measure() {  # pages: sets $seconds, the processor time of printing the first ones
  local user system
  timed pattern_bench "%U %S" "$build/cli/velmopdf" print "${files[@]:0:$1}" -o "$work/out.pdf" --if-exists overwrite \
    --no-open
  read -r user system <<<"$TIMED"
  seconds=$(python3 -c "print($user + $system)")
}
tenth=$((pages / 10))
[ "$tenth" -ge 1 ] || { echo "pattern_bench: at least 10 pages" >&2; exit 2; }
measure "$tenth"
small=$seconds
measure "$pages"
all=$seconds
qpdf --check "$work/out.pdf" >/dev/null
python3 - "$pages" "$tenth" "$small" "$all" <<'PY'
import sys
pages, tenth, small, whole = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
print(f"pattern fills: {1000 * small / tenth:.2f} ms per page over {tenth} pages, "
      f"{1000 * whole / pages:.2f} ms per page over {pages} pages, "
      f"{1000 * (whole - small) / (pages - tenth):.2f} ms per page after page {tenth}")
PY
