#!/usr/bin/env bash
# Quiet after the music, on the real program: a CMF file of one note whose
# release never ends is played into a WAV file; within 5 s of its end the
# card's audio thread has stopped and the program uses no processor, and the
# WAV file holds the release until 3 s after the end, then silence.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup quiet_after_music "${1:-}"

# A4 for a quarter of a second (24 ticks at 96 a second) on an organ whose
# release rate is 0, then the end of track.
{
    printf 'CTMF\x01\x01\x28\x00\x48\x00\x30\x00\x60\x00\x00\x00\x00\x00\x00\x00'
    printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x78\x00'
    printf '\x21\x21\x3f\x00\xf0\xf0\x0f\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x90\x45\x64\x18\x80\x45\x40\x00\xff\x2f'
} >"$WORK/ENDLESS.CMF"
[ "$(stat -c %s "$WORK/ENDLESS.CMF")" = 83 ] || fail "the CMF file is not 83 bytes"

wav=$E2E_ROOT/out.wav
BIN_ARGS=(ENDLESS.CMF)
start "STAVIT_AUDIO=wav:$wav"
wait_for "Note Length = 1/4" "main screen did not come up"
pid=$(program_pid)
[ -n "$pid" ] || fail "no stavit process found"

threads() { ls "/proc/$pid/task" 2>/dev/null | wc -l; }
resting() { [ "$(threads)" = 1 ]; }
playing() { [ "$(threads)" -gt 1 ]; }
# Clock ticks of processor time the program has used, user and system.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# The output opened at start-up is let go once nothing has sounded for a while.
poll resting || fail "the audio thread still runs before Play ($(threads) threads)"

menu p "Play Voice"
keys P
poll playing || fail "Play started no audio thread"
played=$(date +%s.%N)
# The music lasts 0.25 s; its release is ended 3 s later and the card rests
# a second after that.
for _ in $(seq 1 70); do
    resting && break
    sleep 0.1
done
resting || fail "the audio thread still runs 7 s after Play"
rested=$(awk -v a="$played" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
awk -v t="$rested" 'BEGIN { exit !(t < 5.25) }' || fail "the audio thread stopped only $rested s after Play"

# Idle: no processor time at all over 10 s (below 0.1 %: less than a tick).
before=$(ticks)
sleep 10
after=$(ticks)
[ $((after - before)) -le 1 ] || fail "the idle program used $((after - before)) ticks in 10 s"

menu f "EXit"
keys X
ended 0

# The first sound in the file is the note; from there the release sounds
# until 3 s after the end of the music (at 0.25 s), and then nothing does.
# peak FROM SECONDS: the loudest sample of that stretch of the file, from its
# first sound.
first=$(od -An -v -td2 -j 44 "$wav" | tr -s ' ' '\n' | grep -v '^$' | awk '$1 != 0 { print NR - 1; exit }')
[ -n "$first" ] || fail "the WAV file is silent"
peak() {
    od -An -v -td2 -j $((44 + 2 * (first + $1 * 48000 / 100))) -N $((2 * $2 * 48000 / 100)) "$wav" |
        tr -s ' ' '\n' | grep -v '^$' | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}
[ "$(peak 275 10)" -gt 1000 ] || fail "the release did not sound until near 3 s after the end (peak $(peak 275 10))"
[ "$(peak 360 200)" = 0 ] || fail "the release sounded on after 3 s (peak $(peak 360 200))"
echo PASS
