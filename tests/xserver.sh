# shellcheck shell=sh
# Sourced by whatever needs an X server of its own: the shell tests, .ci/run
# and scripts/ (sh or bash). The server picks a free display number itself
# (-displayfd: it takes the first whose lock it can make), so runs at the
# same time never race for one, and none is ever fixed.

# Starts Xvfb with a screen of SIZE (WxH), its output in LOG; sets display
# (like :3) and xvfb_pid, exports DISPLAY, and returns once the server takes
# connections.
start_xvfb() {
    start_x_server "$2" Xvfb -screen 0 "${1}x24" -nolisten tcp
}

# The same with Xvnc (TigerVNC), whose screen changes size when xrandr asks
# (Xvfb's cannot); it takes no connection from outside.
start_xvnc() {
    start_x_server "$2" Xvnc -geometry "$1" -depth 24 -SecurityTypes None -rfbport -1 -nolisten tcp
}

# start_x_server LOG SERVER ARGS...: the server writes its number to fd 3
# only once it takes connections.
start_x_server() {
    xserver_log=$1
    shift
    xserver_number=$xserver_log.display
    : >"$xserver_number"
    "$@" -displayfd 3 3>"$xserver_number" >"$xserver_log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [ "$(wc -l <"$xserver_number")" -ge 1 ]; then
            display=:$(head -n 1 "$xserver_number")
            export DISPLAY="$display"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$1 did not start"
    cat "$xserver_log"
    return 1
}

# For a program that starts its own server on the number it is given
# (measure-gui): a number no server holds now. Another run may take it first;
# where we start the server, start_xvfb is the way.
free_display() {
    for n in $(seq 100 250); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return 0
        fi
    done
    echo "no free X display" >&2
    return 1
}
