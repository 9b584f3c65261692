#!/bin/bash
# File > Exit leaves the terminal as it was before the program started, also
# after a Dos Shell: what the shell printed stays off the screen the user
# comes back to.
# Usage: bash shell_exit.sh /path/to/stavit
source "$(dirname "$0")/tmux_helpers.bash"
e2e_setup shell_exit "${1:-}"

# The program started from a shell that has printed something first.
before=$E2E_ROOT/before.sh
cat > "$before" <<EOF
echo BEFORE-THE-PROGRAM
cd $(printf %q "$WORK")
env TERM=xterm-256color STAVIT_AUDIO=none SHELL=/bin/sh HOME=$(printf %q "$WORK") $(printf %q "$BIN")
echo "STAVIT-ENDED \$?"
exec sleep 600
EOF
"${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x 80 -y 25 "sh $(printf %q "$before")" ||
    fail "tmux could not start"
wait_for "Octave"
shows "BEFORE-THE-PROGRAM" && fail "the program's screen does not cover what was there"

menu f "Load Stavit File"
keys h
wait_for "Type EXIT to Return to Stavit" "the Dos Shell did not start"
typed "echo IN-THE-SHELL"
keys Enter
wait_for "IN-THE-SHELL"
typed "EXIT"
keys Enter
wait_for "Octave" "the editor did not come back after the shell"

menu f "Load Stavit File"
keys x
ended 0
shows "BEFORE-THE-PROGRAM" || fail "what was on the terminal before the program is gone"
shows "IN-THE-SHELL" && fail "the shell's transcript is left on the terminal"
shows "Type EXIT" && fail "the shell's banner is left on the terminal"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
echo PASS
