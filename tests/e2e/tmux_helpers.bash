# Shared harness for the end-to-end scripts: the real program in a real
# terminal (tmux). Source it, then call e2e_setup with the script's name and
# the program's path:
#
#   source "$(dirname "$0")/tmux_helpers.bash"
#   e2e_setup my_scenario "$1"
#   start                       # 80 x 25, STAVIT_AUDIO=none
#   wait_for "Octave"
#
# Every script gets its own tmux server (a private socket), its own temporary
# directory and its own files, so the scripts can run side by side; all of it
# goes away on every exit. The program runs in $WORK with HOME=$WORK and keeps
# its recovery files in $STATE (XDG_STATE_HOME=$E2E_ROOT/state).

set -u

# e2e_setup NAME BINARY
e2e_setup() {
    local name=$1
    BIN=$(realpath "${2:?usage: $name.sh /path/to/stavit}") || exit 1
    [ -x "$BIN" ] || { echo "FAIL: $BIN is not an executable"; exit 1; }
    command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

    export LC_ALL=C.UTF-8 LANG=C.UTF-8
    unset TMUX TMUX_PANE            # a surrounding tmux must not be touched
    E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/stavit-e2e-$name.XXXXXX") || exit 1
    WORK=$E2E_ROOT/work             # the program's current directory
    mkdir "$WORK" || exit 1
    STATE=$E2E_ROOT/state/stavit    # where the program keeps its recovery files
    # The server's socket lives in that directory too, so nothing is left behind.
    TMUX_CMD=(tmux -u -S "$E2E_ROOT/tmux.sock" -f /dev/null)
    SESSION=e2e
    trap '"${TMUX_CMD[@]}" kill-server 2>/dev/null; rm -rf "$E2E_ROOT"' EXIT
    trap 'exit 130' INT TERM HUP
}

# start_session NAME WIDTH HEIGHT [VAR=value ...]
# Starts the program in a new session that becomes $SESSION, with the
# arguments in the array BIN_ARGS (none unless set). The environment
# is fixed (TERM, audio off) unless VAR=value overrides it. When the program
# ends, the pane shows "STAVIT-ENDED <status>" and the terminal modes are
# written to $E2E_ROOT/<session>.stty; the pane stays for inspection.
start_session() {
    SESSION=$1
    local width=$2 height=$3
    shift 3
    local vars=(TERM=xterm-256color STAVIT_AUDIO=none SHELL=/bin/sh "HOME=$WORK"
                "XDG_STATE_HOME=$E2E_ROOT/state" LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@")
    local pidfile=$E2E_ROOT/$SESSION.pid stty=$E2E_ROOT/$SESSION.stty
    rm -f "$pidfile" "$stty"
    "${TMUX_CMD[@]}" kill-session -t "=$SESSION" 2>/dev/null
    local run
    run="cd $(printf %q "$WORK") && echo \$\$ > $(printf %q "$pidfile") &&"
    run+=" exec env $(printf '%q ' "${vars[@]}") sh -c $(printf %q \
        "$(printf '%q ' "$BIN" ${BIN_ARGS[@]+"${BIN_ARGS[@]}"}); echo \"STAVIT-ENDED \$?\"; stty -a > $(printf %q "$stty"); exec sleep 600")"
    "${TMUX_CMD[@]}" new-session -d -s "$SESSION" -x "$width" -y "$height" "$run" ||
        fail "tmux could not start"
}

# start [VAR=value ...]: the program in an 80 x 25 session named e2e.
start() { start_session e2e 80 25 "$@"; }

screen() { "${TMUX_CMD[@]}" capture-pane -p -t "$SESSION" "$@"; }
row() { screen | sed -n "${1}p"; }
pane() { "${TMUX_CMD[@]}" display-message -p -t "$SESSION" "$1"; }
resize() { "${TMUX_CMD[@]}" resize-window -t "$SESSION" -x "$1" -y "$2"; }
keys() { "${TMUX_CMD[@]}" send-keys -t "$SESSION" "$@"; }
typed() { "${TMUX_CMD[@]}" send-keys -t "$SESSION" -l "$1"; }

fail() {
    echo "FAIL${SESSION:+ ($SESSION)}: $*"
    echo "----- screen -----"
    screen 2>/dev/null
    echo "------------------"
    exit 1
}

