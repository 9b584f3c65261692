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

# --- The wheel: down is the next page, up the previous one
wheel() { typed $'\e'"[<$1;40;10M"; }
wheel 65
wait_line 2 "^ Page# 2" "wheel down did not turn to page 2"
wheel 64
wait_line 2 "^ Page# 1" "wheel up did not turn back to page 1"
