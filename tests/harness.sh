# shellcheck shell=bash
# Sourced by the shell tests: a work folder, the pass and fail counts, the
# clean-up at exit, and the toy's start and end. A test may define
# test_cleanup for what else it started: it runs at exit after the toy is
# ended and before the X server is.

# shellcheck source=xserver.sh
. "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

work=$(mktemp -d)
# The toy reads the machine's settings and the user's: a test's toy reads
# only what the test writes, in folders of its own that stand for / and for
# the user's.
export TIZZYMOP_TEST_ROOT=$work/root XDG_CONFIG_HOME=$work/config
passes=0
failures=0
xvfb_pid=
toy_pid=
window=

harness_cleanup() {
    [ -n "$toy_pid" ] && kill -KILL "$toy_pid" 2>/dev/null
    declare -F test_cleanup >/dev/null && test_cleanup
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap harness_cleanup EXIT

pass() { echo "ok: $1"; passes=$((passes + 1)); }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# The counts, and the test's status: it passes if nothing failed.
finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" = 0 ]
    exit
}

wait_for() {  # seconds, command...
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# launch_toy SECONDS COMMAND...: starts the toy (COMMAND, its output in
# out.txt and err.txt) and waits up to SECONDS for its window; sets toy_pid
# and window, and fails if no window showed.
launch_toy() {
    local seconds=$1
    shift
    "$@" >"$work/out.txt" 2>"$work/err.txt" &
    toy_pid=$!
    window=$(timeout "$seconds" xdotool search --sync --onlyvisible --pid "$toy_pid" 2>/dev/null | head -1)
    [ -n "$window" ]
}

# Keys to the toy's window.
key() { xdotool key --window "$window" "$@"; }

# Waits up to 10 s for the toy to end; sets status, "hung" if it did not
# (and then ends it).
# shellcheck disable=SC2034 # status is the caller's
end_status() {
    for _ in $(seq 1000); do
        kill -0 "$toy_pid" 2>/dev/null || break
        sleep 0.01
    done
    if kill -0 "$toy_pid" 2>/dev/null; then
        kill -KILL "$toy_pid" 2>/dev/null
        wait "$toy_pid" 2>/dev/null
        status=hung
    else
        wait "$toy_pid"
        status=$?
    fi
    toy_pid=
}

# The whole screen's checksum once it has been still for a quarter second
# (or after ten seconds of change).
settled_screen() {
    local last='' now
    for _ in $(seq 40); do
        sleep 0.25
        now=$(import -window root rgb:- 2>/dev/null | md5sum)
        [ "$now" = "$last" ] && break
        last=$now
    done
    echo "$last"
}
