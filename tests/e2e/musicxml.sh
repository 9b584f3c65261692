#!/usr/bin/env bash
# A score from a notation program with the real program: `stavit x.musicxml`
# shows the song and the report box; the name row of the instrument editor
# renames the sound the song plays, which the saved song's score names; the
# score written without a screen is valid against the schema.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup musicxml "${1:-}"

data="$(cd "$(dirname "$0")/../../testdata/musicxml" && pwd)"
mkdir "$WORK/music"
cp "$data/from_musescore/chorale.musicxml" "$WORK/music/chorale.musicxml"

BIN_ARGS=(music/chorale.musicxml)
start
wait_for "Import Report"
shows "25 notes in 5 voices, 4 measures of 3/4, Tempo 120" || fail "the report has no summary: $(screen)"
keys Space
wait_gone "Import Report"
wait_line 2 "Title: CHORALE.SVT" "the song is not titled after the score"
wait_line 2 "Instrument = PIANOJ" "voice 1 does not play the piano"

# The name row: Up from the first parameter, Enter, a name of its own.
keys F2
wait_for "Instrument Editor"
wait_line 2 "Slot 1  PIANOJ" "the editor is not on slot 1"
keys Up
wait_line 2 "Enter renames" "Up did not choose the name row"
keys Enter
keys DC DC DC DC DC DC DC DC
typed "EPIANO"
keys Enter
wait_line 2 "Slot 1  EPIANO" "the slot was not renamed: $(row 2)"
keys Escape
wait_gone "Instrument Editor"
wait_line 2 "Instrument = EPIANO" "the information line does not name the renamed sound"

menu f "Save Stavit File"
keys S
wait_for "SAVE SONG FILE"
keys Enter
wait_gone "SAVE SONG FILE"
poll test -s "$WORK/music/CHORALE.SVT" || fail "the song was not saved beside the score"
poll test -s "$WORK/music/CHORALE.IBK" || fail "the renamed sound was not kept beside the song"
menu f "EXit"
keys X
ended 0

# --- Without a screen: the saved song as a score, its part named after the
# renamed sound, with the piano's program, valid against the schema.
(cd "$WORK" && "$BIN" -o out.musicxml -o out.mxl music/CHORALE.SVT </dev/null >out.txt 2>err.txt) ||
    fail "-o out.musicxml failed: $(cat "$WORK/err.txt")"
grep -q "<part-name>EPIANO</part-name>" "$WORK/out.musicxml" || fail "the score does not name EPIANO"
grep -q "<midi-program>1</midi-program>" "$WORK/out.musicxml" || fail "EPIANO lost the piano's program"
xmllint --noout --schema "$data/musicxml.xsd.gz" "$WORK/out.musicxml" 2>"$WORK/lint.txt" ||
    fail "the score is not valid: $(cat "$WORK/lint.txt")"
# And back: the score as a song file again, the same notes.
(cd "$WORK" && "$BIN" -o back.svt out.mxl </dev/null >/dev/null 2>err.txt) || fail "-o back.svt failed: $(cat "$WORK/err.txt")"
grep -q "^stavit: out.mxl: 25 notes in 5 voices, 4 measures of 3/4, Tempo 120$" "$WORK/err.txt" ||
    fail "the score came back otherwise: $(cat "$WORK/err.txt")"
echo PASS
