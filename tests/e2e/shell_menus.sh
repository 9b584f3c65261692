#!/usr/bin/env bash
# The real program in a real terminal: the main screen comes up, a help page
# opens from the Help menu and closes with any key, the status bar answers
# Enter, and File > Exit ends the program.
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

keys f Enter x
ended
echo PASS
