#!/bin/sh
# Runs a command as the user nobody in a private mount and network
# namespace, with a private /tmp (so its X display numbers, sockets and
# abstract sockets are its own), no systemd to be found, and with
# TIZZY_NS_SYSBUS=1 a private D-Bus system bus (GNOME Shell wants one).
# Directories named in TIZZY_NS_KEEP (under /tmp) stay visible inside.
# Root only: exits 77 (skip) with a message otherwise.
# Usage: in_namespace.sh COMMAND [ARG...]
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the desktop tests need root (a private namespace for each compositor)" >&2
    exit 77
fi
if [ "${TIZZY_NS_INSIDE:-}" != 1 ]; then
    TIZZY_NS_INSIDE=1 exec unshare -m -n "$0" "$@"
fi
mount --make-rprivate /
ip link set lo up 2>/dev/null || true
tmp=$(mktemp -d /tmp/tizzy-ns.XXXXXX)
mount -t tmpfs -o mode=1777 tizzy-tmp "$tmp"
for d in ${TIZZY_NS_KEEP:-}; do
    case "$d" in /tmp/*) [ -d "$d" ] || continue ;; *) continue ;; esac
    mkdir -p "$tmp/${d#/tmp/}"
    mount --bind "$d" "$tmp/${d#/tmp/}"
done
mount --rbind "$tmp" /tmp
mkdir -m 1777 /tmp/.X11-unix
# With no systemd running, a leftover /run/systemd/seats makes GNOME Shell
# look for logind.
[ -d /run/systemd ] && mount -t tmpfs -o mode=755 tizzy-hide /run/systemd
bus=
if [ "${TIZZY_NS_SYSBUS:-}" = 1 ]; then
    mkdir -p /run/dbus
    mount -t tmpfs -o mode=755 tizzy-dbus /run/dbus
    bus=$(dbus-daemon --system --fork --nopidfile --print-pid)
fi
home=/tmp/home
rt=/tmp/runtime
mkdir -p "$home" "$rt"
chown nobody "$home" "$rt"
chmod 700 "$rt"
cd /tmp
status=0
# The home is new and empty; TIZZYMOP_TEST_ROOT keeps the machine's
# /etc/tizzymop.conf from the toy as well.
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$rt" LANG=C.UTF-8 \
    TIZZYMOP_TEST_ROOT=/tmp/root dbus-run-session -- "$@" || status=$?
[ -n "$bus" ] && kill "$bus" 2>/dev/null
exit "$status"
