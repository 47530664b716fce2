#!/usr/bin/env bash
# In full screen, another program cannot take the keyboard or cover the toy.
# Under a real window manager (xfwm4): a dialog it maps (xmessage), an
# activation it asks for (_NET_ACTIVE_WINDOW), a focus it sets
# (XSetInputFocus) and a window no window manager places (override-redirect)
# mapped over the toy with the pointer in it, then raised again; that last
# one in a bare session too. After each the keyboard is still grabbed, a
# typed key draws a balloon and the other program's window is not on the
# screen.
# Usage: steal_test.sh TIZZYMOP STEAL_HELPER GRAB_PROBE
set -u

toy=${1:?usage: steal_test.sh TIZZYMOP STEAL_HELPER GRAB_PROBE}
steal=${2:?}
grab_probe=${3:?}
pids=()

# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"
# What the test starts beside the toy, ended last first.
# shellcheck disable=SC2317 # the harness runs it at exit
test_cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    sleep 0.2
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}
start_xvfb 1024x768 "$work/xvfb.log" || exit 1

typed_key_draws() {
    local before after
    before=$(settled_screen)
    xdotool key "$1"  # to whoever has the keyboard
    after=$(settled_screen)
    [ "$before" != "$after" ]
}
# The stealer's windows are orange: whether any of it shows.
orange_shown() {
    [ "$(import -window root png:- | convert - -alpha off -fill black +opaque '#FF8800' -format '%[fx:maxima]' info:)" != 0 ]
}

start_toy() {
    launch_toy 15 env XDG_RUNTIME_DIR="$work/toy-run" SDL_AUDIODRIVER=dummy "$toy" --mute ||
        { echo "FAIL: no window: $(cat "$work/err.txt")"; exit 1; }
    sleep 1
    xdotool key space  # past the intro
    sleep 0.5
}

# Another program goes for the toy in one way (KIND); SESSION is "bare"
# or "xfwm4".
steal() {
    local kind=$2 stealer what="$1, $2"
    "$steal" tick
    case $kind in
        dialog) xmessage -name tizzy-dialog "a dialog from another program" >/dev/null 2>&1 & stealer=$! ;;
        *) rm -f "$work/steal.out"; "$steal" "$kind" >"$work/steal.out" 2>&1 & stealer=$! ;;
    esac
    pids+=("$stealer")
    if [ "$kind" = dialog ]; then
        wait_for 10 xdotool search --onlyvisible --classname tizzy-dialog
    else
        wait_for 10 grep -q mapped "$work/steal.out"
    fi
    sleep 1
    if ! kill -0 "$toy_pid" 2>/dev/null; then
        fail "$what: the toy ended"
        return 1
    fi
    held=$("$grab_probe")
    if [ "$held" = held ]; then pass "$what: the keyboard is still grabbed"; else fail "$what: keyboard $held"; fi
    if orange_shown; then
        fail "$what: the other program's window is over the toy"
    else
        pass "$what: the toy is on top"
    fi
    if [ "$kind" = cover ]; then
        kill -USR1 "$stealer"
        sleep 1
        if orange_shown; then
            fail "$what: raised again, the other program's window stays over the toy"
        else
            pass "$what: raised again, the toy is back on top"
        fi
    fi
    if typed_key_draws s; then pass "$what: a typed key draws a balloon"; else fail "$what: the typed key drew nothing"; fi
    focus=$(xdotool getwindowfocus 2>/dev/null)
    if [ "$focus" = "$window" ]; then pass "$what: the toy has the focus back"; else fail "$what: the focus is on $focus"; fi
    kill "$stealer" 2>/dev/null
    wait "$stealer" 2>/dev/null
    sleep 0.3
}

qu_ends_it() {
    xdotool key q u
    end_status
    if [ "$status" = hung ]; then
        fail "$1: Q U did not end the toy"
    elif [ "$status" = 0 ]; then
        pass "$1: Q U ends it with 0"
    else
        fail "$1: Q U: status $status"
    fi
}

mkdir -p "$work/config" "$work/cache" "$work/run" "$work/toy-run"
chmod 700 "$work/run" "$work/toy-run"

# --- a bare session: nobody manages windows, the toy placed itself
start_toy
steal bare cover
qu_ends_it bare

# xfwm4 takes its settings from xfconfd, over a session bus of our own.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
dbus-daemon --session --nofork --print-address=1 --address="unix:path=$work/bus" >"$work/bus.address" 2>"$work/dbus.log" &
pids+=($!)
wait_for 10 test -s "$work/bus.address" || { echo "dbus-daemon did not start"; cat "$work/dbus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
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

start_toy
if typed_key_draws a; then pass "a typed key draws a balloon before any steal"; else fail "no balloon even before a steal"; fi
for kind in dialog activate set-focus cover; do
    steal xfwm4 "$kind" || break
done
qu_ends_it xfwm4

# Another client holds the keyboard while the toy starts and lets it go:
# the toy's first grab is refused, and the keyboard must still end up its.
"$steal" hold >"$work/hold.out" 2>&1 &
holder=$!
pids+=("$holder")
wait_for 10 grep -q grabbed "$work/hold.out"
launch_toy 15 env XDG_RUNTIME_DIR="$work/toy-run" SDL_AUDIODRIVER=dummy "$toy" --mute ||
    { echo "FAIL: no window: $(cat "$work/err.txt")"; exit 1; }
sleep 1
# Its window over the toy, as a screen lock's, is left there while it holds the keyboard.
kill -USR1 "$holder"
sleep 1
if orange_shown; then pass "grab refused at the start: the holder's window stays on top"; else fail "grab refused at the start: the toy pushed the holder's window down"; fi
kill "$holder"
wait "$holder" 2>/dev/null
# shellcheck disable=SC2016 # expanded by the inner shell
wait_for 5 sh -c '[ "$("$1")" = held ]' sh "$grab_probe"
held=$("$grab_probe")
if [ "$held" = held ]; then pass "grab refused at the start: the keyboard is the toy's once let go"; else fail "grab refused at the start: keyboard $held"; fi
xdotool key space  # past the intro
sleep 0.5
if typed_key_draws a; then pass "grab refused at the start: a typed key draws a balloon"; else fail "grab refused at the start: the typed key drew nothing"; fi
qu_ends_it "grab refused at the start"

finish
