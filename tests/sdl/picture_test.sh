#!/usr/bin/env bash
# The picture in the real window is the headless picture scaled by the
# layout rule: a text screen, a balloon and a pop, full screen on a bare X
# server (no window manager: the toy takes the whole screen itself) at an
# exact scale (1280x960, 640x480 twice) and a non-exact one (1024x768);
# and when the screen changes size under it (xrandr on Xvnc: 1920x1080 to
# 800x600, then 1280x1024), the picture follows, whole and 4:3 again.
# Usage: picture_test.sh TIZZYMOP PICTURE_CHECK
set -u

toy=${1:?usage: picture_test.sh TIZZYMOP PICTURE_CHECK}
check=${2:?usage: picture_test.sh TIZZYMOP PICTURE_CHECK}
# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"

# The headless pictures for the same keys, the random numbers seeded by
# the same second: for each second EPOCH_FROM..EPOCH_TO the window's run may
# have started in, balloon-EPOCH.png, the number of down arrows that shrink
# that balloon to nothing (downs-EPOCH) and the picture after its pop.
headless() { "$toy" --headless "$@" >/dev/null 2>"$work/headless.err" || { echo "headless run failed: $(cat "$work/headless.err")"; exit 1; }; }
headless_shots() {
    local epoch downs k
    for epoch in $(seq "$1" "$2"); do
        [ -e "$work/downs-$epoch" ] && continue
        headless --epoch="$epoch" --keys="<shot $work/intro.png>xa<shot $work/balloon-$epoch.png>"
        downs=
        for k in 1 2 3 4 5 6 7 8; do
            downs="$downs<down>"
            headless --epoch="$epoch" --keys="xa$downs<shot $work/pop-$epoch.png>" --trace="$work/trace.jsonl"
            # the vanished balloon's rings, then the pop
            if grep -q '"call":"circle"' "$work/trace.jsonl"; then
                echo "$k" >"$work/downs-$epoch"
                break
            fi
        done
        [ -e "$work/downs-$epoch" ] || { echo "no pop after 8 down arrows"; exit 1; }
    done
}

export XDG_RUNTIME_DIR=$work
export SDL_AUDIODRIVER=dummy

# shows WHAT TIMEOUT_MS PNG...: the screen comes to show one of them;
# matched is the one it showed
shows() {
    local what=$1 timeout=$2 said
    shift 2
    matched=
    if said=$("$check" "$timeout" "$@"); then
        pass "$what: ${said##*/}"
        matched=$(echo "$said" | awk '{print $2}')
    else
        fail "$what: $said"
    fi
}

for size in 1280x960 1024x768; do
    start_xvfb "$size" "$work/xvfb.log" || exit 1

    from=$(date +%s)
    if launch_toy 10 "$toy" --mute; then
        to=$(date +%s)
        headless_shots "$from" "$to"
        # the cursor blinks: some grab within the time shows the headless phase
        shows "$size text screen" 5000 "$work/intro.png"
        xdotool key x
        xdotool key a
        balloons=()
        for epoch in $(seq "$from" "$to"); do balloons+=("$work/balloon-$epoch.png"); done
        shows "$size balloon" 5000 "${balloons[@]}"
        if [ -n "$matched" ]; then
            epoch=${matched##*balloon-}
            epoch=${epoch%.png}
            for _ in $(seq "$(cat "$work/downs-$epoch")"); do
                xdotool key Down
                sleep 0.3
            done
            # the balloon vanishes, the rings grow, the giant balloon pops to its tunes
            shows "$size pop" 40000 "$work/pop-$epoch.png"
        fi
        xdotool key q u
        end_status
        [ "$status" = hung ] && fail "$size: Q U did not end it"
    else
        fail "$size: no window within 10 s: $(cat "$work/err.txt")"
        kill -KILL "$toy_pid" 2>/dev/null
        wait "$toy_pid" 2>/dev/null
    fi
    toy_pid=
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done

# --- the screen changes size under the toy
start_xvnc 1920x1080 "$work/xvnc.log" || exit 1
headless --keys="<shot $work/intro.png>"
if launch_toy 10 "$toy" --mute; then
    shows "1920x1080 text screen" 5000 "$work/intro.png"
    for size in 800x600 1280x1024; do
        if xrandr -s "$size" >/dev/null 2>&1 && [ "$(xdotool getdisplaygeometry | tr ' ' x)" = "$size" ]; then
            shows "the screen made $size: text screen" 5000 "$work/intro.png"
        else
            fail "xrandr could not make the screen $size"
        fi
    done
    kill "$toy_pid" 2>/dev/null
else
    fail "Xvnc: no window within 10 s: $(cat "$work/err.txt")"
    kill -KILL "$toy_pid" 2>/dev/null
fi
wait "$toy_pid" 2>/dev/null
toy_pid=
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=

finish
