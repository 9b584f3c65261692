#!/usr/bin/env bash
# The real program in a real terminal: four quarter notes are written,
# converted and saved as a CMF file (checked byte by byte), the file is loaded
# again in a fresh run and played into a WAV file, which must hold sound.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup cmf_convert_play "${1:-}"
start
wait_for "Note Length = 1/4" "main screen did not come up"

write_four_quarters

convert_and_open_cmf_save
keys Enter
wait_gone "SAVE CMF FILE" "CMF save dialog did not close"

cmf=$WORK/UNTITLED.CMF
poll test -s "$cmf"
[ "$(stat -c %s "$cmf" 2>/dev/null)" = 114 ] || fail "UNTITLED.CMF is not 114 bytes"
head -c 6 "$cmf" | od -An -tx1 | grep -q "43 54 4d 46 01 01" || fail "CMF header"
tail -c 2 "$cmf" | od -An -tx1 | grep -q "ff 2f" || fail "no end of track"
# Four note-ons at velocity 100 (64h), each ended 48 ticks (30h) later.
[ "$(od -An -v -tx1 -j 79 "$cmf" | tr -d ' \n' | grep -o '64309' | wc -l)" = 4 ] ||
    fail "music block is not four quarter notes"
# The song itself was never saved, so leaving asks first.
menu f "EXit"
keys X
wait_for "Continue (Y/N)"
keys y
ended 0

# A fresh run loads the file and plays it into a WAV file.
wav=$E2E_ROOT/out.wav
start "STAVIT_AUDIO=wav:$wav"
wait_for "Note Length = 1/4" "main screen did not come up"
menu f "LOad CMF FILE"
keys O
wait_for "Directory of" "CMF picker did not open"
wait_for "UNTITLED.CMF" "CMF file not listed"
keys Enter
wait_gone "Directory of" "CMF picker did not close"
menu p "Play Voice"
keys P

# The loudest 16-bit sample after the 44-byte header must be well above
# silence; the output is written in real time, so wait for it.
peak() {
    od -An -v -td2 -j 44 "$wav" 2>/dev/null | tr -s ' ' '\n' | grep -v '^$' |
        awk '{v = $1 < 0 ? -$1 : $1; if (v > m) m = v} END {print m + 0}'
}
loud() { [ "$(peak)" -gt 1000 ]; }
poll loud
menu f "EXit"
keys X
ended 0

[ -s "$wav" ] || fail "no WAV written"
loud || fail "the played song is silent (peak $(peak))"
echo PASS
