#!/usr/bin/env bash
# A sound server that stops answering, or dies, costs the sound and never the
# toy: it keeps drawing, holds the keyboard, says once that the sound
# stopped, and still ends on Q U, a close and SIGTERM. A server that comes
# back brings the sound back, and a toy that was stopped plays on at once.
# Full screen under Xvfb, on a private PulseAudio with a null sink whose
# monitor is recorded to count the notes heard.
# Usage: sound_server_test.sh TIZZYMOP WM_CLOSE_HELPER GRAB_PROBE
set -u

toy=${1:?usage: sound_server_test.sh TIZZYMOP WM_CLOSE_HELPER GRAB_PROBE}
wm_close=${2:?}
grab_probe=${3:?}
pulse_pid=
rec_pid=

# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"
# shellcheck disable=SC2317 # the harness runs it at exit
test_cleanup() {
    [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
    if [ -n "$pulse_pid" ]; then kill -CONT "$pulse_pid" 2>/dev/null; kill -KILL "$pulse_pid" 2>/dev/null; fi
}
start_xvfb 1024x768 "$work/xvfb.log" || exit 1
export XDG_RUNTIME_DIR=$work

# A private server on its own socket. It runs as root too (CI) once its
# home and runtime folders are ours, and without a display it starts no
# D-Bus of its own.
start_pulse() {
    rm -rf "$work/pulse"
    mkdir -p "$work/pulse"
    env -u DISPLAY HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse/run" \
        PULSE_STATE_PATH="$work/pulse/state" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        -L "module-native-protocol-unix socket=$work/pulse/socket auth-anonymous=1" \
        -L "module-null-sink sink_name=speaker" >"$work/pulse.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do
        PULSE_SERVER=unix:$work/pulse/socket pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
stop_pulse() {
    [ -n "$pulse_pid" ] || return 0
    kill -CONT "$pulse_pid" 2>/dev/null
    kill -KILL "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
    pulse_pid=
}
# What reaches the server's sink, from now until heard.
record() {
    PULSE_SERVER=unix:$work/pulse/socket parec -d speaker.monitor --format=s16le --rate=48000 --channels=1 \
        --latency-msec=20 --raw >"$work/heard.raw" 2>/dev/null &
    rec_pid=$!
    # The monitor sends nothing for its first two seconds or so.
    for _ in $(seq 100); do
        [ -s "$work/heard.raw" ] && break
        sleep 0.05
    done
}
# Prints how many notes were heard, and when (s): a burst of sound after a
# tenth of a second of quiet is one.
heard() {
    sleep 0.5
    kill "$rec_pid" 2>/dev/null
    wait "$rec_pid" 2>/dev/null
    rec_pid=
    od -An -v -t d2 -w2 "$work/heard.raw" |
        awk 'BEGIN { quiet = 4800 }
             { v = $1 < 0 ? -$1 : $1; if (v > 300) { if (quiet >= 4800) { notes++; at = at sprintf(" %.2f", NR / 48000) }; quiet = 0 } else quiet++ }
             END { print notes + 0 " (at" at ")" }'
}
streams() { PULSE_SERVER=unix:$work/pulse/socket timeout 5 pactl list short sink-inputs 2>/dev/null | wc -l; }
# shellcheck disable=SC2317 # wait_for runs it
stream_open() { [ "$(streams)" = 1 ]; }

start_toy() {
    launch_toy 15 env SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/pulse/socket" "$toy"
}

# fault: stop (the server freezes) or kill (it dies); how: the way it ends
for run in "stop sigterm" "stop keys" "stop close" "kill close"; do
    read -r fault how <<<"$run"
    if ! start_pulse; then
        fail "$fault: the private sound server did not start: $(tail -3 "$work/pulse.log")"
        continue
    fi
    if ! start_toy; then
        fail "$fault: no window: $(cat "$work/err.txt")"
        continue
    fi
    sleep 0.5
    key space
    key a s d
    sleep 0.5
    sleep 2  # a stream on a null sink may ask for nothing for a while at first
    if [ "$(streams)" -ge 1 ] && ! grep -q "sound" "$work/err.txt"; then
        pass "$fault: the toy plays through the private server"
    else
        fail "$fault: no stream on the server, or: $(cat "$work/err.txt")"
    fi

    kill "-$( [ "$fault" = stop ] && echo STOP || echo KILL )" "$pulse_pid"
    [ "$fault" = kill ] && { wait "$pulse_pid" 2>/dev/null; pulse_pid=; }
    sleep 7  # past the five seconds after which the device is let go
    before=$(settled_screen)
    key f g h
    after=$(settled_screen)
    if [ "$before" != "$after" ]; then pass "$fault: keys still draw balloons"; else fail "$fault: the picture did not change"; fi
    held=$("$grab_probe")
    if [ "$held" = held ]; then pass "$fault: the keyboard is still held"; else fail "$fault: keyboard $held"; fi

    from=$(now_ms)
    case $how in
        sigterm) kill -TERM "$toy_pid" ;;
        keys) key q u ;;
        close) "$wm_close" "$window" ;;
    esac
    end_status
    took=$(($(now_ms) - from))
    # How long it took is reported, not judged: that is for the benchmarks.
    if [ "$status" = 0 ]; then pass "$fault: $how ends it with 0 (in $took ms)"; else fail "$fault: $how: status $status"; fi
    said=$(grep -c "sound stopped" "$work/err.txt")
    if [ "$said" = 1 ]; then pass "$fault: says once that the sound stopped"; else fail "$fault: said: $(cat "$work/err.txt")"; fi

    stop_pulse
