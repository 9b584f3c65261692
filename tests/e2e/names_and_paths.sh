#!/bin/bash
# Names and paths as a Linux user has them, with the real program in a real
# terminal (tmux, 80 x 25): a loaded song.svt is saved back into itself (no
# SONG.SVT twin), a ten-letter name saves, a location typed with an accented
# letter lists its files, the picker shows UTF-8 names with their glyphs, and
# a 70-character location lists and loads.
# Usage: bash names_and_paths.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup names_and_paths "${1:-}"
notes() { screen | grep -o "█" | wc -l; }
file_menu() { menu f "Load Stavit File"; }
save_as() {  # save_as NAME: File > Save with NAME typed over the offered title
    file_menu
    keys s
    wait_for "SAVE SONG FILE"
    keys C-y
    typed "$1"
    keys Enter
    wait_gone "SAVE SONG FILE" "the save of \"$1\" did not finish"
}
set_song_path() {  # set_song_path TEXT: the SVT location, the others left as they are
    file_menu
    keys p
    wait_for "Input Drive/Path for SVT Files"
    keys C-y
    typed "$1"
    keys Enter
    wait_for "Input Drive/Path for CMF Files"
    keys Escape
    wait_gone "Set Paths"
}
load_first() {  # load_first HEADING NAME: the picker shows HEADING and NAME; Enter loads it
    file_menu
    keys l
    wait_for "$1" "the picker heading is not \"$1\""
    wait_for "$2" "the picker does not list \"$2\""
    keys Enter
    wait_gone "Directory of"
}

# A song of one note, kept as song.svt, the way another program would name it.
start
wait_for "Octave"
empty=$(notes)
keys Enter
wait_count "█" $((empty + 1))
save_as first
mv "$WORK/FIRST.SVT" "$WORK/song.svt"
old=$(md5sum < "$WORK/song.svt")

# --- Loaded, a note added, saved with Enter on the offered name: song.svt changes.
load_first "Directory of *.SVT   1 Files" "song.svt"
wait_for "Title: song.svt"
keys Right Right Right Right Right Enter
wait_count "█" $((empty + 2))
file_menu
keys s
wait_for "Input SongTitle: SONG "
keys Enter
wait_gone "SAVE SONG FILE"
[ "$(md5sum < "$WORK/song.svt")" != "$old" ] || fail "song.svt was not saved over"
[ ! -e "$WORK/SONG.SVT" ] || fail "the save made a SONG.SVT beside song.svt: $(ls "$WORK")"

# --- A name longer than eight characters.
save_as ode_to_joy
[ -f "$WORK/ODE_TO_JOY.SVT" ] || fail "no ODE_TO_JOY.SVT: $(ls "$WORK")"
wait_for "Title: ODE_TO_JOY." "the information line does not name ODE_TO_JOY"

# --- A location typed as UTF-8 keys; a UTF-8 name in the picker.
mkdir "$WORK/Übung"
cp "$WORK/song.svt" "$WORK/Übung/café.svt"
set_song_path "Übung/"
grep -q "^Übung/"$'\r'"$" "$WORK/stavit.set" || fail "stavit.set does not hold Übung/: $(cat -v "$WORK/stavit.set")"
load_first "Directory of Übung/*.SVT   1 Files" "café.svt"
wait_for "Title: café.svt" "café.svt did not load"

# --- A 70-character location, typed in Set Paths.
long=songs_of_a_rather_long_location/with_a_second_part_to_its_names/tunes1
[ ${#long} -eq 70 ] || fail "the location is ${#long} characters"
mkdir -p "$WORK/$long"
cp "$WORK/song.svt" "$WORK/$long/deep.svt"
set_song_path "$long"
file_menu
keys l
wait_for "deep.svt"
wait_line 1 "^╔═*Directory of ~.*tunes1/\*\.SVT   1 Files╗$" "the heading does not stay on row 1: \"$(row 1)\""
keys Enter
wait_for "Title: deep.svt" "deep.svt did not load from the long location"
wait_count "█" $((empty + 2))
save_as deeper
[ -f "$WORK/$long/DEEPER.SVT" ] || fail "no DEEPER.SVT in the long location"

keys f Enter x
ended 0
echo PASS
