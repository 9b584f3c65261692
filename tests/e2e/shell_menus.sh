#!/usr/bin/env bash
# The real program in a real terminal: the main screen comes up, a help page
# opens from the Help menu and closes with any key, the status bar answers
# Enter, and File > Exit ends the program.
set -u
STAVIT=${1:?usage: shell_menus.sh /path/to/stavit}
SESSION=stavit_shell_$$
WORK=$(mktemp -d)
trap 'tmux kill-session -t "$SESSION" 2>/dev/null; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*"; tmux capture-pane -p -t "$SESSION" 2>/dev/null; exit 1; }

# Waits (up to 10 s) until the screen shows the text.
wait_for() {
    for _ in $(seq 100); do
        tmux capture-pane -p -t "$SESSION" 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

wait_gone() {
    for _ in $(seq 100); do
        tmux capture-pane -p -t "$SESSION" 2>/dev/null | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    return 1
}

cd "$WORK" || exit 1
tmux new-session -d -s "$SESSION" -x 80 -y 25 \
    "env STAVIT_AUDIO=none TERM=xterm-256color '$STAVIT'; echo STAVIT-ENDED; sleep 30"
tmux set-option -t "$SESSION" remain-on-exit on >/dev/null

wait_for "STAVIT MUSIC UTILITY Ver.1.0" || fail "main screen did not come up"
wait_for "Note Length = 1/4" || fail "status bar missing"

tmux send-keys -t "$SESSION" h Enter f
wait_for "STAVIT FILEHELP SCREEN" || fail "file help page did not open"
wait_for "Press Any Key To Exit" || fail "help footer missing"
tmux send-keys -t "$SESSION" Space
wait_gone "STAVIT FILEHELP SCREEN" || fail "help page did not close"
wait_for "Note Length = 1/4" || fail "main screen not restored after help"

# Down to row 25 from the editing cursor, onto the note length Up button.
tmux send-keys -t "$SESSION" PageDown Home Right Right Right Right Enter
wait_for "Note Length = 1/2" || fail "note length Up did not answer Enter"

tmux send-keys -t "$SESSION" f Enter x
wait_for "STAVIT-ENDED" || fail "File > Exit did not end the program"
echo PASS
