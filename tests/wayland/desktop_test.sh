#!/bin/sh
# One desktop's test (desktop_test.py) in a namespace of its own.
# Usage: desktop_test.sh gnome|kde|sway|cage TOY KEYS_TOOL OUTDIR SESSION_ENTRY CURSOR_PROBE
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the desktop tests need root (a private namespace for each compositor)" >&2
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
desktop=$1 toy=$2 keys=$3 out=$4 entry=$5 cursor=$6
rm -rf "$out"
mkdir -p "$out"
chmod 1777 "$out"
bus=0
[ "$desktop" = gnome ] && bus=1
TIZZY_NS_SYSBUS=$bus TIZZY_NS_KEEP="$(dirname "$toy") $(dirname "$keys") $(dirname "$cursor") $out $here" \
    "$here/in_namespace.sh" /usr/bin/python3 "$here/desktop_test.py" "$desktop" "$toy" "$keys" "$out" "$entry" "$cursor"
