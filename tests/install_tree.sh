#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR puts the program, the man page and
# the desktop entry under DESTDIR, and nothing elsewhere.
set -u
src=${1:?source directory} build=${2:?build directory}
dest=$(mktemp -d "${TMPDIR:-/tmp}/stavit-install.XXXXXX") || exit 1
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

make -s -C "$src" install BUILD="$build" PREFIX=/opt/stavit DESTDIR="$dest" >"$dest.log" 2>&1 ||
    { cat "$dest.log"; rm -f "$dest.log"; fail "make install failed"; }
rm -f "$dest.log"

root=$dest/opt/stavit
[ -x "$root/bin/stavit" ] || fail "no program in bin/"
[ -s "$root/share/man/man1/stavit.1" ] || fail "no man page in share/man/man1/"
[ -s "$root/share/applications/stavit.desktop" ] || fail "no desktop entry in share/applications/"
[ "$(find "$dest" -type f | wc -l)" = 3 ] || fail "more than the three files: $(find "$dest" -type f)"

"$root/bin/stavit" --version </dev/null | grep -qx "STAVIT MUSIC UTILITY Ver.1.0" || fail "the installed program"
desktop=$root/share/applications/stavit.desktop
grep -qx "Terminal=true" "$desktop" || fail "desktop entry: Terminal=true"
grep -qx "Categories=AudioVideo;Audio;Midi;" "$desktop" || fail "desktop entry: Categories"
grep -qx "Exec=stavit %f" "$desktop" || fail "desktop entry: Exec"
for section in NAME SYNOPSIS OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -qx "\.SH \"\?$section\"\?" "$root/share/man/man1/stavit.1" || fail "man page: no $section section"
done
# Its ENVIRONMENT names every variable the README's table names.
man_environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$root/share/man/man1/stavit.1")
for variable in $(sed -n '/^## Environment/,/^## [^E]/p' "$src/README.md" | grep -o '^| `[A-Z_]\+' | cut -c4-); do
    grep -q "^\.B $variable" <<<"$man_environment" || fail "man page: ENVIRONMENT does not name $variable"
done
# The man page reads without a warning where groff is there to read it.
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z -Tutf8 "$root/share/man/man1/stavit.1" 2>&1)
    [ -z "$warnings" ] || fail "man page: $warnings"
fi
echo PASS
