# Sourced by the benchmarks that time one command three times, with $work
# set: measure LABEL COMMAND... prints the label, the least processor time
# (user and system: the machines we measure on are shared, and waiting for a
# core is no work done) and the largest peak kilobytes of the three runs.
measure() {
  local label=$1 best="" peak=0
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r user system kb <"$work/time"
    best=$(python3 -c "print(min(x for x in ($user + $system, ${best:-1e9})))")
    peak=$((kb > peak ? kb : peak))
  done
  echo "$label $best $peak"
}
