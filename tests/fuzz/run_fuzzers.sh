#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (make fuzz) for the given seconds,
# at most FUZZ_PARALLEL (5) at once, then sums up each run. The seeds, the
# cases found before and, for the targets that read CMF, the shared CMF songs
# are read; new inputs gather in BUILD/corpus/<target>, and an input that
# breaks a rule or crashes lands in BUILD/found/<target>/. Add such a file to
# tests/fuzz/found/<target>/ with its fix, so that the replay test keeps it.
set -u
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-60}
parallel=${FUZZ_PARALLEL:-5}
here=$(cd "$(dirname "$0")" && pwd)
testdata="$here/../../testdata"

mkdir -p "$build/logs"
for program in "$build"/fuzz_*; do
  [ -x "$program" ] || continue
  name=${program##*/fuzz_}
  mkdir -p "$build/corpus/$name" "$build/found/$name"
  dirs=("$build/corpus/$name")
  for d in "$here/corpus/$name" "$here/found/$name"; do [ -d "$d" ] && dirs+=("$d"); done
  case $name in cmf_play | midi_import) [ -d "$testdata/cmf" ] && dirs+=("$(cd "$testdata/cmf" && pwd)") ;; esac
  "$program" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$build/found/$name/" "${dirs[@]}" >"$build/logs/$name.log" 2>&1 &
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
done
wait

status=0
printf '%-16s %12s %8s %8s %8s %s\n' target executions exec/s cov ft findings
for log in "$build"/logs/*.log; do
  name=$(basename "$log" .log)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  findings=$(find "$build/found/$name" -type f | wc -l)
  [ "$findings" -gt 0 ] && status=1
  printf '%-16s %12s %8s %8s %8s %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
exit $status
