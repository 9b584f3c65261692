#!/bin/bash
# The terminal is given back whichever way the program ends: SIGTERM, SIGHUP,
# SIGINT. Also: a terminal too small at start shows a message until it is
# made larger, and without a mouse the hardware cursor shows at the editing
# cursor.
# Usage: bash terminal_restore.sh /path/to/stavit
set -u

BIN=$(realpath "${1:?usage: terminal_restore.sh /path/to/stavit}")
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

export LC_ALL=C.UTF-8 LANG=C.UTF-8
SOCKET="stavit-restore-$$"
WORK=$(mktemp -d)
TMUX_CMD=(tmux -u -L "$SOCKET" -f /dev/null)
trap '"${TMUX_CMD[@]}" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

screen() { "${TMUX_CMD[@]}" capture-pane -p -t "$SESSION"; }
pane() { "${TMUX_CMD[@]}" display-message -p -t "$SESSION" "$1"; }
fail() {
    echo "FAIL ($SESSION): $*"
    echo "----- screen -----"
    screen 2>/dev/null
    echo "------------------"
    exit 1
}
wait_for() {
    for _ in $(seq 1 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed \"$1\""
}

# Starts the program in a session of its own; its pid goes to $WORK/SESSION.pid.
start() {
    SESSION=$1
    local width=$2 height=$3
    shift 3
    "${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x "$width" -y "$height" \
        "cd '$WORK' && echo \$\$ > '$WORK/$SESSION.pid' && exec env TERM=xterm-256color STAVIT_AUDIO=none $* sh -c '\"$BIN\"; echo \"STAVIT-ENDED \$?\"; stty -a > \"$WORK/$SESSION.stty\"; sleep 600'" ||
        fail "tmux could not start"
}

program_pid() {
    for _ in $(seq 1 50); do
        local pid
        pid=$(pgrep -P "$(cat "$WORK/$SESSION.pid" 2>/dev/null)" -x stavit 2>/dev/null | head -1)
        [ -n "$pid" ] && { echo "$pid"; return; }
        sleep 0.1
    done
}

check_restored() {
    wait_for "STAVIT-ENDED"
    for _ in $(seq 1 50); do [ -s "$WORK/$SESSION.stty" ] && break; sleep 0.1; done
    grep -qw icanon "$WORK/$SESSION.stty" && grep -qw echo "$WORK/$SESSION.stty" ||
        fail "terminal modes not restored: $(cat "$WORK/$SESSION.stty" 2>/dev/null)"
    [ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
    [ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is still on"
    [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
}

# The program sits in the middle of a menu when the signal comes.
for signal in TERM HUP INT; do
    start "sig$signal" 80 25
    wait_for "STAVIT MUSIC UTILITY Ver.1.0"
    "${TMUX_CMD[@]}" send-keys -t "$SESSION" f Enter
    wait_for "Load Stavit File"
    pid=$(program_pid)
    [ -n "$pid" ] || fail "no stavit process found"
    kill -s "$signal" "$pid"
    check_restored
done

# Too small at start: a message, then the screen once there is room.
start small 70 20
wait_for "at least 80 x 25"
screen | grep -qF "STAVIT MUSIC" && fail "the grid was drawn into a terminal too small for it"
"${TMUX_CMD[@]}" resize-window -t small -x 80 -y 25
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_for "Octave"

# No mouse: the hardware cursor is shown at row 7, column 7.
start nomouse 80 25 STAVIT_MOUSE=off
wait_for "Octave"
for _ in $(seq 1 50); do [ "$(pane '#{cursor_flag}')" = 1 ] && break; sleep 0.1; done
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the hardware cursor is hidden without a mouse"
[ "$(pane '#{cursor_y},#{cursor_x}')" = "6,6" ] ||
    fail "the cursor is at $(pane '#{cursor_y},#{cursor_x}') (0-based), not at row 7, column 7"
[ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "mouse reporting is on with STAVIT_MOUSE=off"
"${TMUX_CMD[@]}" send-keys -t nomouse Down Right
for _ in $(seq 1 50); do [ "$(pane '#{cursor_y},#{cursor_x}')" = "7,7" ] && break; sleep 0.1; done
[ "$(pane '#{cursor_y},#{cursor_x}')" = "7,7" ] ||
    fail "after Down and Right the cursor is at $(pane '#{cursor_y},#{cursor_x}'), expected 7,7 (row 8, column 8)"

echo "PASS"
exit 0
