#!/usr/bin/env bash
# What the world outside does to the toy in full screen on a bare X server
# (no window manager): a flood of mouse clicks must not hold up Q U, and
# an output nobody reads any more must not end it.
# Usage: outside_test.sh TIZZYMOP CLICK_FLOOD
set -u

toy=${1:?usage: outside_test.sh TIZZYMOP CLICK_FLOOD}
click_flood=${2:?usage: outside_test.sh TIZZYMOP CLICK_FLOOD}
work=$(mktemp -d)
failures=0
passes=0
xvfb_pid=
toy_pid=

cleanup() {
    [ -n "$toy_pid" ] && kill -KILL "$toy_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "ok: $1"; passes=$((passes + 1)); }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits up to 10 s for the toy to end: took is the milliseconds from FROM_MS
# (or "never"), status its exit status.
end_after() {
    local from=$1
    for _ in $(seq 1000); do
        kill -0 "$toy_pid" 2>/dev/null || break
        sleep 0.01
    done
    if kill -0 "$toy_pid" 2>/dev/null; then
        took=never
        kill -KILL "$toy_pid" 2>/dev/null
    else
        took=$(($(now_ms) - from))
    fi
    wait "$toy_pid" 2>/dev/null
    status=$?
    toy_pid=
}

export XDG_RUNTIME_DIR=$work
export SDL_AUDIODRIVER=dummy

# shellcheck source=../xserver.sh
. "$(dirname "$0")/../xserver.sh"
start_xvfb 1024x768 "$work/xvfb.log" || exit 1

# Standard output to fd 3 (the default: out.txt).
start_toy() {
    [ -e /dev/fd/3 ] || exec 3>"$work/out.txt"
    "$toy" --mute >&3 2>"$work/err.txt" 3>&- &
    toy_pid=$!
    exec 3>&-
    timeout 10 xdotool search --sync --onlyvisible --pid "$toy_pid" >/dev/null 2>&1
}

# --- 20,000 clicks, then Q U: the toy has no use for the mouse, and must
# end as soon as the keys arrive (a second or so; 5 s leaves room for a
# busy machine, where a stalled toy takes 20).
if start_toy; then
    sleep 0.5
    xdotool key space
    if "$click_flood" 20000; then
        from=$(now_ms)
        xdotool key q u
        end_after "$from"
        if [ "$took" != never ] && [ "$took" -lt 5000 ]; then
            pass "after 20,000 clicks Q U ends it in $took ms"
        else
            fail "after 20,000 clicks Q U took $took ms"
        fi
    else
        fail "the click flood did not run"
    fi
else
    fail "no window within 10 s: $(cat "$work/err.txt")"
fi

# --- standard output a pipe whose reader has gone: a window run has
# nothing it must write there, so it plays on.
mkfifo "$work/gone"
{ : <"$work/gone" & }
exec 3>"$work/gone"
wait $!
if start_toy; then
    sleep 0.5
    xdotool key space a
    sleep 0.5
    if kill -0 "$toy_pid" 2>/dev/null; then pass "with its output's reader gone it plays"; else fail "with its output's reader gone it ended"; fi
    xdotool key q u
    end_after "$(now_ms)"
    if [ "$status" = 0 ]; then pass "then Q U ends it with 0"; else fail "then Q U: status $status"; fi
else
    end_after "$(now_ms)"
    fail "no window with its output's reader gone: status $status, said: $(cat "$work/err.txt")"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
