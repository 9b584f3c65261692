#!/usr/bin/env bash
# The real program in a real terminal: an SBI file on disk is imported into
# cache slot 5, assigned to voice 1 at velocity 90, the tempo is raised to
# 150 and a sequence plays the one measure twice; the saved CMF file must
# carry all of it.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup cmf_instruments_tempo "${1:-}"

# 52 bytes: tag, name, then the instrument record.
{ printf 'SBI\032'; head -c 32 /dev/zero
  printf '\041\041\037\000\361\361\021\021\000\000\016\000\000\000\000\000'; } > "$WORK/BRASS2.SBI"

start
wait_for "Note Length = 1/4" "main screen did not come up"

write_four_quarters

menu o "Instrument Cache"
keys I
wait_for "Load Instruments" "instrument cache did not open"
keys 5 Enter
wait_for "BRASS2.SBI" "SBI file not listed"
keys Enter
wait_line 10 "5 +BRASS2 " "slot 5 does not show BRASS2"
keys Escape
wait_gone "Load Instruments"

menu o "Assign/Inst"
keys A
wait_for "Assign Instruments" "assign dialog did not open"
keys 1 Enter 5 Enter C-y 9 0 Enter
wait_line 7 " 1 BRASS2 +90 " "voice 1 does not show BRASS2 at 90"
keys Escape
wait_gone "Assign Instruments"
wait_line 2 "Instrument = BRASS2" "information line does not show BRASS2"

menu o "Tempo"
keys T
wait_for "Tempo = 120"
keys Up Up Up
wait_for "Tempo = 150"
keys Enter
wait_gone "Tempo = "

menu o "SeQuence"
keys Q
wait_for "Set Sequence"
keys 1 Enter 1 Enter 1 Enter 1 Enter Escape
wait_gone "Set Sequence"

convert_and_open_cmf_save
keys C-y t u n e Enter
wait_gone "SAVE CMF FILE" "CMF save dialog did not close"
wait_line 2 "Title: TUNE.CMF" "information line does not name the CMF file"

cmf=$WORK/TUNE.CMF
poll test -s "$cmf"
hex=$(od -An -v -tx1 "$cmf" | tr -d ' \n')
# 72 header bytes, the block start, eight notes of 8 bytes, end of track.
[ "$(stat -c %s "$cmf")" = 146 ] || fail "TUNE.CMF is $(stat -c %s "$cmf") bytes, not 146"
[ "${hex:76:4}" = 9600 ] || fail "tempo word is ${hex:76:4}, not 150"
[ "${hex:80:32}" = 21211f00f1f1111100000e0000000000 ] || fail "instrument record: ${hex:80:32}"
# Each note-on at velocity 90 (5Ah) ends 36 ticks (24h) later: twice four notes.
[ "$(printf %s "$hex" | grep -o '5a2490' | wc -l)" = 8 ] || fail "music block: $hex"
[ "${hex: -4}" = ff2f ] || fail "no end of track"

menu f "EXit"
keys X
wait_for "Continue (Y/N)"
keys y
ended 0
echo PASS
