#!/bin/sh
# One desktop's test (desktop_test.py) in a namespace of its own. The toy,
# the tools and the test are copied to a folder under /tmp first, so that
# the user nobody can reach them wherever the build is (a home folder may
# be closed to others); what the test leaves (logs, pictures) comes back to
# OUTDIR.
# Usage: desktop_test.sh gnome|kde|sway|cage TOY KEYS_TOOL OUTDIR SESSION_ENTRY CURSOR_PROBE
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the desktop tests need root (a private namespace for each compositor)" >&2
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
desktop=$1 toy=$2 keys=$3 out=$4 entry=$5 cursor=$6
stage=$(mktemp -d /tmp/tizzy-desktop.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$toy" "$stage/tizzymop"
cp "$(dirname "$toy")/tizzymop-sdl.so" "$stage/"  # its window, beside it as in the build
cp "$keys" "$cursor" "$entry" "$here/desktop_test.py" "$stage/"
cp -r "$here/gnome-probe" "$stage/"
mkdir "$stage/out"
chmod -R go+rX "$stage"
chmod 1777 "$stage/out"
bus=0
[ "$desktop" = gnome ] && bus=1
status=0
TIZZY_NS_SYSBUS=$bus TIZZY_NS_KEEP="$stage" "$here/in_namespace.sh" /usr/bin/python3 "$stage/desktop_test.py" \
    "$desktop" "$stage/tizzymop" "$stage/$(basename "$keys")" "$stage/out" "$stage/$(basename "$entry")" \
    "$stage/$(basename "$cursor")" || status=$?
rm -rf "$out"
mkdir -p "$out"
cp -r "$stage/out/." "$out/" 2>/dev/null || true
exit "$status"
