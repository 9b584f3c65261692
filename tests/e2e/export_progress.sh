#!/usr/bin/env bash
# A WAV export on a terminal shows how far it has come once it takes longer
# than a second, and warns when the music has not ended at the limit.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup export_progress "${1:-}"

# One held note of a sustained sine that ends only after some 48 days.
{
    printf 'CTMF\x01\x01\x28\x00\x48\x00\x30\x00\x60\x00'; printf '\x00%.0s' $(seq 6)
    printf '\x01'; printf '\x00%.0s' $(seq 15)
    printf '\x01\x00\x78\x00'
    printf '\x21\x21\x3f\x00\xf0\xf0\x0f\x07\x00\x00\x00'; printf '\x00%.0s' $(seq 21)
    printf '\x00\xc0\x00\x00\x90\x45\x7f\xff\xff\xff\x7f\x80\x45\x00\x00\xff\x2f'
} > "$WORK/held.cmf"
[ "$(stat -c %s "$WORK/held.cmf")" = 89 ] || fail "the test file is not 89 bytes"

BIN_ARGS=(--max-seconds=200 -o held.wav held.cmf)
start
for _ in $(seq 1 12); do poll shows "STAVIT-ENDED" && break; done
ended 0
shows "stavit: held.wav 100%" || fail "no progress was shown"
shows "warning: the music had not ended after 200 seconds" || fail "no warning at the limit"
[ "$(stat -c %s "$WORK/held.wav")" = $((44 + 2 * 200 * 48000)) ] || fail "the WAV file is not 200 s long"
echo PASS
