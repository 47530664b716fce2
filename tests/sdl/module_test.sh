#!/usr/bin/env bash
# The program without SDL: what it links, where it finds tizzymop-sdl.so,
# and what a missing or broken module leaves of a run. No display is
# needed: a found module says it cannot open one.
# Usage: module_test.sh TIZZYMOP MODULE MODULE_FROM_BINDIR
set -u

toy=${1:?usage: module_test.sh TIZZYMOP MODULE MODULE_FROM_BINDIR}
module=${2:?}
from_bindir=${3:?}
# shellcheck source=../harness.sh
. "$(dirname "$0")/../harness.sh"
export XDG_RUNTIME_DIR=$work HOME=$work
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

# --- what the program links: none of the window's or the sound's libraries
needed=$(readelf -d "$toy" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then fail "readelf lists nothing the program needs"; fi
for lib in libSDL2 libpulse libwayland-client libasound; do
    if grep -q "^$lib" <<<"$needed"; then fail "the program links $lib"; else pass "the program does not link $lib"; fi
done

# --- what the module shows: its table and the EGL calls, nothing else
shown=$(readelf --dyn-syms -W "$module" | awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" { sub(/@.*/, "", $8); print $8 }' |
    grep -v '^egl' | sort -u)
check "the module exports only its table and EGL's calls" test "$shown" = tizzymop_sdl_module

# A copy of the program at PATH with, or without, a module at MODULE_AT.
lay_out() {  # name program-path [module-path module-source]
    local dir=$work/$1
    mkdir -p "$(dirname "$dir/$2")"
    cp "$toy" "$dir/$2"
    if [ $# -ge 4 ]; then
        mkdir -p "$(dirname "$dir/$3")"
        cp "$4" "$dir/$3"
    fi
}
# Runs a window from the copy; sets status and said.
run_window() {  # name program-path
    said=$(cd "$work" && "$work/$1/$2" --windowed --mute 2>&1 >/dev/null)
    status=$?
}

printf 'not a library\n' >"$work/garbage.so"
libc=$(ldd "$toy" | awk '$1 ~ /^libc\.so/ { print $3 }')
# name | program | module at | module | what it must say
cases=(
    "beside|tizzymop|tizzymop-sdl.so|$module|cannot open a display"
    "installed|bin/tizzymop|bin/$from_bindir/tizzymop-sdl.so|$module|cannot open a display"
    "missing|tizzymop|||without the SDL module (tizzymop-sdl.so is neither beside"
    "not_elf|tizzymop|tizzymop-sdl.so|$work/garbage.so|without the SDL module ($work/not_elf/tizzymop-sdl.so: "
    "not_ours|tizzymop|tizzymop-sdl.so|$libc|is not tizzymop's SDL module"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name program at source expect <<<"$c"
    if [ -n "$at" ]; then lay_out "$name" "$program" "$at" "$source"; else lay_out "$name" "$program"; fi
    run_window "$name" "$program"
    if [ "$status" = 1 ] && grep -qF -- "$expect" <<<"$said"; then
        pass "$name: status 1, says '$expect'"
    else
        fail "$name: status $status, said: $said"
    fi
done

# The folder it is run from is no place to look, nor are the variables
# that choose where libraries come from.
cp "$module" "$work/tizzymop-sdl.so"
said=$(cd "$work" && LD_LIBRARY_PATH=$work "$work/missing/tizzymop" --windowed --mute 2>&1 >/dev/null)
check "a module in the current folder is not loaded" grep -qF "without the SDL module" <<<"$said"

# What needs no window needs no module.
# shellcheck disable=SC2317 # called through check
version_runs() { "$work/missing/tizzymop" --version >/dev/null; }
# shellcheck disable=SC2317
headless_runs() { (cd "$work" && "$work/missing/tizzymop" --headless --keys=QU >/dev/null); }
check "--version runs without the module" version_runs
check "a headless run needs no module" headless_runs

finish
