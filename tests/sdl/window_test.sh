#!/usr/bin/env bash
# The toy in a real window under Xvfb: what it shows, that keys reach it,
# and every way it can end.
# Usage: window_test.sh TIZZYMOP [WM_CLOSE_HELPER [GRAB_PROBE [GROUP_KEYS]]]
set -u

toy=${1:?usage: window_test.sh TIZZYMOP [WM_CLOSE_HELPER]}
wm_close=${2:-}
grab_probe=${3:-}
group_keys=${4:-}
# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"
start_xvfb 1024x768 "$work/xvfb.log" || exit 1

# Its own lock directory, so a copy the user runs does not get in the way.
export XDG_RUNTIME_DIR=$work
export SDL_AUDIODRIVER=dummy

start_toy() {
    # a shell's background job ignores SIGINT and SIGQUIT unless told otherwise;
    # mute='' leaves the flag out, as no word at all
    # shellcheck disable=SC2086
    launch_toy 10 env --default-signal=INT,QUIT "$toy" --windowed ${mute---mute} "$@"
}

shot() { sleep 0.7; import -window root "$work/$1.png"; }
# Largest brightness and saturation anywhere on the screen, 0..1.
brightest() { convert "$work/$1.png" -colorspace Gray -format '%[fx:maxima]' info:; }
most_saturated() { convert "$work/$1.png" -colorspace HSL -channel G -separate -format '%[fx:maxima]' info:; }
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# --- the intro, a balloon, the keys that end it
if start_toy; then
    pass "window appears"
    shot intro
    if above "$(brightest intro)" 0.5; then pass "intro text is shown"; else fail "intro screen is black"; fi
    if above "$(most_saturated intro)" 0.2; then fail "intro text screen has colour in it"; fi

    "$toy" --windowed --mute >"$work/second.out" 2>"$work/second.err"
    second=$?
    if [ "$second" = 1 ] && grep -qi "already running" "$work/second.err"; then
        pass "a second copy says so and ends with 1"
    else
        fail "second copy: status $second, said: $(cat "$work/second.err")"
    fi

    key space
    key a
    shot balloon
    if differs intro balloon; then pass "keys change the picture"; else fail "picture did not change after keys"; fi
    if above "$(most_saturated balloon)" 0.5; then pass "a coloured balloon is drawn"; else fail "no balloon colour"; fi

    # A desktop answers Alt+F4 with a close request: the toy takes the key
    # and ignores the close that follows it. Alt+F1 then grows the balloon,
    # so the key really arrived.
    shot before_alt
    key alt+F4
    [ -n "$wm_close" ] && "$wm_close" "$window"
    key alt+F1
    shot after_alt
    if kill -0 "$toy_pid" 2>/dev/null; then pass "Alt+F4 and the close after it are just a key"; else fail "Alt+F4 closed the toy"; fi
    if differs before_alt after_alt; then pass "Alt+F1 reaches the toy and grows the balloon"; else fail "Alt+F1 changed nothing"; fi

    key q u
    end_status
    if [ "$status" = 0 ]; then pass "Q U ends it with 0"; else fail "Q U: status $status"; fi
else
    fail "no window within 10 s: $(cat "$work/err.txt")"
    kill "$toy_pid" 2>/dev/null
fi

# --- the key log: only when asked for, a line a key, a window event, the start
if TIZZYMOP_KEY_LOG=$work/keys.log start_toy; then
    sleep 0.5
    key a shift+b Up
    sleep 0.5
    if grep -q " start driver=x11 path=x11" "$work/keys.log" &&
        grep -Eq "^[0-9]+ key A sc=4 mod=0x0$" "$work/keys.log" &&
        grep -Eq "^[0-9]+ key B sc=5 mod=0x1$" "$work/keys.log" &&
        grep -Eq "^[0-9]+ key Up sc=82 mod=0x0$" "$work/keys.log" &&
        grep -Eq "^[0-9]+ window (shown|exposed|focus_gained) -?[0-9]+ -?[0-9]+$" "$work/keys.log"; then
        pass "the key log has the start, each key and the window's events"
    else
        fail "key log: $(cat "$work/keys.log" 2>&1)"
    fi
    key q u
    end_status
    # the key log's monotonic clock is the system's: its lines are in the past
    first=$(head -c 20 "$work/keys.log" | cut -d' ' -f1)
    up_us=$(awk '{ printf "%.0f", $1 * 1000000 }' /proc/uptime)
    if [ "$status" = 0 ] && [ -n "$first" ] && [ "$first" -le "$up_us" ] && [ "$first" -gt $((up_us - 60000000)) ]; then
        pass "key log times are the monotonic clock's microseconds"
    else
        fail "key log times: first $first, now $up_us, status $status"
    fi
