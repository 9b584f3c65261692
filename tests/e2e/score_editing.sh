#!/usr/bin/env bash
# The real program in a real terminal: notes entered with Enter land on the
# staff, Backspace takes one away, clicks on columns 80 and 1 turn the page and
# each page shows its own notes.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup score_editing "${1:-}"
start

wait_line 2 "Page# 1" "main screen did not come up"

# From the start cursor (row 7) down to middle C on row 13: two quarter notes.
keys Down Down Down Down Down Down Enter
wait_line 13 '^      █$' "first note not drawn at column 7"
keys Right Right Right Enter
wait_line 13 '^      █  █$' "second note not drawn at column 10"
wait_line 11 '^╙─────│──│──' "stems not drawn up to the staff line"

keys BSpace
wait_line 13 '^      █$' "Backspace did not delete the note"
wait_line 11 '^╙─────│────' "deleted note's stem left behind"

click 0 10 80
wait_line 2 "Page# 2" "column 80 did not turn the page"
wait_line 14 '^ 4' "page 2 does not start at measure 4"
wait_line 13 '^ *$' "page 2 shows page 1's notes"

# The redraw put the cursor on row 9, column 7: a G4 on page 2.
keys Enter
wait_line 9 '^╟E────█' "note on page 2 not drawn"

click 0 10 1
wait_line 2 "Page# 1" "column 1 did not turn back"
wait_line 13 '^      █$' "page 1 notes not redrawn"
wait_line 9 '^╟E──────' "page 2 note shown on page 1"
echo PASS
