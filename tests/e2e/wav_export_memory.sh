#!/usr/bin/env bash
# The WAV export is written as it is rendered: its peak memory stays under
# 16 MB whatever the length of the music (michaeld.cmf plays 223 s, a WAV of
# 21 MB), and the file is whole, its header's sizes those of its samples.
set -u
BIN=$(realpath "${1:?usage: wav_export_memory.sh /path/to/stavit}") || exit 1
SONG=$(realpath "$(dirname "$0")/../../testdata/cmf/michaeld.cmf") || exit 1
fail() { echo "FAIL: $*"; exit 1; }
[ -x /usr/bin/time ] || fail "/usr/bin/time is not installed (Debian package time)"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/stavit-wav-memory.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT

/usr/bin/time -v -o "$WORK/time.txt" "$BIN" -o "$WORK/michaeld.wav" "$SONG" </dev/null 2>"$WORK/err.txt" ||
    fail "the export failed: $(cat "$WORK/err.txt")"
[ -s "$WORK/err.txt" ] && fail "the export said: $(cat "$WORK/err.txt")"
peak=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$WORK/time.txt")
[ -n "$peak" ] || fail "no peak memory in: $(cat "$WORK/time.txt")"
echo "peak memory of the WAV export of michaeld.cmf: $peak KB"
# AddressSanitizer's shadow memory comes on top of the program's own, so a
# sanitizer build checks the file only.
if ldd "$BIN" 2>/dev/null | grep -q libasan; then
    echo "a sanitizer build: its peak memory is not the program's"
else
    [ "$peak" -lt 16384 ] || fail "the WAV export took $peak KB, more than 16 MB"
fi

size=$(stat -c %s "$WORK/michaeld.wav")
le32() { od -An -tu4 -j "$1" -N4 "$WORK/michaeld.wav" | tr -d ' '; }
[ "$(head -c 4 "$WORK/michaeld.wav")" = RIFF ] || fail "no RIFF header"
[ "$(le32 4)" = $((size - 8)) ] || fail "RIFF size $(le32 4), file $size bytes"
[ "$(le32 40)" = $((size - 44)) ] || fail "data size $(le32 40), file $size bytes"
# 21444 ticks at 96 a second, and at most two seconds of release.
[ "$size" -gt $((44 + 2 * 48000 * 223)) ] && [ "$size" -lt $((44 + 2 * 48000 * 226)) ] ||
    fail "a WAV of $size bytes for 223 s of music"
echo "PASS"
