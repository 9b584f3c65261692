#!/usr/bin/env bash
# The real program in a real terminal: the main screen comes up, a help page
# opens from the Help menu and closes with any key, the status bar answers
# Enter and clicks, the menu bar and the menus answer keys and clicks, and
# File > Exit ends the program.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup shell_menus "${1:-}"
start

wait_for "STAVIT MUSIC UTILITY Ver.1.0" "main screen did not come up"
wait_for "Note Length = 1/4" "status bar missing"

keys h Enter f
wait_for "STAVIT FILEHELP SCREEN" "file help page did not open"
wait_for "Press Any Key To Exit" "help footer missing"
keys Space
wait_gone "STAVIT FILEHELP SCREEN" "help page did not close"
wait_for "Note Length = 1/4" "main screen not restored after help"

# Down to row 25 from the editing cursor, onto the note length Up button.
keys PageDown Home Right Right Right Right Enter
wait_for "Note Length = 1/2" "note length Up did not answer Enter"

# The menu-bar ring: F, Right, Right, Enter opens Play; Right in a menu
# switches to the next one; Esc closes it and puts the screen back.
keys f Right Right Enter
wait_for "Play Voice" "F Right Right Enter did not open the Play menu"
keys Right
wait_for "Options Help" "Right in the Play menu did not switch to Help"
shows_not "Play Voice" || fail "the Play menu stayed on the screen"
keys Escape
wait_gone "Options Help" "Esc did not close the Help menu"
wait_line 3 "^╓" "the staff did not come back after the menu"

# The mouse: a click on OPTIONS opens its menu, a click anywhere on row 7
# chooses Sound ON/OFF, which has no card to use here.
click 0 1 16
wait_for "Sound ON/OFF" "a click on OPTIONS did not open the menu"
click 0 7 60
wait_for "Can Not Find SOUND BLASTER CARD" "a click on row 7 did not choose Sound ON/OFF"
keys Space
wait_gone "Can Not Find SOUND BLASTER CARD"
wait_gone "Sound ON/OFF" "the Options menu stayed on the screen"

# A click on Tie On: On lights up, Off goes back to the bar's colours.
click 0 25 22
point 2 80
tie_on_lit() { screen -e | sed -n 25p | grep -q $'\e\\[40mOn\e\\[44m   Off'; }
poll tie_on_lit || fail "Tie On is not highlighted after a click: $(screen -e | sed -n 25p | cat -v)"

keys f Enter x
ended
echo PASS
