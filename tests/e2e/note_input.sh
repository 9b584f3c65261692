#!/bin/bash
# Note input with the real program in a real terminal (tmux, 80 x 25): a key
# signature of D major set with the mouse, then two measures of a melody typed
# as a user types it (N, lengths by digit, letters, a slip taken back with
# Backspace, a step up), the '*' of unsaved changes, the song saved, and the
# file's measures read back.
# Usage: bash note_input.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup note_input "${1:-}"

# A measure text: 23 slots of four characters, codes at the slots given as
# "slot:code" pairs.
measure() {
    local text
    text=$(printf '%92s' '')
    for pair in "$@"; do
        local slot=${pair%%:*} code=${pair#*:}
        text=${text:0:$((4 * slot - 4))}$code${text:$((4 * slot))}
    done
    printf '%s' "$text"
}

start
wait_for "Octave"
empty=$(screen | grep -o "█" | wc -l)

# D major: # and a click on column 6 at F (row 3), then at C (row 6); each
# click after the quarter second the one before it takes.
for at in "25 42" "3 6" "25 42" "6 6"; do
    click 0 $at
    sleep 0.4
done
point 12 40  # the pointer off the marks it would hide
wait_line 3 '^.....#' "no sharp for F in column 6"
wait_line 6 '^.....#' "no sharp for C in column 6"

keys n
wait_line 1 "Note input: voice 1" "row 1 does not say note input is on"
# Measure 1: D E F# G in quarters (a slip, A, taken back).
keys 5 d e f a
wait_count "█" $((empty + 4))
keys BSpace
wait_count "█" $((empty + 3))
keys g
wait_count "█" $((empty + 4))
wait_line 2 'Title: UNTITLED\.SVT\*' "no '*' after the title of a song not saved"
# Measure 2: a half A, eighths B and C# (typed B, B and two steps up: C
# natural on the way), a quarter D.
keys 6 a 4 b b Up Up 5 d
wait_line 2 "Page# 1"
wait_for "Note input: voice 1"
keys Escape
wait_for "STAVIT MUSIC UTILITY Ver.1.0" "Esc did not end note input"

menu f "Load Stavit File"
keys s
wait_for "SAVE SONG FILE"
keys C-y
typed "tune"
keys Enter
wait_gone "SAVE SONG FILE"
wait_line 2 "Title: TUNE.SVT " "the '*' stayed after the save"

file=$WORK/TUNE.SVT
[ -f "$file" ] || fail "no TUNE.SVT was written: $(ls -a "$WORK")"
mapfile -t lines < <(tr -d '\r' < "$file")
[ "${lines[1]}" = 2 ] || fail "MeasureCount is ${lines[1]}, not 2"
# The fourteen key-signature flags from line 19: C# first, F# seventh.
flags=$(printf '%s' "${lines[@]:18:14}")
[ "$flags" = 10000010000000 ] || fail "key signature flags are $flags"
count=${#lines[@]}
want1=$(measure 2:" 451" 7:" 453" 13:" 455" 18:" 456")
want2=$(measure 2:" 434" 13:" 484" 15:" 574" 18:" 551")
[ "${lines[$((count - 2))]}" = "$want1" ] || fail "measure 1 is \"${lines[$((count - 2))]}\""
[ "${lines[$((count - 1))]}" = "$want2" ] || fail "measure 2 is \"${lines[$((count - 1))]}\""
[ "${lines[$((count - 4))]}" = " 16 " ] && [ "${lines[$((count - 3))]}" = " 16 " ] ||
    fail "the measures' fills are \"${lines[$((count - 4))]}\" and \"${lines[$((count - 3))]}\""

# One more note makes the song unsaved again; loading the file back (the
# changes given up) leaves it saved, the mark gone and the two measures shown.
keys n 5 e
wait_line 2 'Title: TUNE\.SVT\*' "no '*' after a change to the saved song"
keys Escape
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
menu f "Load Stavit File"
keys l
wait_for "Song Buffer NOT SAVED!"
keys y
wait_for "Directory of *.SVT   1 Files"
keys Enter
wait_gone "Directory of"
wait_line 2 "Title: TUNE.SVT " "the '*' stayed after the load"
echo PASS
