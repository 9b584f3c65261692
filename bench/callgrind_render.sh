#!/bin/sh
# Instruction counts of a CMF render through our driver, chip, resampler and
# limiter against libadplug's CcmfPlayer on the same emulator, for each file of
# BM_RenderOnce. Unlike CPU time they do not depend on the machine's load.
# "emulator" is what OPL3_Generate costs on each side (it does more work for
# every note and release tail that sounds), "rest" everything else.
#   bench/callgrind_render.sh [BUILD_DIR]    (needs valgrind; BUILD_DIR: build)
# KEEP=PREFIX keeps the callgrind files as PREFIX.0 and PREFIX.1.
set -e
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The inclusive count of the first line that names $2 in annotation file $1.
count() { grep -m1 -- "$2" "$1" | awk '{ gsub(",", "", $1); print $1 }'; }
for file in 0 1; do
    valgrind --tool=callgrind --callgrind-out-file="$out/$file" \
        --toggle-collect='*RenderWithOurs*' --toggle-collect='*RenderWithAdplug*' \
        "$build/stavit_bench" --benchmark_filter="BM_RenderOnce/$file/" >"$out/log$file" 2>&1 ||
        { cat "$out/log$file"; exit 1; }
    [ -n "$KEEP" ] && cp "$out/$file" "$KEEP.$file"
    callgrind_annotate --inclusive=yes --threshold=100 "$out/$file" >"$out/inclusive$file"
    callgrind_annotate --tree=caller --threshold=100 "$out/$file" >"$out/callers$file"
    ours=$(count "$out/inclusive$file" RenderWithOurs)
    theirs=$(count "$out/inclusive$file" RenderWithAdplug)
    chipOurs=$(count "$out/callers$file" "< .*host::ChipRender")
    chipTheirs=$(count "$out/callers$file" "< .*OPL3_GenerateResampled")
    label=$([ $file = 0 ] && echo "michaeld.cmf, 30 s" || echo "nine voices, 10 s")
    awk -v o="$ours" -v t="$theirs" -v co="$chipOurs" -v ct="$chipTheirs" -v l="$label" 'BEGIN {
        printf "%-19s ours %11.0f  CcmfPlayer %11.0f  ratio %.4f\n", l, o, t, o / t
        printf "%-19s emulator %7.0f  %18.0f  ratio %.4f\n", "", co, ct, co / ct
        printf "%-19s rest %11.0f  %18.0f  ratio %.4f\n", "", o - co, t - ct, (o - co) / (t - ct) }'
done
