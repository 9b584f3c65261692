#!/usr/bin/env bash
# A gap for a new phrase in a real terminal: a two-voice song of two
# measures, Ins on measure 2 opens an empty measure there in both voices, the
# song's final bar line moves on, the saved file holds the gap; Del closes it
# and Ctrl+Z opens it again.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup song_shape "${1:-}"
start
wait_line 2 "Page# 1/1" "main screen did not come up"

# The character at ROW, COLUMN as the terminal shows it.
cell() { local line; line=$(row "$1"); printf '%s' "${line:$(($2 - 1)):1}"; }
end_at() { [ "$(cell 3 "$1")" = "$2" ]; }

# Voice 1: four Cs (row 13) in measure 1, four Ds (row 12) in measure 2.
keys Down Down Down Down Down Down
write_four_quarters
keys Right Right Right Right Up
write_four_quarters
# Voice 2 (the status bar's Up): four Gs (row 16), then four Fs (row 17).
click 0 25 52
wait_line 2 "Voice# 2" "the voice did not go up to 2"
keys PgUp Home Down Down Down Down Down Down Down Down Down Down Down Down Down
write_four_quarters
keys Right Right Right Right Down
write_four_quarters
wait_count "█" 16
poll end_at 55 "╥" || fail "the song's end is not drawn at column 55: [$(row 3)]"

# Ins on measure 2 (the cursor stands in it): an empty measure 2 in both
# voices, the Ds and Fs now measure 3.
keys IC
poll end_at 80 "╖" || fail "Ins did not move the song's end to column 80: [$(row 3)]"
wait_line 2 "Page# 1/1"
[ "$(cell 12 56)" = "█" ] || fail "measure 3 does not start with the Ds: [$(row 12)]"
[ "$(cell 17 56)" = "█" ] || fail "measure 3 does not start with the Fs: [$(row 17)]"
[ "$(cell 12 31)" = " " ] && [ "$(cell 17 31)" = "─" ] || fail "measure 2 is not empty: [$(row 12)] [$(row 17)]"

menu f "Save Stavit File"
keys s
wait_for "SAVE SONG FILE"
keys C-y
typed "gap"
keys Enter
wait_gone "SAVE SONG FILE"
wait_line 2 "Title: GAP.SVT" "the song was not saved as GAP.SVT"

# 2 voices, 3 measures; the six measure texts end the file, voice by voice.
file=$WORK/GAP.SVT
[ -f "$file" ] || fail "no GAP.SVT: $(ls "$WORK")"
[ "$(sed -n 1p "$file" | tr -d '\r')" = 2 ] || fail "GAP.SVT does not hold 2 voices"
[ "$(sed -n 2p "$file" | tr -d '\r')" = 3 ] || fail "GAP.SVT does not hold 3 measures"
text() { tail -n 6 "$file" | sed -n "${1}p" | tr -d '\r'; }
blank=$(printf '%92s' '')
[ "$(text 1 | cut -c1-4)" = " 449" ] || fail "voice 1 measure 1 is not the Cs: [$(text 1)]"
[ "$(text 2)" = "$blank" ] || fail "voice 1 measure 2 is not empty: [$(text 2)]"
[ "$(text 3 | cut -c1-4)" = " 451" ] || fail "voice 1 measure 3 is not the Ds: [$(text 3)]"
[ "$(text 4 | cut -c1-4)" = " 356" ] || fail "voice 2 measure 1 is not the Gs: [$(text 4)]"
[ "$(text 5)" = "$blank" ] || fail "voice 2 measure 2 is not empty: [$(text 5)]"
[ "$(text 6 | cut -c1-4)" = " 354" ] || fail "voice 2 measure 3 is not the Fs: [$(text 6)]"

# Del on the empty measure closes the gap again; Ctrl+Z opens it.
keys PgUp Home Tab Tab Tab DC
poll end_at 55 "╥" || fail "Del did not bring the song's end back to column 55: [$(row 3)]"
[ "$(cell 12 31)" = "█" ] || fail "the Ds did not move back to measure 2: [$(row 12)]"
keys C-z
poll end_at 80 "╖" || fail "Ctrl+Z did not bring the gap back: [$(row 3)]"
echo PASS
