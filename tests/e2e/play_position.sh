#!/usr/bin/env bash
# The real program playing into a WAV file: Space plays the song from the
# measure under the cursor, row 1 names the measure being heard, the page
# turns with the music and its measure is marked; F1 lists the keys.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup play_position "${1:-}"

# A song file of one voice and seven measures, each a whole note (C4, D4, ...):
# at tempo 120 a measure lasts 2 s.
song=$WORK/SEVEN.SVT
{
    printf '%s\r\n' 1 7 3 4 1 120 120 0 100
    for _ in 1 2 3 4 5 6 7 8 9; do printf ' 1 \r\n'; done
    for _ in $(seq 14); do printf '0\r\n'; done
    for _ in $(seq 7); do printf ' 16 \r\n'; done
    for index in 01 03 05 06 08 10 12; do printf ' 4%s%88s\r\n' "$index" ""; done
} > "$song"

BIN_ARGS=(SEVEN.SVT)
start "STAVIT_AUDIO=wav:$E2E_ROOT/out.wav"
wait_for "Note Length = 1/4" "main screen did not come up"
wait_for "Title: SEVEN.SVT" "the song was not loaded"

keys F1
wait_for "STAVIT KEYS HELP SCREEN" "F1 did not show the keys"
shows "play from here/stop" || fail "the keys page does not list Space"
shows "stavit --help" || fail "the keys page does not give the command line"
keys Down
wait_for "insert/del measures" "a key did not show the keys page's next page"
shows "loop measures/stop" || fail "the keys page's next page does not list L"
keys Down
wait_gone "STAVIT KEYS HELP SCREEN" "a key did not close the keys page"

keys Space
wait_for "Playing measure 1 of 7" "Space did not play from measure 1"
# Measure 4 starts 6 s in, on page 2.
wait_for "Playing measure 4 of 7" "row 1 never reached measure 4"
wait_line 2 "Page# 2" "the page did not follow the music to page 2"
# Its staff lines are marked: light blue on the top line.
row3_marked() { screen -e | sed -n 3p | grep -q $'\e\\[94m'; }
poll row3_marked || fail "measure 4 is not marked on the staff"
# Play > Pause holds the position; Play > Resume goes on.
menu p "Play Voice"
keys a
wait_for "Paused at measure" "Pause did not show where the music stopped"
menu p "Play Voice"
keys r
wait_for "Playing measure" "Resume did not show the position again"
keys Space
wait_for "STAVIT MUSIC UTILITY Ver.1.0" "Space did not stop the music"
shows_not "Playing measure" || fail "the play position stayed after the stop"

menu f "EXit"
keys X
ended 0
echo PASS
