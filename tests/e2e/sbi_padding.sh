#!/usr/bin/env bash
# The real program in a real terminal: an SBI file from elsewhere whose
# fourth byte is 1Dh, its last five bytes blank padding, is imported with
# Options > Instrument Cache into slot 5 and assigned to voice 1; the song's
# sounds beside it (T.IBK) and the saved CMF file hold the eleven bytes of
# its record and zeros, never the blanks.
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup sbi_padding "${1:-}"

{ printf 'SBI\035'; head -c 32 /dev/zero
  printf '\041\041\037\000\361\361\021\021\000\000\014     '; } > "$WORK/HORN.SBI"
want=21211f00f1f1111100000c0000000000

start
wait_for "Note Length = 1/4" "main screen did not come up"
write_four_quarters

menu o "Instrument Cache"
keys I
wait_for "Load Instruments" "instrument cache did not open"
keys 5 Enter
wait_for "HORN.SBI" "SBI file not listed"
keys Enter
wait_line 10 "5 +HORN " "slot 5 does not show HORN"
keys Escape
wait_gone "Load Instruments"

menu o "Assign/Inst"
keys A
wait_for "Assign Instruments" "assign dialog did not open"
keys 1 Enter 5 Enter Enter
wait_line 7 " 1 HORN " "voice 1 does not show HORN"
keys Escape
wait_gone "Assign Instruments"

menu f "Load Stavit File"
keys s
wait_for "SAVE SONG FILE"
keys C-y
typed t
keys Enter
wait_gone "SAVE SONG FILE"
wait_for "Title: T.SVT"
poll test -s "$WORK/T.IBK"
ibk=$(od -An -v -tx1 -j $((4 + 16 * 4)) -N 16 "$WORK/T.IBK" | tr -d ' \n')
[ "$ibk" = "$want" ] || fail "T.IBK slot 5: $ibk, not $want"

convert_and_open_cmf_save
keys C-y t Enter
wait_gone "SAVE CMF FILE" "CMF save dialog did not close"
cmf=$WORK/T.CMF
poll test -s "$cmf"
hex=$(od -An -v -tx1 "$cmf" | tr -d ' \n')
[ "${hex:80:32}" = "$want" ] || fail "CMF instrument record: ${hex:80:32}, not $want"

menu f "EXit"
keys X
ended 0
echo PASS
