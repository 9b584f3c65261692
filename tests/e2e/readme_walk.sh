#!/usr/bin/env bash
# What the README promises a new user, done in a real terminal: deleting and
# clearing by mouse and by Shift+Delete, a key signature set and removed by
# mouse, menus switched with the arrows and closed on their bottom frame, the
# file list sorted and walked, a cancelled save, the DOS shell left with a
# lower-case "exit", and the messages of a missing card and driver.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup readme_walk "${1:-}"
notes() { screen | grep -o "█" | wc -l; }
away() { point 20 40; }  # the mouse text cursor would hide a note head

start
wait_for "Note Length = 1/4" "main screen did not come up"
away
empty=$(notes)

# --- Mouse: write two notes, right-click one away, clear the rest with both
# buttons; then Shift+Delete clears a measure written by keys
# (The program reads the last press of each button, as a mouse driver
# does, so every click waits for its effect before the next.)
click 0 9 12; away
wait_count "█" $((empty + 1))
click 0 9 16; away
wait_count "█" $((empty + 2))
click 2 9 12; away
wait_count "█" $((empty + 1))
click_both 9 20; away
wait_count "█" "$empty"
keys Enter
wait_count "█" $((empty + 1))
keys S-DC
wait_count "█" "$empty"

# --- Key signature: sharp button, then column 6 on the F row (row 10) marks
# both F rows (3 and 17); a right click on column 6 of that row removes them
sharp_chosen() { screen -e | sed -n 25p | grep -q '40m#'; }
click 0 25 42; away
poll sharp_chosen || fail "the sharp button did not light up"
click 0 10 6; away
wait_line 3 '^╓────#' "no sharp on the upper F row"
wait_line 17 '^╟:───#' "no sharp on the lower F row"
click 2 10 6; away
wait_line 3 '^╓─────' "the upper F sharp stayed"
wait_line 17 '^╟:────' "the lower F sharp stayed"

# --- Menus: a click on a title opens it, Right and Left switch, a click on
# the bottom frame (row 13 of the File menu) closes it
click 0 1 6
wait_for "Load Stavit File" "a click on FILE did not open its menu"
keys Right
wait_for "Tempo" "Right did not switch to the Options menu"
keys Left
wait_for "Load Stavit File" "Left did not switch back to the File menu"
click 0 13 10
wait_gone "Load Stavit File" "a click on the bottom frame did not close the menu"

# --- A cancelled save writes nothing
menu f "Load Stavit File"
keys s
wait_for "Input SongTitle: UNTITLED"
keys C-y
typed "nothing"
keys Escape
wait_gone "SAVE SONG FILE" "Esc did not close the save dialog"
[ -z "$(ls -A "$WORK")" ] || fail "a cancelled save left files: $(ls -A "$WORK")"

# --- The file list: S sorts, Ctrl+End takes the last name, Enter loads it
printf '1\r\n' > "$WORK/ZULU.SVT"  # listed only; never loaded
menu f "Load Stavit File"
keys s
wait_for "Input SongTitle: UNTITLED"
keys C-y
typed "mike"
keys Enter
wait_gone "SAVE SONG FILE"
cp "$WORK/MIKE.SVT" "$WORK/ALPHA.SVT"
cp "$WORK/MIKE.SVT" "$WORK/YANKEE.SVT"
menu f "Load Stavit File"
keys l
wait_for "Directory of *.SVT   4 Files"
keys S
wait_line 3 '^║   ALPHA\.SVT' "S did not sort the list"
wait_line 6 '^║   ZULU\.SVT' "ZULU.SVT is not last after sorting"
keys C-End Up Enter
wait_gone "Directory of"
wait_line 2 "Title: YANKEE\.SVT" "Ctrl+End, Up, Enter did not load YANKEE.SVT"

# --- The DOS shell answers a lower-case exit too
menu f "Load Stavit File"
keys h
wait_for "Type EXIT to Return to Stavit"
typed "exit"
keys Enter
wait_for "Note Length = 1/4" "lower-case exit did not return to the program"

# --- No card: Play says so, any key takes the message away
menu p "Play Voice"
keys P
wait_for "Can Not Find SOUND BLASTER CARD"
keys Space
wait_gone "Can Not Find SOUND BLASTER CARD"
menu f "Load Stavit File"
keys x
ended 0

# --- A card without the music driver: Play Voice says so
start STAVIT_AUDIO=wav:/dev/null STAVIT_FMDRV=off
wait_for "Note Length = 1/4" "main screen did not come up"
menu p "Play Voice"
keys V
wait_for "SBFMDRV driver not installed"
keys Space
wait_gone "SBFMDRV driver not installed"
menu f "Load Stavit File"
keys x
ended 0
echo PASS
