#!/bin/bash
# The real program in a real terminal (tmux, 80 x 25, xterm-256color): the
# main screen as a user sees it, notes written by key and by mouse, a menu,
# a resize, the DOS shell, and the way out through File > Exit.
# Usage: bash main_screen.sh /path/to/stavit
set -u

BIN=$(realpath "${1:?usage: main_screen.sh /path/to/stavit}")
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

export LC_ALL=C.UTF-8 LANG=C.UTF-8
SOCKET="stavit-e2e-$$"
WORK=$(mktemp -d)
TMUX_CMD=(tmux -u -L "$SOCKET" -f /dev/null)
trap '"${TMUX_CMD[@]}" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

screen() { "${TMUX_CMD[@]}" capture-pane -p -t e2e "$@"; }
fail() {
    echo "FAIL: $*"
    echo "----- screen -----"
    screen 2>/dev/null
    echo "------------------"
    exit 1
}
keys() { "${TMUX_CMD[@]}" send-keys -t e2e "$@"; }
typed() { "${TMUX_CMD[@]}" send-keys -t e2e -l "$1"; }
# An SGR mouse report: press and release of button (0 left, 2 right) at row, column.
click() { typed $'\e'"[<$1;$3;$2M"; typed $'\e'"[<$1;$3;$2m"; }
point() { typed $'\e'"[<35;$2;$1M"; }  # the pointer moves to row, column

# Waits (up to 10 s) until the screen shows the text.
wait_for() {
    for _ in $(seq 1 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the screen never showed \"$1\""
}
wait_gone() {
    for _ in $(seq 1 100); do
        screen | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "\"$1\" stayed on the screen"
}
# Waits until the count of a glyph on the screen is the given number.
wait_count() {
    local n
    for _ in $(seq 1 100); do
        n=$(screen | grep -o -- "$1" | wc -l)
        [ "$n" -eq "$2" ] && return 0
        sleep 0.1
    done
    fail "expected $2 of \"$1\" on the screen, found $n"
}
row() { screen | sed -n "${1}p"; }
column_text() {  # characters of one column over a range of rows
    local out="" r line
    for r in $(seq "$2" "$3"); do line=$(row "$r"); out+=${line:$(($1 - 1)):1}; done
    printf '%s' "$out"
}
pane() { "${TMUX_CMD[@]}" display-message -p -t e2e "$1"; }

"${TMUX_CMD[@]}" new-session -d -s e2e -x 80 -y 25 \
    "cd '$WORK' && env TERM=xterm-256color STAVIT_AUDIO=none SHELL=/bin/sh HOME='$WORK' '$BIN';
     echo \"STAVIT-ENDED \$?\"; stty -a > '$WORK/stty'; sleep 600" ||
    fail "tmux could not start"

# --- The main screen
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_for "Octave"
bar=$(row 1)
for word in FILE OPTIONS PLAY HELP; do
    [[ "$bar" == *"$word"* ]] || fail "menu bar lacks $word"
done
[ "${bar:4:4}" = "FILE" ] || fail "FILE is not at columns 5-8"
status=$(row 24; row 25)
for word in "Note Length = 1/4" Tie Rest Key Voice Sig 4/4 Octave Up Dwn Off; do
    [[ "$status" == *"$word"* ]] || fail "status bar lacks \"$word\""
done
[ "$(column_text 2 4 9)" = "TREBLE" ] || fail "TREBLE is not down column 2 (got $(column_text 2 4 9))"
for glyph in "╓" "─" "┬" "║" "╟" "┼" "┤" "╙"; do
    screen | grep -qF "$glyph" || fail "the staff lacks the box-drawing glyph $glyph"
done
# Colours as the terminal shows them: blue bars, yellow title, black on
# light grey staff, the highlighted "Off" bright white on black.
coloured=$(screen -e)
echo "$(sed -n 1p <<<"$coloured")" | grep -q $'\e\\[44m' || fail "the menu bar is not blue"
echo "$(sed -n 1p <<<"$coloured")" | grep -q $'\e\\[93mSTAVIT' || fail "the title is not yellow"
echo "$(sed -n 2p <<<"$coloured")" | grep -q $'\e\\[30m\e\\[47m' || fail "the staff area is not black on light grey"
echo "$(sed -n 25p <<<"$coloured")" | grep -q $'\e\\[40mOff' || fail "Off is not highlighted"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the program does not use the alternate screen"

# --- Notes by key and by mouse
before=$(screen | grep -o "█" | wc -l)
keys Enter
wait_count "█" $((before + 1))
click 0 9 40
# The mouse text cursor (a blank, bright white on blue) covers the new note
# until the pointer moves on.
for _ in $(seq 1 100); do
    screen -e | sed -n 9p | grep -q $'\e\\[97m\e\\[44m ' && break
    sleep 0.1
done
screen -e | sed -n 9p | grep -q $'\e\\[97m\e\\[44m ' || fail "no mouse text cursor at the pointer"
point 2 80
wait_count "█" $((before + 2))

# --- A menu opened and left; Ctrl+C before it is an ordinary key, so the
# program (and the song) stay
keys C-c
keys f
keys Enter
wait_for "Load Stavit File"
keys Escape
wait_gone "Load Stavit File"
wait_count "█" $((before + 2))

# --- Too small a terminal, and back
"${TMUX_CMD[@]}" resize-window -t e2e -x 60 -y 20
wait_for "at least 80 x 25"
"${TMUX_CMD[@]}" resize-window -t e2e -x 80 -y 25
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_count "█" $((before + 2))

# --- The DOS shell and back, the screen exactly as it was
shown=$(screen)
keys f
keys Enter
wait_for "Load Stavit File"
keys h
wait_for "Type EXIT to Return to Stavit"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the shell runs on the program's screen"
typed "echo shell-was-here"
keys Enter
wait_for "shell-was-here"
typed "EXIT"
keys Enter
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_count "█" $((before + 2))
[ "$(screen)" = "$shown" ] || fail "the screen did not come back as it was"

# --- Clearing measures: Ctrl+Delete at measure 1, Ctrl+Backspace (C-h) at
# measure 2, which the cursor reaches by Tab
keys C-DC
wait_count "█" $((before + 1))
keys Tab Tab Tab C-h
wait_count "█" "$before"

# --- Out through File > Exit, answering Y for the unsaved song
keys f
keys Enter
wait_for "Load Stavit File"
keys x
wait_for "NOT SAVED"
keys Y
wait_for "STAVIT-ENDED"
screen | grep -qF "STAVIT-ENDED 0" || fail "the program did not end with status 0"
for _ in $(seq 1 50); do [ -s "$WORK/stty" ] && break; sleep 0.1; done
grep -qw icanon "$WORK/stty" && grep -qw echo "$WORK/stty" && grep -qw icrnl "$WORK/stty" ||
    fail "the terminal modes were not restored: $(cat "$WORK/stty")"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(pane '#{mouse_any_flag}')" = 0 ] && [ "$(pane '#{mouse_sgr_flag}')" = 0 ] ||
    fail "mouse reporting is still on"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
echo "PASS"
exit 0
