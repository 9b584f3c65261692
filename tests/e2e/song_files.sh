#!/bin/bash
# Song files with the real program in a real terminal (tmux, 80 x 25): a note
# saved to disk, the buffer cleared, the song loaded back through the picker,
# the song information window, a broken file refused, the way out, and the
# song loaded and edited on after a new start in the same directory.
# Usage: bash song_files.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup song_files "${1:-}"
notes() { screen | grep -o "█" | wc -l; }
wait_notes() { wait_count "█" "$1"; }
file_menu() { menu f "Load Stavit File"; }

start
wait_for "STAVIT MUSIC UTILITY Ver.1.0"
wait_for "Octave"
empty=$(notes)

# --- One note, saved
keys Enter
wait_notes $((empty + 1))
file_menu
keys s
wait_for "SAVE SONG FILE"
wait_for "Input SongTitle: UNTITLED"
keys C-y
typed "e2esong"
keys Enter
wait_gone "SAVE SONG FILE"
wait_for "Title: E2ESONG.SVT" "the information line does not name the saved file"
[ -f "$WORK/E2ESONG.SVT" ] || fail "no E2ESONG.SVT was written: $(ls -a "$WORK")"
lines=$(grep -c $'\r$' "$WORK/E2ESONG.SVT")
[ "$lines" -eq 34 ] || fail "the song file has $lines CR LF lines, not 34"
head -c 3 "$WORK/E2ESONG.SVT" | cmp -s - <(printf '1\r\n') || fail "the first line is not the voice count"
[ "$(ls -a "$WORK" | grep -c stavit-)" -eq 0 ] || fail "a temporary file was left behind"

# --- Cleared (saved songs are cleared without a question), then loaded back
file_menu
keys b
wait_notes "$empty"
file_menu
keys l
wait_for "Directory of *.SVT   1 Files"
wait_for "E2ESONG.SVT"
keys Enter
wait_gone "Directory of"
wait_notes $((empty + 1))

# --- The song information
keys o
keys Enter
wait_for "ctive"
keys f
wait_for "SVT File Info"
wait_for "E2ESONG.SVT"
wait_for "Voices Used =  1"
wait_for "Measures =  1"
keys q
wait_gone "SVT File Info"

# --- A broken file is refused and the song stays as it was
printf ',\r\n' > "$WORK/BAD.SVT"
file_menu
keys l
wait_for "Directory of *.SVT   2 Files"
keys S
keys Enter
wait_for "FILE LOAD ERROR ! !"
wait_gone "FILE LOAD ERROR ! !"
wait_notes $((empty + 1))
cmp -s "$WORK/BAD.SVT" <(printf ',\r\n') || fail "loading changed the file"

# --- Out: the song is saved, no question
file_menu
keys x
ended 0

# --- Started again in the same directory: the song loads and is edited on
start
wait_for "Octave"
file_menu
keys l
wait_for "Directory of *.SVT   2 Files"
keys S Down Enter
wait_for "Title: E2ESONG.SVT"
wait_notes $((empty + 1))
keys Right Right Right Right Enter
wait_notes $((empty + 2))
file_menu
keys s
wait_for "Input SongTitle: E2ESONG"
keys Enter
wait_gone "SAVE SONG FILE"
two_quarters() { grep -q $'^ 8 \r$' "$WORK/E2ESONG.SVT"; }
poll two_quarters || fail "the measure of two quarters was not saved: $(cat -A "$WORK/E2ESONG.SVT")"
[ "$(grep -c $'\r$' "$WORK/E2ESONG.SVT")" -eq 34 ] || fail "the song file no longer has 34 lines"
file_menu
keys x
ended 0
echo "PASS"
exit 0
