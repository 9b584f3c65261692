#!/bin/bash
# The terminal is given back whichever way the program ends: SIGTERM, SIGHUP,
# SIGINT. Also: a terminal too small at start shows a message until it is
# made larger, and without a mouse the hardware cursor shows at the editing
# cursor. A terminal it cannot use is refused with a message.
# Usage: bash terminal_restore.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup terminal_restore "${1:-}"

# The program sits in the middle of a menu when the signal comes.
for signal in TERM HUP INT; do
    start_session "sig$signal" 80 25
    wait_for "STAVIT MUSIC UTILITY Ver.1.0"
    menu f "Load Stavit File"
    pid=$(program_pid)
    [ -n "$pid" ] || fail "no stavit process found"
    kill -s "$signal" "$pid"
    ended
    check_terminal_restored
done

# Too small at start: a message, then the screen once there is room.
start_session small 70 20
wait_for "at least 80 x 25"
shows "STAVIT MUSIC" && fail "the grid was drawn into a terminal too small for it"
resize 80 25
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_for "Octave"

# No mouse: the hardware cursor is shown at row 7, column 7.
start_session nomouse 80 25 STAVIT_MOUSE=off
wait_for "Octave"
cursor_shown() { [ "$(pane '#{cursor_flag}')" = 1 ]; }
cursor_at() { [ "$(pane '#{cursor_y},#{cursor_x}')" = "$1" ]; }
poll cursor_shown || fail "the hardware cursor is hidden without a mouse"
poll cursor_at 6,6 ||
    fail "the cursor is at $(pane '#{cursor_y},#{cursor_x}') (0-based), not at row 7, column 7"
[ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is on with STAVIT_MOUSE=off"
keys Down Right
poll cursor_at 7,7 ||
    fail "after Down and Right the cursor is at $(pane '#{cursor_y},#{cursor_x}'), expected 7,7 (row 8, column 8)"

# Terminal types it cannot draw on: a clear message, status 1, no crash.
for case in "nosuchterm:cannot use the terminal type" "dumb:cannot show a full screen"; do
    start_session "term${case%%:*}" 80 25 "TERM=${case%%:*}"
    wait_for "${case#*:}"
    ended 1
done

# No terminal at all.
message=$(echo | "$BIN" 2>&1 >/dev/null)
[ $? -eq 1 ] && [[ "$message" == *"needs a terminal"* ]] ||
    fail "without a terminal: \"$message\""

echo "PASS"
exit 0
