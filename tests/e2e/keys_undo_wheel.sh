#!/bin/bash
# Editing at a terminal with the mouse on: the keyboard cursor shows while
# the keys are used and hides when the mouse moves; Shift+Delete clears a
# measure, Ctrl+Z brings its notes back and Ctrl+Y clears it again; the wheel
# turns pages.
# Usage: bash keys_undo_wheel.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup keys_undo_wheel "${1:-}"

start
wait_for "Octave"
[ "$(pane '#{mouse_any_flag}')" = 1 ] || fail "mouse reporting is off"

# --- The keyboard cursor
cursor_is() { [ "$(pane '#{cursor_flag} #{cursor_y},#{cursor_x}')" = "$1" ]; }
keys Down
poll cursor_is "1 7,6" ||
    fail "after Down the cursor is \"$(pane '#{cursor_flag} #{cursor_y},#{cursor_x}')\", not shown at row 8, column 7"
point 20 40
poll cursor_is "0 7,6" || fail "the cursor still shows after the mouse moved"
keys Up
poll cursor_is "1 6,6" || fail "the cursor did not show again with the keys"
# A click straight after the keys that opens a menu: no cursor over the menu
click 0 1 5
wait_for "Load Stavit File"
[ "$(pane '#{cursor_flag}')" = 0 ] || fail "the keyboard cursor shows over the menu"
keys Escape
wait_gone "Load Stavit File"

# --- The wheel: down is the next page, up the previous one
wheel() { typed $'\e'"[<$1;40;10M"; }
wheel 65
wait_line 2 "^ Page# 2" "wheel down did not turn to page 2"
wheel 64
wait_line 2 "^ Page# 1" "wheel up did not turn back to page 1"

# --- Undo and redo: four notes, Shift+Delete clears them, Ctrl+Z brings them
# back, Ctrl+Y clears them again
keys Home
empty=$(screen | grep -o "█" | wc -l)
write_four_quarters
keys S-DC
wait_count "█" "$empty"
keys C-z
wait_count "█" $((empty + 4))
keys C-y
wait_count "█" "$empty"

# --- A tempo change is a change of the song: File > Exit asks first
start_session tempo 80 25
wait_for "Octave"
menu o "Tempo"
keys T
wait_for "Tempo = 120"
keys Up Enter
wait_gone "Tempo = 130"
menu f "EXit"
keys X
wait_for "NOT SAVED" "Exit did not ask about the changed tempo"
keys N
wait_gone "NOT SAVED"
keys C-z
menu f "EXit"
keys X
ended 0
check_terminal_restored
echo "PASS"
exit 0
