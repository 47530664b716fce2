# Sourced by the tests that need an X server of their own (bash).

# Prints a display number that no X server on this machine uses, like :90.
free_display() {
    local n
    for n in $(seq 90 200); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return 0
        fi
    done
    echo "no free X display" >&2
    return 1
}

# Starts Xvfb with a screen of SIZE (WxH) on a free display, its output in
# LOG; exports DISPLAY, sets xvfb_pid, and returns once the server answers.
start_xvfb() {
    local size=$1 log=$2
    display=$(free_display) || return 1
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    await_x Xvfb "$log"
}

# The same with Xvnc (TigerVNC), whose screen changes size when xrandr asks
# (Xvfb's cannot); it takes no connection from outside.
start_xvnc() {
    local size=$1 log=$2
    display=$(free_display) || return 1
    Xvnc "$display" -geometry "$size" -depth 24 -SecurityTypes None -rfbport -1 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    await_x Xvnc "$log"
}

await_x() {
    export DISPLAY=$display
    for _ in $(seq 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "$1 did not start"
    cat "$2"
    return 1
}

# The whole screen's checksum once it has been still for a quarter second
# (or after ten seconds of change).
settled_screen() {
    local last= now
    for _ in $(seq 40); do
        sleep 0.25
        now=$(import -window root rgb:- 2>/dev/null | md5sum)
        [ "$now" = "$last" ] && break
        last=$now
    done
    echo "$last"
}
