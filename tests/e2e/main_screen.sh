#!/bin/bash
# The real program in a real terminal (tmux, 80 x 25, xterm-256color): the
# main screen as a user sees it, notes written by key and by mouse, a menu,
# a resize, the DOS shell, and the way out through File > Exit.
# Usage: bash main_screen.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup main_screen "${1:-}"
start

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
text_cursor_on_row_9() { screen -e | sed -n 9p | grep -q $'\e\\[97m\e\\[44m '; }
poll text_cursor_on_row_9 || fail "no mouse text cursor at the pointer"
point 2 80
wait_count "█" $((before + 2))

# --- A menu opened and left; Ctrl+C before it is an ordinary key, so the
# program (and the song) stay
keys C-c
menu f "Load Stavit File"
keys Escape
wait_gone "Load Stavit File"
wait_count "█" $((before + 2))

# --- Too small a terminal, and back
resize 60 20
wait_for "at least 80 x 25"
resize 80 25
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_count "█" $((before + 2))

# --- The DOS shell and back, the screen exactly as it was
shown=$(screen)
menu f "Load Stavit File"
keys h
wait_for "Type EXIT to Return to Stavit"
# The shell has a clear screen of its own (the alternate one, so that what it
# prints never lands on the screen from before the program).
shows "STAVIT MUSIC UTILITY" && fail "the shell runs over the program's screen"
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

# --- Out through File > Exit, answering Y for the unsaved song (a note
# again: emptied, the song was the empty one it started as)
keys Enter
wait_count "█" $((before + 1))
menu f "Load Stavit File"
keys x
wait_for "NOT SAVED"
keys Y
ended 0
check_terminal_restored
echo "PASS"
exit 0
