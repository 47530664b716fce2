#!/usr/bin/env bash
# In full screen under a real window manager (xfwm4), another program cannot
# take the keyboard: a dialog it maps (xmessage), an activation it asks for
# (_NET_ACTIVE_WINDOW) and a focus it sets (XSetInputFocus). After each the
# keyboard is still grabbed and a typed key draws a balloon.
# Usage: steal_test.sh TIZZYMOP STEAL_HELPER GRAB_PROBE
set -u

toy=${1:?usage: steal_test.sh TIZZYMOP STEAL_HELPER GRAB_PROBE}
steal=${2:?}
grab_probe=${3:?}
work=$(mktemp -d)
failures=0
passes=0
pids=()

cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    sleep 0.2
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "ok: $1"; passes=$((passes + 1)); }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
wait_for() {  # seconds, command...
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# shellcheck source=../xserver.sh
. "$(dirname "$0")/../xserver.sh"
start_xvfb 1024x768 "$work/xvfb.log" || exit 1
pids+=("$xvfb_pid")

# xfwm4 takes its settings from xfconfd, over a session bus of our own.
mkdir -p "$work/config" "$work/cache" "$work/run" "$work/toy-run"
chmod 700 "$work/run" "$work/toy-run"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
dbus-daemon --session --nofork --print-address=1 --address="unix:path=$work/bus" >"$work/bus.address" 2>"$work/dbus.log" &
pids+=($!)
wait_for 10 test -s "$work/bus.address" || { echo "dbus-daemon did not start"; cat "$work/dbus.log"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
xfconfd=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service 2>/dev/null)
if [ -x "$xfconfd" ]; then
    "$xfconfd" >"$work/xfconfd.log" 2>&1 &
    pids+=($!)
    wait_for 10 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.xfce.Xfconf | grep -q true'
fi
xfwm4 --compositor=off --sm-client-disable >"$work/xfwm4.log" 2>&1 &
pids+=($!)
wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "xfwm4 did not start"; cat "$work/xfwm4.log"; exit 1; }
sleep 0.5

XDG_RUNTIME_DIR=$work/toy-run SDL_AUDIODRIVER=dummy "$toy" --mute >"$work/out.txt" 2>"$work/err.txt" &
toy_pid=$!
pids+=($toy_pid)
window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$toy_pid" 2>/dev/null | head -1)
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/err.txt")"; exit 1; }
sleep 1
xdotool key space  # past the intro
sleep 0.5

typed_key_draws() {
    local before after
    before=$(settled_screen)
    xdotool key "$1"  # to whoever has the keyboard
    after=$(settled_screen)
    [ "$before" != "$after" ]
}

if typed_key_draws a; then pass "a typed key draws a balloon before any steal"; else fail "no balloon even before a steal"; fi

stealer=
for kind in dialog activate set-focus; do
    "$steal" tick
    case $kind in
        dialog) xmessage -name tizzy-dialog "a dialog from another program" >/dev/null 2>&1 & stealer=$! ;;
        *) rm -f "$work/steal.out"; "$steal" "$kind" >"$work/steal.out" 2>&1 & stealer=$! ;;
    esac
    pids+=($stealer)
    if [ "$kind" = dialog ]; then
        wait_for 10 xdotool search --onlyvisible --classname tizzy-dialog
    else
        wait_for 10 grep -q mapped "$work/steal.out"
    fi
    sleep 1
    if ! kill -0 "$toy_pid" 2>/dev/null; then
        fail "$kind: the toy ended"
        break
    fi
    held=$("$grab_probe")
    if [ "$held" = held ]; then pass "$kind: the keyboard is still grabbed"; else fail "$kind: keyboard $held"; fi
    if typed_key_draws s; then pass "$kind: a typed key draws a balloon"; else fail "$kind: the typed key drew nothing"; fi
    focus=$(xdotool getwindowfocus 2>/dev/null)
    if [ "$focus" = "$window" ]; then pass "$kind: the toy has the focus back"; else fail "$kind: the focus is on $focus"; fi
    kill "$stealer" 2>/dev/null
    wait "$stealer" 2>/dev/null
    sleep 0.3
done

xdotool key q u
for _ in $(seq 100); do kill -0 "$toy_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$toy_pid" 2>/dev/null; then
    fail "Q U did not end the toy"
else
    wait "$toy_pid"
    status=$?
    if [ "$status" = 0 ]; then pass "Q U ends it with 0"; else fail "Q U: status $status"; fi
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
