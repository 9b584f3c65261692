#!/bin/sh
# Instruction counts of a CMF render through our driver, chip, resampler and
# limiter against libadplug's CcmfPlayer on the same emulator, for each file of
# BM_RenderOnce. Unlike CPU time they do not depend on the machine's load.
#   bench/callgrind_render.sh [BUILD_DIR]      (needs valgrind; default build)
set -e
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for file in 0 1; do
    valgrind --tool=callgrind --callgrind-out-file="$out/$file" \
        --toggle-collect='*RenderWithOurs*' --toggle-collect='*RenderWithAdplug*' \
        "$build/stavit_bench" --benchmark_filter="BM_RenderOnce/$file/" >"$out/log$file" 2>&1 ||
        { cat "$out/log$file"; exit 1; }
    [ -n "$KEEP" ] && cp "$out/$file" "$KEEP.$file"
    callgrind_annotate --inclusive=yes "$out/$file" >"$out/annotate$file"
    ours=$(grep 'RenderWithOurs' "$out/annotate$file" | head -1 | awk '{gsub(",", "", $1); print $1}')
    theirs=$(grep 'RenderWithAdplug' "$out/annotate$file" | head -1 | awk '{gsub(",", "", $1); print $1}')
    label=$([ $file = 0 ] && echo "michaeld.cmf, 30 s" || echo "nine voices, 10 s")
    awk -v o="$ours" -v t="$theirs" -v l="$label" \
        'BEGIN { printf "%-20s ours %14.0f  CcmfPlayer %14.0f  ratio %.4f\n", l, o, t, o / t }'
done
