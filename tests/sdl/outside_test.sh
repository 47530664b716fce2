#!/usr/bin/env bash
# What the world outside does to the toy in full screen on a bare X server
# (no window manager): a flood of mouse clicks must not hold up Q U, an
# output nobody reads any more must not end it, and running short of memory
# or open files, or losing the X server, is said in so many words.
# Usage: outside_test.sh TIZZYMOP CLICK_FLOOD
set -u

toy=${1:?usage: outside_test.sh TIZZYMOP CLICK_FLOOD}
click_flood=${2:?usage: outside_test.sh TIZZYMOP CLICK_FLOOD}
# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"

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

# --- no memory to be had once it plays (its address space held to what it
# has at the intro; the first picture needs more): it says so, ends with 1.
if start_toy; then
    sleep 0.5
    prlimit --pid "$toy_pid" --as="$(awk '/^VmSize:/ { print $2 * 1024 }' "/proc/$toy_pid/status")"
    xdotool key space a
    end_after "$(now_ms)"
    said=$(cat "$work/err.txt")
    if [ "$status" = 1 ] && [ "$said" = "tizzymop: out of memory" ]; then
        pass "out of memory: says so, status 1"
    else
        fail "out of memory: status $status, said: $said"
    fi
else
    fail "no window for the out-of-memory run: $(cat "$work/err.txt")"
fi

# --- too few open files allowed: the limit is named as the cause
bash -c 'ulimit -n 5 && exec "$0" --mute' "$toy" >/dev/null 2>"$work/err.txt"
status=$?
said=$(cat "$work/err.txt")
if [ "$status" = 1 ] && [[ $said == *"only 5 open files are allowed"* ]]; then
    pass "ulimit -n 5: says why, status 1"
else
    fail "ulimit -n 5: status $status, said: $said"
fi

# --- the X server goes away during play (last: it takes the display)
if start_toy; then
    sleep 0.5
    xdotool key space a
    kill "$xvfb_pid"
    end_after "$(now_ms)"
    said=$(cat "$work/err.txt")
    if [ "$status" = 1 ] && [[ $said == *"X connection to $DISPLAY broken"* ]]; then
        pass "the X server gone: says so, status 1"
    else
        fail "the X server gone: status $status, said: $said"
    fi
else
    fail "no window for the X server to leave: $(cat "$work/err.txt")"
fi
xvfb_pid=

finish