else
    fail "no window with the key log: $(cat "$work/err.txt")"
fi

# --- the settings: the system's file, then the user's; a line that cannot be
# used is told with its place
mkdir -p "$TIZZYMOP_TEST_ROOT/etc" "$XDG_CONFIG_HOME/tizzymop"
echo "volume = loud" >"$TIZZYMOP_TEST_ROOT/etc/tizzymop.conf"
printf '# the child\nmute = maybe\n' >"$XDG_CONFIG_HOME/tizzymop/tizzymop.conf"
if start_toy; then
    # read before the window opens: nothing to wait for
    kill -TERM "$toy_pid"
    end_status
    if [ "$status" = 0 ] &&
        grep -qx "tizzymop: $TIZZYMOP_TEST_ROOT/etc/tizzymop.conf:1: volume wants .*" "$work/err.txt" &&
        grep -qx "tizzymop: $XDG_CONFIG_HOME/tizzymop/tizzymop.conf:2: mute wants .*" "$work/err.txt"; then
        pass "the test's own system and user settings are read, and a bad line told with its place"
    else
        fail "settings: status $status, said: $(cat "$work/err.txt")"
    fi
else
    fail "no window with the settings files: $(cat "$work/err.txt")"
fi
rm -f "$TIZZYMOP_TEST_ROOT/etc/tizzymop.conf" "$XDG_CONFIG_HOME/tizzymop/tizzymop.conf"

# --- a Russian layout: a letter the code page has not got gives what its
# key's place gives on a PC, so it draws a balloon, and Q U (short i, ghe)
# still end it. Set while the toy is connected: with no client left, the
# server resets to its own layout.
if start_toy; then
    setxkbmap ru
    key Cyrillic_ef
    shot ru_played
    key Cyrillic_ef
    shot ru_balloon
    if differs ru_played ru_balloon && above "$(most_saturated ru_balloon)" 0.5; then
        pass "a Russian letter draws a balloon"
    else
        fail "a Russian letter drew nothing"
    fi
    key Cyrillic_shorti Cyrillic_ghe
    end_status
    if [ "$status" = 0 ]; then pass "Q U on a Russian layout ends it with 0"; else fail "Q U on a Russian layout: status $status"; fi
    setxkbmap us
else
    fail "no window for the Russian layout: $(cat "$work/err.txt")"
fi

# --- Greek and Hebrew put signs the PC has on the Q key (; and /): on a
# layout of another script every letter key goes by its place all the same.
# The keys by their X key codes: Q is 24, U is 30.
for layout in gr il; do
    if start_toy; then
        setxkbmap "$layout"
        key space 24 30
        end_status
        if [ "$status" = 0 ]; then pass "Q U on the $layout layout ends it with 0"; else fail "Q U on $layout: status $status"; fi
        setxkbmap us
    else
        fail "no window for the $layout layout: $(cat "$work/err.txt")"
    fi
done

# --- a layout switched in play, followed from the first key after the
# switch both ways: Greek to French, where the M key types a comma, and US
# to Greek, where Q U end it. (SDL does not follow an XKB group switch.)
if [ -n "$group_keys" ]; then
    if TIZZYMOP_KEY_LOG=$work/switch.log start_toy; then
        sleep 0.5
        setxkbmap -layout gr,fr
        "$group_keys" "$window" 0 65
        : >"$work/switch.log"
        "$group_keys" "$window" 1 58
        sleep 0.3
        if grep -Eq " typed 0x332c$" "$work/switch.log"; then
            pass "switched from Greek to French, the M key types French's comma"
        else
            fail "gr,fr switched, the M key typed: $(grep typed "$work/switch.log" | tr '\n' ' ')"
        fi
        setxkbmap -layout us,gr
        "$group_keys" "$window" 1 24 30
        end_status
        if [ "$status" = 0 ]; then pass "switched from US to Greek, Q U end it with 0"; else fail "us,gr switched, Q U: status $status"; fi
        setxkbmap us
    else
        fail "no window for the switch of layout: $(cat "$work/err.txt")"
    fi
fi

