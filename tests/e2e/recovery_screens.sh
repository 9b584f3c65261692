#!/usr/bin/env bash
# The recovery copy is kept from every screen where the song changes, not
# only the main screen: kill -9 in the instrument editor right after a
# change, or while an import's report waits for a key, and the next start
# offers the song back with the change.
# Usage: bash recovery_screens.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup recovery_screens "${1:-}"
question="Unsaved Song Found! Recover (Y/N)"
copies() { ls "$STATE" 2>/dev/null | grep -c '^recovery-.*\.svt$'; }
copies_are() { [ "$(copies)" -eq "$1" ]; }

# --- The instrument editor: a saved song, one change, kill -9 at once
start
wait_for "Note Length = 1/4"
empty=$(screen | grep -o '█' | wc -l)
keys F2
wait_for "Instrument Editor" "F2 did not open the instrument editor"
wait_line 8 "Output level \(TL\) +14  -10.5 dB +0  0 dB" "slot 1's levels are not shown"
copies_are 0 || fail "a saved song has a recovery copy"
keys Down Down Down Down Right 3 0
wait_line 8 "Output level \(TL\) +14  -10.5 dB +30\* -22.5 dB" "the carrier's level did not become 30"
poll copies_are 1 || fail "no recovery copy while the editor is open: $(ls -a "$STATE" 2>&1)"
kill -KILL "$(program_pid)"
ended 137

start
wait_for "$question" "the next start offered nothing"
keys y
wait_gone "$question"
keys F2
wait_for "Instrument Editor"
wait_line 8 "Output level \(TL\) +14  -10.5 dB +30  -22.5 dB" "the change did not come back"
keys Escape
menu f "EXit"
keys x
wait_for "Song Buffer NOT SAVED! Continue (Y/N)" "the recovered song is not unsaved"
keys y
ended 0
copies_are 0 || fail "Exit with Y left the recovery copy: $(ls "$STATE")"

# --- An import whose report waits for a key: kill -9 before the key
# A CMF file of one sine instrument and two quarter notes, A4 and B4.
{
    printf 'CTMF\001\001\050\000\110\000\060\000\140\000\000\000\000\000\000\000'
    printf '\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf '\001\000\170\000'
    printf '\041\041\077\000\360\360\017\007\000\000\000\000\000\000\000\000'
    printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf '\000\300\000\000\220\105\177\060\200\105\000\000\220\107\177\060\200\107\000\000\377\057\000'
} > "$WORK/two.cmf"
BIN_ARGS=(--import two.cmf)
start
wait_for "Import Report" "the import showed no report"
poll copies_are 1 || fail "no recovery copy while the report waits: $(ls -a "$STATE" 2>&1)"
kill -KILL "$(program_pid)"
ended 137
BIN_ARGS=()

start
wait_for "$question" "the next start offered nothing after the import"
keys y
wait_gone "$question"
wait_for "Title: TWO.SVT" "the imported song did not come back"
wait_count "█" $((empty + 2))
keys F2
wait_for "Instrument Editor"
keys C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown \
     C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown C-PageDown
wait_line 2 "Slot 16" "the editor did not reach slot 16"
wait_line 22 "20h 21 21  40h 3F 00" "the file's instrument did not come back in slot 16"
echo PASS