# Xterm SGR mouse reports, rows and columns from 1: press BUTTON ROW COL,
# with button 0 left and 2 right.
press() { typed $'\e'"[<$1;$3;$2M"; }
release() { typed $'\e'"[<$1;$3;$2m"; }
click() { press "$@"; release "$@"; }
# Both buttons at ROW COL: the two presses in one write, so that the program
# sees them held together.
click_both() {
    typed $'\e'"[<0;$2;$1M"$'\e'"[<2;$2;$1M"
    typed $'\e'"[<2;$2;$1m"$'\e'"[<0;$2;$1m"
}
point() { typed $'\e'"[<35;$2;$1M"; }  # the pointer moves to row, column

# Polls a condition (a command) for up to 10 seconds.
poll() {
    local _
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
shows() { screen 2>/dev/null | grep -qF -- "$1"; }
shows_not() { ! shows "$1"; }
line_matches() { row "$1" 2>/dev/null | grep -qE -- "$2"; }
count_is() { [ "$(screen | grep -o -- "$1" | wc -l)" -eq "$2" ]; }

# wait_for TEXT [MESSAGE]: until the screen shows TEXT, else fail.
wait_for() { poll shows "$1" || fail "${2:-the screen never showed \"$1\"}"; }
# wait_gone TEXT [MESSAGE]: until TEXT has left the screen, else fail.
wait_gone() { poll shows_not "$1" || fail "${2:-\"$1\" stayed on the screen}"; }
# wait_line ROW REGEX [MESSAGE]: until screen row ROW matches the extended regex.
wait_line() {
    poll line_matches "$1" "$2" ||
        fail "${3:-row $1 never matched /$2/: \"$(row "$1")\"}"
}
# wait_count GLYPH N: until the screen shows GLYPH exactly N times.
wait_count() {
    poll count_is "$1" "$2" ||
        fail "expected $2 of \"$1\" on the screen, found $(screen | grep -o -- "$1" | wc -l)"
}

# Four quarter notes on the cursor's row, five columns apart (one measure of
# 4/4 on the same pitch), each waited for on the screen.
write_four_quarters() {
    local empty n
    empty=$(screen | grep -o "█" | wc -l)
    for n in 1 2 3 4; do
        keys Enter
        wait_count "█" $((empty + n))
        keys Right Right Right Right Right
    done
}

# File > Convert File, then File > Save CMF File up to its name dialog.
convert_and_open_cmf_save() {
    menu f "ConVert File"
    keys V
    wait_gone "ConVert File" "convert did not run"
    menu f "SAve CMF File"
    keys A
    wait_for "SAVE CMF FILE" "CMF save dialog did not open"
}

# Characters of column COL over rows FIRST..LAST.
column_text() {
    local out="" r line
    for r in $(seq "$2" "$3"); do line=$(row "$r"); out+=${line:$(($1 - 1)):1}; done
    printf '%s' "$out"
}

# menu LETTER ITEM: highlights a menu title by its letter, opens it with
# Enter and waits for one of its items.
menu() {
    keys "$1" Enter
    wait_for "$2" "the menu of \"$1\" did not open (no \"$2\")"
}

# The pid of the program in $SESSION (empty when it is not running).
program_pid() {
    local pid shell
    shell=$(cat "$E2E_ROOT/$SESSION.pid" 2>/dev/null) || return
    for _ in $(seq 1 50); do
        pid=$(pgrep -P "$shell" -x "$(basename "$BIN")" 2>/dev/null | head -1)
        [ -n "$pid" ] && { echo "$pid"; return; }
        sleep 0.1
    done
}

# ended [STATUS]: waits for the program to end (with STATUS when given).
ended() {
    wait_for "STAVIT-ENDED" "the program did not end"
    [ -z "${1:-}" ] || shows "STAVIT-ENDED $1" ||
        fail "the program did not end with status $1"
}

# The terminal as the program left it: modes, alternate screen, mouse, cursor.
check_terminal_restored() {
    local stty=$E2E_ROOT/$SESSION.stty
    poll test -s "$stty"
    grep -qw icanon "$stty" && grep -qw echo "$stty" && grep -qw icrnl "$stty" ||
        fail "the terminal modes were not restored: $(cat "$stty" 2>/dev/null)"
    [ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
    [ "$(pane '#{mouse_any_flag}')" = 0 ] && [ "$(pane '#{mouse_sgr_flag}')" = 0 ] ||
        fail "mouse reporting is still on"
    [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
}
