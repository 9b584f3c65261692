#!/usr/bin/env bash
# The real program in a real terminal: four quarter notes are written,
# converted and saved as a CMF file (checked byte by byte), the file is loaded
# again in a fresh run and played into a WAV file, which must hold sound.
set -u
STAVIT=${1:?usage: cmf_convert_play.sh /path/to/stavit}
SESSION=stavit_cmf_$$
WORK=$(mktemp -d)
trap 'tmux kill-session -t "$SESSION" 2>/dev/null; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*"; tmux capture-pane -p -t "$SESSION" 2>/dev/null; exit 1; }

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

start() {
    tmux kill-session -t "$SESSION" 2>/dev/null
    tmux new-session -d -s "$SESSION" -x 80 -y 25 \
        "env STAVIT_AUDIO=$1 TERM=xterm-256color '$STAVIT'; echo STAVIT-ENDED; sleep 30"
    wait_for "Note Length = 1/4" || fail "main screen did not come up"
}

# Opens a menu (its bar letter marks the title, Enter opens it) and waits
# for its window.
menu() {
    tmux send-keys -t "$SESSION" "$1"
    sleep 0.2
    tmux send-keys -t "$SESSION" Enter
    wait_for "$2" || fail "menu $1 did not open"
}

cd "$WORK" || exit 1
start none

# Four quarter notes on the cursor's row, five columns apart.
for _ in 1 2 3 4; do
    tmux send-keys -t "$SESSION" Enter
    sleep 0.4
    tmux send-keys -t "$SESSION" Right Right Right Right Right
done
sleep 0.4

menu f "ConVert File"
tmux send-keys -t "$SESSION" V
wait_gone "ConVert File" || fail "convert did not run"
menu f "SAve CMF File"
tmux send-keys -t "$SESSION" A
wait_for "SAVE CMF FILE" || fail "CMF save dialog did not open"
tmux send-keys -t "$SESSION" Enter
wait_gone "SAVE CMF FILE" || fail "CMF save dialog did not close"

for _ in $(seq 50); do [ -s UNTITLED.CMF ] && break; sleep 0.1; done
[ "$(stat -c %s UNTITLED.CMF 2>/dev/null)" = 114 ] || fail "UNTITLED.CMF is not 114 bytes"
head -c 6 UNTITLED.CMF | od -An -tx1 | grep -q "43 54 4d 46 01 01" || fail "CMF header"
tail -c 2 UNTITLED.CMF | od -An -tx1 | grep -q "ff 2f" || fail "no end of track"
# Four note-ons at velocity 100 (64h), each ended 48 ticks (30h) later.
[ "$(od -An -v -tx1 -j 79 UNTITLED.CMF | tr -d ' \n' | grep -o '64309' | wc -l)" = 4 ] ||
    fail "music block is not four quarter notes"
menu f "EXit"
tmux send-keys -t "$SESSION" X
wait_for "Continue (Y/N)" && tmux send-keys -t "$SESSION" y
wait_for "STAVIT-ENDED" || fail "program did not end"

# A fresh run loads the file and plays it into a WAV file.
start "wav:$WORK/out.wav"
menu f "LOad CMF FILE"
tmux send-keys -t "$SESSION" O
wait_for "Directory of" || fail "CMF picker did not open"
wait_for "UNTITLED.CMF" || fail "CMF file not listed"
tmux send-keys -t "$SESSION" Enter
wait_gone "Directory of" || fail "CMF picker did not close"
menu p "Play Voice"
tmux send-keys -t "$SESSION" P
sleep 3
menu f "EXit"
tmux send-keys -t "$SESSION" X
wait_for "STAVIT-ENDED" || fail "program did not end"

[ -s out.wav ] || fail "no WAV written"
# The loudest 16-bit sample after the 44-byte header must be well above silence.
PEAK=$(od -An -v -td2 -j 44 out.wav | tr -s ' ' '\n' | grep -v '^$' |
       awk '{v = $1 < 0 ? -$1 : $1; if (v > m) m = v} END {print m + 0}')
[ "$PEAK" -gt 1000 ] || fail "the played song is silent (peak $PEAK)"
echo PASS
