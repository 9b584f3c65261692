#!/bin/bash
# Saves that never hang or claim what they did not do, with the real program
# in a real terminal (tmux, 80 x 25): a save onto a FIFO and onto a link to
# /dev/null is refused at once with the error box, the program goes on and the
# song stays unsaved; a save onto a dangling link creates the link's target.
# Usage: bash saves.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup saves "${1:-}"
file_menu() { menu f "Load Stavit File"; }
now_ms() { date +%s%3N; }

mkfifo "$WORK/PIPE.SVT"
ln -s /dev/null "$WORK/NULL.SVT"
mkdir "$WORK/songs"
ln -s songs/target.svt "$WORK/LINK.SVT"

start
wait_for "Octave"
empty=$(screen | grep -o "█" | wc -l)
keys Enter
wait_count "█" $((empty + 1))

# Each refused save: the box at once, any key, the save offered again, Esc.
# The program answers keys afterwards, and the song is still unsaved.
for name in pipe null; do
    file_menu
    keys s
    wait_for "SAVE SONG FILE"
    keys C-y
    typed "$name"
    begun=$(now_ms)
    keys Enter
    wait_for "DOS FILE ERROR" "saving onto ${name^^}.SVT showed no error"
    echo "saving onto ${name^^}.SVT: the error box after $(($(now_ms) - begun)) ms"
    keys Space
    wait_gone "DOS FILE ERROR"
    wait_for "SAVE SONG FILE" "the save was not offered again"
    keys Escape
    wait_gone "SAVE SONG FILE"
    keys Right Right Right Right Right Enter
    wait_count "█" $((empty + 2))
    keys BSpace
    wait_count "█" $((empty + 1))
    file_menu
    keys x
    wait_for "Song Buffer NOT SAVED!" "after the refused save the song counts as saved"
    keys n
    wait_gone "Song Buffer NOT SAVED!"
done
[ -p "$WORK/PIPE.SVT" ] || fail "PIPE.SVT is no longer a FIFO"
[ -L "$WORK/NULL.SVT" ] || fail "NULL.SVT is no longer a link"
[ "$(ls -a "$WORK" | grep -c stavit-)" -eq 0 ] || fail "a temporary file was left behind: $(ls -a "$WORK")"

# A dangling link: the save creates what it points at, and the link stays.
file_menu
keys s
wait_for "SAVE SONG FILE"
keys C-y
typed "link"
keys Enter
wait_gone "SAVE SONG FILE"
wait_for "Title: LINK.SVT"
[ -L "$WORK/LINK.SVT" ] || fail "LINK.SVT was replaced: $(ls -l "$WORK")"
[ -f "$WORK/songs/target.svt" ] || fail "the link's target was not created"
head -c 3 "$WORK/songs/target.svt" | cmp -s - <(printf '1\r\n') || fail "the target holds no song"

keys f Enter x
ended 0
echo PASS