done

# With no driver named, the toy plays through a stream of its own that the
# server holds a good part of a second ahead of the ear, so that neither
# wakes often; SDL's holds 10 ms.
if start_pulse && launch_toy 15 env -u SDL_AUDIODRIVER PULSE_SERVER="unix:$work/pulse/socket" "$toy"; then
    sleep 0.5
    key space
    key a s d
    sleep 1
    ahead_us=$(PULSE_SERVER=unix:$work/pulse/socket timeout 5 pactl list sink-inputs 2>/dev/null |
        awk '/Buffer Latency:/ { print $3; exit }')
    if [ "${ahead_us:-0}" -ge 100000 ]; then
        pass "own stream: the server holds ${ahead_us} us ahead"
    else
        fail "own stream: the server holds ${ahead_us:-no stream} us ahead, not 100000 or more"
    fi
    key q u
    end_status
    if [ "$status" = 0 ] && [ ! -s "$work/err.txt" ]; then pass "own stream: ends with 0 and says nothing"; else fail "own stream: status $status, said: $(cat "$work/err.txt")"; fi
else
    fail "own stream: no server or no window: $(cat "$work/err.txt")"
fi
stop_pulse

# The server is killed and a new one starts on the same socket: every note
# after that is heard, and each change is said once.
if start_pulse && start_toy; then
    sleep 0.5
    key space
    key a s d
    sleep 1
    stop_pulse
    if start_pulse; then
        # The first note takes the sound again; a new stream on a null sink
        # may then ask for nothing for a while, as above.
        key j
        sleep 2.5
        record
        for _ in $(seq 10); do
            key f
            sleep 1
        done
        notes=$(heard)
        if [ "${notes%% *}" = 10 ]; then pass "restart: all 10 notes heard: $notes"; else fail "restart: $notes of 10 notes heard"; fi
        key q u
        end_status
        if [ "$status" = 0 ]; then pass "restart: Q U ends it with 0"; else fail "restart: Q U: status $status"; fi
        if [ "$(grep -c "sound stopped" "$work/err.txt")" = 1 ] && [ "$(grep -c "sound is back" "$work/err.txt")" = 1 ]; then
            pass "restart: says once that the sound stopped and once that it is back"
        else
            fail "restart: said: $(cat "$work/err.txt")"
        fi
    else
        fail "restart: the sound server did not start again: $(tail -3 "$work/pulse.log")"
    fi
else
    fail "restart: no server or no window: $(cat "$work/err.txt")"
fi
stop_pulse

# The toy stopped in a note for longer than the watchdog's patience: nothing
# went wrong with the sound, so nothing is said, and the next notes are heard.
if start_pulse && start_toy; then
    sleep 0.5
    key space
    key a
    wait_for 2 stream_open  # stopped with its note sounding
    kill -STOP "$toy_pid"
    sleep 6
    kill -CONT "$toy_pid"
    sleep 0.3  # the rest of the note it was stopped in
    record
    key f
    sleep 1
    key g
    sleep 1
    notes=$(heard)
    if [ "${notes%% *}" = 2 ]; then pass "stopped toy: both notes heard: $notes"; else fail "stopped toy: $notes of 2 notes heard"; fi
    key q u
    end_status
    if [ "$status" = 0 ] && [ ! -s "$work/err.txt" ]; then
        pass "stopped toy: ends with 0 and says nothing"
    else
        fail "stopped toy: status $status, said: $(cat "$work/err.txt")"
    fi
else
    fail "stopped toy: no server or no window: $(cat "$work/err.txt")"
fi
stop_pulse

finish