# --- dead keys: each layout's accents give the code page's letters (the
# toy reads its own small compose table, not the locale's)
if TIZZYMOP_KEY_LOG=$work/dead.log start_toy; then
    sleep 0.5
    key space
    for case in "de dead_acute e 0x82" "de dead_circumflex o 0x93" "fr dead_diaeresis u 0x81" "fr dead_grave a 0x85"; do
        read -r layout dead letter code <<<"$case"
        setxkbmap "$layout"
        : >"$work/dead.log"
        key "$dead" "$letter"
        sleep 0.3
        if grep -Eq " typed 0x..${code#0x}$" "$work/dead.log"; then
            pass "$layout: $dead $letter types $code"
        else
            fail "$layout: $dead $letter typed: $(grep typed "$work/dead.log" | tr '\n' ' ')"
        fi
    done
    setxkbmap us
    key q u
    end_status
else
    fail "no window for the dead keys: $(cat "$work/err.txt")"
fi

# --- the window manager's close
if [ -n "$wm_close" ]; then
    if start_toy; then
        sleep 0.5
        "$wm_close" "$window"
        end_status
        if [ "$status" = 0 ]; then pass "window close ends it with 0"; else fail "window close: status $status"; fi
    else
        fail "no window for the close test"
    fi
fi

# --- SIGINT, as Ctrl+C in the terminal that started it
if start_toy; then
    sleep 0.5
    key space a
    kill -INT "$toy_pid"
    end_status
    if [ "$status" = 0 ]; then pass "SIGINT ends it with 0"; else fail "SIGINT: status $status"; fi
else
    fail "no window for the SIGINT test"
fi

# --- SIGTERM, on the intro and in the middle of play
for when in intro play; do
    if start_toy; then
        sleep 0.5
        if [ "$when" = play ]; then
            key space
            key Up Up Up
        fi
        kill -TERM "$toy_pid"
        end_status
        if [ "$status" = 0 ]; then pass "SIGTERM during $when ends it with 0"; else fail "SIGTERM during $when: status $status"; fi
    else
        fail "no window for the SIGTERM test"
    fi
done

# --- an error exit leaves its advice on screen until a key
if start_toy --adapter=none; then
    shot advice
    if kill -0 "$toy_pid" 2>/dev/null && above "$(brightest advice)" 0.5; then
        pass "the error advice stays on screen"
    else
        fail "the error advice did not stay"
    fi
    key space
    end_status
    if [ "$status" = 254 ] && grep -q "Program error number: -2" "$work/out.txt"; then
        pass "a key after the advice ends it with 254"
    else
        fail "error exit: status $status"
    fi
else
    fail "no window for the error exit: $(cat "$work/err.txt")"
fi

# --- full screen holds the keyboard, so desktop shortcuts reach the toy
if [ -n "$grab_probe" ]; then
    for grab in grab no-grab; do
        flag=""
        [ "$grab" = no-grab ] && flag=--no-grab
        # shellcheck disable=SC2086 # no flag is no word
        launch_toy 10 "$toy" --mute $flag
        sleep 1
        held=$("$grab_probe")
        kill -TERM "$toy_pid"
        end_status
        want=held
        [ "$grab" = no-grab ] && want=free
        if [ "$held" = "$want" ] && [ "$status" = 0 ]; then
            pass "full screen, $grab: keyboard $held"
        else
            fail "full screen, $grab: keyboard $held (wanted $want), status $status"
        fi
    done
fi

# --- in the middle of a pop: shrink the balloon to nothing, the giant one pops
# Milliseconds until the toy is gone, up to 5 s.
gone_within() {
    local from=$1
    for _ in $(seq 500); do
        kill -0 "$toy_pid" 2>/dev/null || break
        sleep 0.01
    done
    echo $(( $(now_ms) - from ))
}
# SIGHUP (the terminal closed) and SIGQUIT end it as SIGTERM does.
for how in sigterm sighup sigquit close; do
    [ "$how" = close ] && [ -z "$wm_close" ] && continue
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/pop-$how.raw"
    if mute='' start_toy; then
        sleep 0.5
        key space
        for _ in 1 2 3 4 5 6; do key Down; sleep 0.1; done
        sleep 5  # the hum and rings take about 4 s, then the burst plays
        from=$(now_ms)
        case $how in
            sigterm) kill -TERM "$toy_pid" ;;
            sighup) kill -HUP "$toy_pid" ;;
            sigquit) kill -QUIT "$toy_pid" ;;
            close) "$wm_close" "$window" ;;
        esac
        took=$(gone_within "$from")
        end_status
        # How long it took is reported, not judged: that is for the benchmarks.
        if [ "$status" = 0 ]; then
            pass "$how during the pop tune ends it with 0 (in $took ms)"
        else
            fail "$how during the pop tune: status $status after $took ms"
        fi
        # The last 10 ms written are silence: nothing left ringing.
        tail_peak=$(tail -c 1920 "$work/pop-$how.raw" | od -An -v -tf4 | awk '{for(i=1;i<=NF;i++){v=$i<0?-$i:$i; if(v>m)m=v}} END{print m+0}')
        loud=$(head -c 4800000 "$work/pop-$how.raw" | od -An -v -tf4 | awk '{for(i=1;i<=NF;i++){v=$i<0?-$i:$i; if(v>m)m=v}} END{print m+0}')
        if above "$loud" 0.05 && ! above "$tail_peak" 0.01; then
            pass "$how: the speaker was playing ($loud) and ends silent ($tail_peak)"
        else
            fail "$how: speaker peak $loud, at the end $tail_peak"
        fi
    else
        fail "no window for the $how-during-pop test"
    fi
    export SDL_AUDIODRIVER=dummy
    unset SDL_DISKAUDIOFILE
