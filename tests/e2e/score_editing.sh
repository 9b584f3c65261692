#!/usr/bin/env bash
# The real program in a real terminal: notes entered with Enter land on the
# staff, Backspace takes one away, clicks on columns 80 and 1 turn the page and
# each page shows its own notes.
set -u
STAVIT=$(realpath "${1:?usage: score_editing.sh /path/to/stavit}")
SESSION=stavit_score_$$
WORK=$(mktemp -d)
trap 'tmux kill-session -t "$SESSION" 2>/dev/null; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*"; tmux capture-pane -p -t "$SESSION" 2>/dev/null; exit 1; }

# Waits (up to 10 s) until screen line $1 matches the extended regex $2.
wait_line() {
    for _ in $(seq 100); do
        tmux capture-pane -p -t "$SESSION" 2>/dev/null | sed -n "$1p" | grep -qE -- "$2" && return 0
        sleep 0.1
    done
    return 1
}

# A left click on a cell, as an xterm SGR mouse report (columns and rows from 1).
click() {
    tmux send-keys -t "$SESSION" -l $'\e[<0;'"$2;$1M"
    sleep 0.1
    tmux send-keys -t "$SESSION" -l $'\e[<0;'"$2;$1m"
}

cd "$WORK" || exit 1
tmux new-session -d -s "$SESSION" -x 80 -y 25 \
    "env STAVIT_AUDIO=none TERM=xterm-256color '$STAVIT'; echo STAVIT-ENDED; sleep 30"
tmux set-option -t "$SESSION" remain-on-exit on >/dev/null

wait_line 2 "Page# 1" || fail "main screen did not come up"

# From the start cursor (row 7) down to middle C on row 13: two quarter notes.
tmux send-keys -t "$SESSION" Down Down Down Down Down Down Enter
wait_line 13 '^      █$' || fail "first note not drawn at column 7"
tmux send-keys -t "$SESSION" Right Right Right Enter
wait_line 13 '^      █  █$' || fail "second note not drawn at column 10"
wait_line 11 '^╙─────│──│──' || fail "stems not drawn up to the staff line"

tmux send-keys -t "$SESSION" BSpace
wait_line 13 '^      █$' || fail "Backspace did not delete the note"
wait_line 11 '^╙─────│────' || fail "deleted note's stem left behind"

click 10 80
wait_line 2 "Page# 2" || fail "column 80 did not turn the page"
wait_line 14 '^ 4' || fail "page 2 does not start at measure 4"
wait_line 13 '^ *$' || fail "page 2 shows page 1's notes"

# The redraw put the cursor on row 9, column 7: a G4 on page 2.
tmux send-keys -t "$SESSION" Enter
wait_line 9 '^╟E────█' || fail "note on page 2 not drawn"

click 10 1
wait_line 2 "Page# 1" || fail "column 1 did not turn back"
wait_line 13 '^      █$' || fail "page 1 notes not redrawn"
wait_line 9 '^╟E──────' || fail "page 2 note shown on page 1"
echo PASS
