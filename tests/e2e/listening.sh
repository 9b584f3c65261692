#!/usr/bin/env bash
# The real program playing into WAV files: L loops a measure of one short A4,
# heard three times two seconds apart until L stops it; Alt+M mutes voice 2,
# whose E5 is then missing from the recording while voice 1's A4 stays.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup listening "${1:-}"

# song_file NAME VOICE1 [VOICE2]: a song of one 4/4 measure at tempo 120 (2 s)
# with a measure text for each voice, instrument 1, velocity 100.
song_file() {
    local name=$1
    shift
    {
        printf '%s\r\n' $# 1 1 4 1 120 120 0
        for _ in "$@"; do printf '100\r\n'; done
        for _ in 1 2 3 4 5 6 7 8 9; do printf ' 1 \r\n'; done
        for _ in $(seq 14); do printf '0\r\n'; done
        for _ in "$@"; do printf ' 16 \r\n'; done
        for text in "$@"; do printf '%-92s\r\n' "$text"; done
    } > "$WORK/$name"
}
# A sixteenth A4 on the first beat, then rests; a sixteenth E5 on the third.
song_file LOOP.SVT ' 494R413R461'
song_file TWO.SVT ' 494R413R461' 'R425 589R437R485'

# The times (s) at which a sound begins in a WAV file (16-bit mono, 48 kHz):
# 10 ms windows whose level is well above that of the 100 ms before (or of
# what there is of it at the start).
onsets() {
    od -An -v -td2 -j 44 "$1" | tr -s ' ' '\n' | grep -v '^$' | awk '
        { s += $1 * $1; if (++n == 480) { level[w++] = sqrt(s / n); s = 0; n = 0 } }
        END {
            last = -100
            # A sound at the very start of the file has only the windows before it.
            for (k = 0; k < w; k++) {
                before = 0
                for (j = (k > 10 ? k - 10 : 0); j < k; j++) if (level[j] > before) before = level[j]
                if (level[k] > 300 && level[k] > 4 * before + 50 && k - last > 20) {
                    printf "%.2f\n", k * 0.01
                    last = k
                }
            }
        }'
}
# louder WAV T HZ1 HZ2: in the 100 ms from T s, the sound is stronger at HZ1
# than at HZ2 (Goertzel magnitudes).
louder() {
    od -An -v -td2 -j 44 "$1" | tr -s ' ' '\n' | grep -v '^$' | awk -v t="$2" -v f1="$3" -v f2="$4" '
        BEGIN { from = int(t * 48000); to = from + 4800; pi = atan2(0, -1)
                c1 = 2 * cos(2 * pi * f1 / 48000); c2 = 2 * cos(2 * pi * f2 / 48000) }
        NR > from && NR <= to { x = $1; a0 = x + c1 * a1 - a2; a2 = a1; a1 = a0; b0 = x + c2 * b1 - b2; b2 = b1; b1 = b0 }
        END { m1 = a1 * a1 + a2 * a2 - c1 * a1 * a2; m2 = b1 * b1 + b2 * b2 - c2 * b1 * b2; exit !(m1 > 4 * m2) }'
}
# near A B TOLERANCE: |A - B| <= TOLERANCE
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

# --- The loop: three passes, then L stops it
wav=$E2E_ROOT/loop.wav
BIN_ARGS=(LOOP.SVT)
start "STAVIT_AUDIO=wav:$wav"
wait_for "Title: LOOP.SVT" "the song was not loaded"
keys l
wait_for "Looping measures 1-1" "L did not loop the cursor's measure"
sleep 5
keys l
wait_for "STAVIT MUSIC UTILITY Ver.1.0" "L did not stop the loop"
sleep 0.5
menu f "EXit"
keys X
ended 0
mapfile -t heard < <(onsets "$wav")
[ "${#heard[@]}" -eq 3 ] || fail "the looped note was heard ${#heard[@]} times, not 3: ${heard[*]}"
for k in 1 2; do
    gap=$(awk -v a="${heard[$k]}" -v b="${heard[$((k - 1))]}" 'BEGIN { printf "%.2f", a - b }')
    near "$gap" 2.0 0.02 || fail "pass $k began $gap s after the one before, not 2.00 s: ${heard[*]}"
    echo "pass $k: $gap s after the one before"
done

# --- Mute: voice 2's E5 heard, then muted and missing
wav=$E2E_ROOT/mute.wav
BIN_ARGS=(TWO.SVT)
start "STAVIT_AUDIO=wav:$wav"
wait_for "Title: TWO.SVT" "the song was not loaded"
keys Space
wait_for "Playing measure 1 of 1" "Space did not play"
wait_for "STAVIT MUSIC UTILITY Ver.1.0" "the music did not end"
# Voice 2: the status bar's voice Up button (row 25, column 52).
keys PgDn Home Tab Tab Tab Tab Tab Right Enter
wait_line 2 "Voice# 2" "the voice Up button did not choose voice 2"
keys M-m
wait_for "Muted voice 2" "Alt+M did not mute voice 2"
wait_line 2 "Voice# 2M" "the information line does not mark voice 2 muted"
keys PgUp Home Space
wait_for "Playing measure 1 of 1" "Space did not play the second time"
wait_for "Muted voice 2" "the music did not end"
sleep 0.5
menu f "EXit"
keys X
ended 0
mapfile -t heard < <(onsets "$wav")
[ "${#heard[@]}" -eq 3 ] || fail "expected A4 and E5, then A4 alone; sounds began at: ${heard[*]}"
gap=$(awk -v a="${heard[1]}" -v b="${heard[0]}" 'BEGIN { printf "%.2f", a - b }')
near "$gap" 1.0 0.02 || fail "voice 2's E5 was not heard a second after the A4: ${heard[*]}"
louder "$wav" "${heard[0]}" 440 659.26 || fail "the first sound of the first play is not the A4"
louder "$wav" "${heard[1]}" 659.26 440 || fail "the second sound of the first play is not the E5"
# The second play (it began after the first ended) sounds its A4 and nothing after.
awk -v a="${heard[2]}" -v b="${heard[0]}" 'BEGIN { exit !(a - b >= 2) }' ||
    fail "the muted play was not heard at all: ${heard[*]}"
louder "$wav" "${heard[2]}" 440 659.26 || fail "the muted play's one sound is not voice 1's A4"
echo "unmuted: A4 at ${heard[0]} s, E5 at ${heard[1]} s; muted: A4 alone at ${heard[2]} s"
echo PASS