done

# --- a signal while the window is still being made ends it there and then:
# with the X server frozen the toy is stuck opening its window, and must end
# on SIGTERM without waiting for the window (nothing of the intro printed).
caught_term() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (( 0x$mask & 0x4000 ))
}
kill -STOP "$xvfb_pid"
env --default-signal=INT "$toy" --windowed --mute >"$work/out.txt" 2>"$work/err.txt" &
toy_pid=$!
for _ in $(seq 500); do caught_term "$toy_pid" && break; sleep 0.02; done
sleep 0.3
kill -TERM "$toy_pid"
for _ in $(seq 50); do kill -0 "$toy_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$toy_pid" 2>/dev/null; then
    kill -CONT "$xvfb_pid"
    end_status
    fail "SIGTERM while the window is being made waited for the window (then status $status, printed $(wc -c <"$work/out.txt") bytes)"
else
    kill -CONT "$xvfb_pid"
    wait "$toy_pid"
    status=$?
    if [ "$status" = 0 ] && [ ! -s "$work/out.txt" ]; then
        pass "SIGTERM while the window is being made ends it at once with 0"
    else
        fail "SIGTERM while the window is being made: status $status, printed: $(head -c 200 "$work/out.txt")"
    fi
fi
xdotool getdisplaygeometry >/dev/null 2>&1 || sleep 1

# --- no session bus: D-Bus must not start one that outlives the toy
bus_left() {
    for p in $(pgrep -x dbus-daemon; pgrep -x dbus-launch); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$p"
    done
}
saved_bus=${DBUS_SESSION_BUS_ADDRESS-}
unset DBUS_SESSION_BUS_ADDRESS
if start_toy; then
    sleep 0.5
    key space a
    kill -TERM "$toy_pid"
    end_status
    sleep 0.5
    left=$(bus_left)
    if [ "$status" = 0 ] && [ -z "$left" ]; then
        pass "no session bus: nothing left running after the toy"
    else
        fail "no session bus: status $status, left running: $(for p in $left; do ps -o args= -p "$p"; done)"
        for p in $left; do kill "$p" 2>/dev/null; done
    fi
else
    fail "no window without a session bus: $(cat "$work/err.txt")"
fi
[ -n "$saved_bus" ] && export DBUS_SESSION_BUS_ADDRESS=$saved_bus

# --- no sound card: plays silently, says so once
if SDL_AUDIODRIVER=nosuchdriver mute='' start_toy; then
    sleep 0.5
    key space
    key a b
    sleep 0.5
    if kill -0 "$toy_pid" 2>/dev/null; then pass "plays on without a sound card"; else fail "ended without a sound card"; fi
    key q u
    end_status
    said=$(grep -ci "sound" "$work/err.txt")
    if [ "$status" = 0 ] && [ "$said" = 1 ]; then
        pass "no sound card: one warning, status 0"
    else
        fail "no sound card: status $status, warnings: $(cat "$work/err.txt")"
    fi
else
    fail "no window without a sound card: $(cat "$work/err.txt")"
fi

# --- no display at all: a clear message and a failing status, no crash
env -u DISPLAY "$toy" --windowed --mute >"$work/nodisplay.out" 2>"$work/nodisplay.err"
nodisplay=$?
if [ "$nodisplay" != 0 ] && [ "$nodisplay" -lt 128 ] && grep -qi "display" "$work/nodisplay.err"; then
    pass "no display: status $nodisplay, said: $(head -1 "$work/nodisplay.err")"
else
    fail "no display: status $nodisplay, said: $(cat "$work/nodisplay.err")"
fi

finish
