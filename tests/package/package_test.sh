#!/usr/bin/env bash
# The toy as a family gets it: the Debian package and its checks, an install
# with cmake into a staging directory, and the child's login session started
# as a display manager would, on an X server with no window manager.
# Usage: tests/package/package_test.sh [GRAB_PROBE]
# Builds build-pkg (cmake) and build-pkg/deb (scripts/build-deb).
set -u
cd "$(dirname "$0")/../.." || exit 1
root=$PWD
grab_probe=${1:-}
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-"nocheck parallel=2"}
session_pid=

# shellcheck source=../harness.sh
. tests/harness.sh
# shellcheck disable=SC2317 # the harness runs it at exit
test_cleanup() {
    [ -n "$session_pid" ] && kill "$session_pid" 2>/dev/null
}

version=$(sed -n 's/^project(tizzymop VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)

# What the install rules promise, under the prefix; BINDIR, LIBDIR and the
# man page's name differ between the package and a plain install.
promised() {  # promised BINDIR MAN_SUFFIX LIBDIR
    echo "$1/tizzymop"
    echo "$3/tizzymop/tizzymop-sdl.so"
    echo "share/applications/tizzymop.desktop"
    echo "share/xsessions/tizzymop.desktop"
    echo "share/wayland-sessions/tizzymop.desktop"
    for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/tizzymop.png"; done
    echo "share/icons/hicolor/scalable/apps/tizzymop.svg"
    echo "share/man/man6/tizzymop.6$2"
    echo "share/metainfo/org.tizzymop.tizzymop.metainfo.xml"
    echo "share/doc/tizzymop/README.md$2"
    echo "share/doc/tizzymop/examples/50-no-vt-switch.conf"
}

# The checks a tree of installed files must pass, the package's or cmake's.
# check_tree ROOT PREFIX BINDIR
check_tree() {
    local tree=$1 prefix=$2 bindir=$3 where=$4 out
    for f in "$tree$prefix"/share/applications/*.desktop "$tree$prefix"/share/xsessions/*.desktop \
        "$tree$prefix"/share/wayland-sessions/*.desktop; do
        out=$(desktop-file-validate "$f" 2>&1)
        if [ -z "$out" ]; then pass "$where: desktop-file-validate ${f#"$tree"}"; else fail "$where: ${f#"$tree"}: $out"; fi
    done
    local app="$tree$prefix/share/applications/tizzymop.desktop" session="$tree$prefix/share/xsessions/tizzymop.desktop"
    local binary="$prefix/$bindir/tizzymop"
    check "$where: the menu entry starts $binary full screen, with the icon, in Game;KidsGame;" \
        grep -qx "Exec=$binary" "$app"
    check "$where: the menu entry has its icon, categories and window class" \
        test "$(grep -E '^(Icon|Categories|StartupWMClass)=' "$app" | sort | tr '\n' ' ')" = \
        "Categories=Game;KidsGame; Icon=tizzymop StartupWMClass=Tizzymop "
    check "$where: the session runs $binary and nothing else" \
        test "$(grep -E '^(Try)?Exec=' "$session" | sort | tr '\n' ' ')" = "Exec=$binary TryExec=$binary "
    check "$where: the Wayland session runs $binary alone under cage, shown only where cage is" \
        test "$(grep -E '^(Try)?Exec=' "$tree$prefix/share/wayland-sessions/tizzymop.desktop" | sort | tr '\n' ' ')" = \
        "Exec=cage -- $binary --video=wayland TryExec=cage "
    if out=$(appstreamcli validate --no-net --no-color "$tree$prefix"/share/metainfo/*.metainfo.xml 2>&1); then pass "$where: appstreamcli validate"; else fail "$where: appstreamcli: $out"; fi
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$tree$prefix"/share/man/man6/tizzymop.6* 2>&1 >/dev/null)
    if [ -z "$out" ]; then pass "$where: man --warnings says nothing"; else fail "$where: man --warnings: $out"; fi
    local bad=""
    for size in 16 22 24 32 48 64 128 256; do
        got=$(identify -format '%wx%h' "$tree$prefix/share/icons/hicolor/${size}x${size}/apps/tizzymop.png" 2>&1)
        [ "$got" = "${size}x${size}" ] || bad="$bad ${size}:$got"
    done
    if [ -z "$bad" ]; then pass "$where: hicolor icons are 16 to 256 px"; else fail "$where: icon sizes:$bad"; fi
}

# The installed binary starts, and finds its module where the install put
# it: asked for a window with no display, it is SDL that says there is none.
installed_runs() {  # installed_runs BINARY WHERE
    local said
    check "$2: tizzymop --version runs from where it is installed" \
        sh -c "'$1' --version | grep -qx 'tizzymop $version .*'"
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" "$1" --windowed --mute 2>&1 >/dev/null)
    check "$2: the installed module loads (said: $said)" grep -q "cannot open a display" <<<"$said"
}

# --- the package
echo "building the package (DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS)"
debdir=$root/build-pkg/deb
rm -rf "$debdir"
if ! scripts/build-deb "$debdir" >"$work/build-deb.out" 2>&1; then
    cat "$work/build-deb.out"
    fail "scripts/build-deb"
    finish
fi
deb=$debdir/tizzymop_${version}_${arch}.deb
check "the package is tizzymop_${version}_${arch}.deb, the version of CMakeLists.txt" test -f "$deb"
[ -f "$deb" ] || finish
check "building the package leaves the tree as it was" \
    test -z "$(ls -d obj-* 2>/dev/null; git status --porcelain --ignored -- debian 2>/dev/null | grep -E '^(\?\?|!!)')"
echo "package size: $(stat -c %s "$deb") bytes"

lintian --fail-on error,warning --tag-display-limit 0 "$debdir/tizzymop_${version}_${arch}.changes" >"$work/lintian.out" 2>&1
status=$?
lint=$(grep -v 'running with root privileges' "$work/lintian.out")
echo "lintian said: ${lint:-(nothing)}"
check "lintian --fail-on error,warning" test "$status" = 0

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/deb-files"
{
    promised games .gz "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" | sed 's|^|usr/|'
    echo etc/tizzymop.conf
    echo usr/share/doc/tizzymop/copyright
    echo usr/share/doc/tizzymop/changelog.gz
} | sort >"$work/deb-promised"
if diff "$work/deb-promised" "$work/deb-files" >"$work/deb-diff"; then
    pass "the package holds exactly what the install rules promise"
else
    fail "package file list (< promised, > in the package): $(cat "$work/deb-diff")"
fi
check "/etc/tizzymop.conf is a conffile, so an upgrade keeps a parent's changes" \
    test "$(dpkg-deb -I "$deb" conffiles 2>&1)" = /etc/tizzymop.conf
check "the copyright file keeps the font's notice" \
    sh -c "dpkg-deb --fsys-tarfile '$deb' | tar -xOf - ./usr/share/doc/tizzymop/copyright | grep -q 'Dmitry Bolkhovityanov'"
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies come from shlibs (SDL 2, libpng, libX11): $depends" \
    sh -c "echo '$depends' | grep -q 'libsdl2-2.0-0' && echo '$depends' | grep -q 'libpng16-16' && echo '$depends' | grep -q 'libx11-6'"

# Every pkg-config module the package's build asks for comes from a package
# that debian/control names, or a clean build chroot would miss it.
missing=""
for module in $(find CMakeLists.txt src -name CMakeLists.txt -not -path "src/hosts/web/*" -exec cat {} + | grep -o 'pkg_check_modules([^)]*)' |
    sed 's/pkg_check_modules([A-Z0-9_]*//; s/)//; s/\b\(REQUIRED\|IMPORTED_TARGET\|GLOBAL\)\b//g'); do
    owner=$(dpkg -S "$(pkg-config --variable=pcfiledir "$module")/$module.pc" 2>/dev/null | cut -d: -f1)
    grep -q "^ *\(Build-Depends: *\)\?${owner:-none}[ ,]" debian/control || missing="$missing $module(${owner:-?})"
done
if [ -z "$missing" ]; then pass "Build-Depends names every pkg-config module the build needs"; else fail "not in Build-Depends:$missing"; fi

# What scripts/setup-debian --package installs, and so what scripts/build-deb
# brings in, meets the package's build dependencies, with and without the
# tests: dpkg-checkbuilddeps against a dpkg database of only those packages.
for profile in "" nocheck; do
    admin=$work/admin-${profile:-check}
    mkdir -p "$admin"
    for p in $(DEB_BUILD_OPTIONS=$profile DEB_BUILD_PROFILES='' scripts/setup-debian --package --list); do
        dpkg-query --status "$p" && echo
    done >"$admin/status" 2>"$work/admin.err"
    if out=$(dpkg-checkbuilddeps --admindir="$admin" ${profile:+-P "$profile"} debian/control 2>&1) &&
        [ ! -s "$work/admin.err" ]; then
        pass "setup-debian --package meets Build-Depends${profile:+ with $profile}"
    else
        fail "setup-debian --package${profile:+ with $profile}: $out $(cat "$work/admin.err")"
    fi
done

mkdir -p "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
check_tree "$work/deb" /usr games package
installed_runs "$work/deb/usr/games/tizzymop" package
elf="$work/deb/usr/games/tizzymop"
check "hardening: PIE, full RELRO, stack protector, fortified calls" sh -c "
    readelf -h '$elf' | grep -q 'DYN' &&
    readelf -d '$elf' | grep -q 'BIND_NOW' &&
    readelf -l '$elf' | grep -q 'GNU_RELRO' &&
    readelf --dyn-syms -W '$elf' | grep -q '__stack_chk_fail' &&
    readelf --dyn-syms -W '$elf' | grep -q '_chk@'"
newest_release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' data/org.tizzymop.tizzymop.metainfo.xml | head -1)
man_version=$(sed -n 's/^\.TH [^"]*"Tizzymop \([^"]*\)".*/\1/p' data/tizzymop.6)
check "changelog, metainfo and man page give the version $version" \
    test "$(dpkg-deb -f "$deb" Version) $newest_release $man_version" = "$version $version $version"

# --- a plain install, staged with DESTDIR
echo "building build-pkg"
if ! { cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DTIZZY_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr/local &&
    cmake --build build-pkg -j2; } >"$work/build-pkg.out" 2>&1; then
    tail -n 40 "$work/build-pkg.out"
    fail "build-pkg does not build"
    finish
fi
toy=build-pkg/tizzymop

# Every option --help lists is in the man page.
missing=""
for opt in $("$toy" --help | grep -oE '(^|[ ,])--?[A-Za-z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qF -- "${opt//-/\\-}" data/tizzymop.6 || missing="$missing $opt"
done
for opt in $("$toy" --help | grep -oE '^  [A-Z]{3,4}(, [A-Z]{3,4})*' | tr -d ','); do
    grep -qE "^\.BR? (.*\" )?$opt( |$)" data/tizzymop.6 || missing="$missing $opt"
done
if [ -z "$missing" ]; then pass "the man page documents every option of --help"; else fail "not in the man page:$missing"; fi

stage=$work/stage
if DESTDIR=$stage cmake --install build-pkg --prefix /usr/local >"$work/install.out" 2>&1; then
    pass "cmake --install with DESTDIR"
else
    fail "cmake --install: $(cat "$work/install.out")"
fi
(cd "$stage/usr/local" && find . -type f | sed 's|^\./||' | sort) >"$work/staged-files"
{
    promised bin "" lib
    echo share/doc/tizzymop/examples/tizzymop.conf  # not in /etc: the prefix is not /usr
} | sort >"$work/staged-promised"
if diff "$work/staged-promised" "$work/staged-files" >"$work/staged-diff"; then
    pass "the staged install holds exactly what the rules promise"
else
    fail "staged file list (< promised, > installed): $(cat "$work/staged-diff")"
fi
check_tree "$stage" /usr/local bin "cmake --install"
installed_runs "$stage/usr/local/bin/tizzymop" "cmake --install"

# Q U ends the installed toy with 0; the keys after it are left unread, so
# it was Q U that ended it and not the end of the script.
"$stage/usr/local/bin/tizzymop" --headless --keys=' abQUxyz' >"$work/headless.out" 2>"$work/headless.err"
status=$?
if [ "$status" = 0 ] && grep -q "before the last 3 item" "$work/headless.err"; then
    pass "the installed toy runs headless and Q U ends it with 0"
else
    fail "installed toy headless: status $status, said: $(cat "$work/headless.err")"
fi

# --- the child's session: its command run on an X server with no window
# manager, as a display manager would run it once the server is up.
prefix=$work/prefix
cmake --install build-pkg --prefix "$prefix" >/dev/null 2>&1
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/cursor_probe" tests/package/cursor_probe.cpp $(pkg-config --cflags --libs xfixes x11) ||
    fail "the cursor probe does not build"
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Isrc -o "$work/picture_check" tests/sdl/picture_check.cpp $(pkg-config --cflags --libs x11 libpng) ||
    fail "the picture check does not build"
# The child's account has a settings file of its own that mutes the toy and
# picks CGA: the start screen must be CGA's, and no sound may be played.
mkdir -p "$work/config/tizzymop"
printf '# for the child\nmute = yes\ndisplay = CGA\n' >"$work/config/tizzymop/tizzymop.conf"
"$prefix/bin/tizzymop" --headless --keys="<shot $work/intro-cga.png>" CGA >/dev/null
"$prefix/bin/tizzymop" --headless --keys="<shot $work/intro-vga.png>" >/dev/null
session_cmd=$(sed -n 's/^Exec=//p' "$prefix/share/xsessions/tizzymop.desktop")
start_xvfb 1600x900 "$work/xvfb.log" || { fail "no X server for the session"; finish; }
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
# SDL's disk driver writes what would be played to a file.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw
# The session's command as it stands, with a note of its pid and status.
# shellcheck disable=SC2016,SC2086
/bin/sh -c '"$@" & echo $! >"$XDG_RUNTIME_DIR/toy.pid"; wait $!; echo $? >"$XDG_RUNTIME_DIR/toy.status"' \
    session $session_cmd >"$work/session.log" 2>&1 &
session_pid=$!
for _ in $(seq 100); do
    [ -s "$work/toy.pid" ] && break
    sleep 0.1
done
toy_pid=$(cat "$work/toy.pid" 2>/dev/null)
timeout 15 xdotool search --sync --onlyvisible --pid "$toy_pid" >/dev/null 2>&1
# SDL may make the window again once it has a renderer: take the last one.
sleep 1
window=$(xdotool search --onlyvisible --pid "$toy_pid" 2>/dev/null | tail -1)
if [ -z "$window" ]; then
    fail "the session shows no window: $(cat "$work/session.log")"
    finish
fi
pass "the session starts the toy"

shot() { import -window root "$work/$1.png"; }
# The smallest box around everything that is not black.
lit_box() { convert "$work/$1.png" -fill white +opaque black -format '%@' info:; }
# shellcheck disable=SC2317 # called through check
alive() { kill -0 "$(cat "$work/toy.pid")" 2>/dev/null; }

geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
check "the window covers the whole 1600x900 screen (it is $geometry)" test "$geometry" = "1600x900+0+0"

wm_class=$(xprop -id "$window" WM_CLASS)
check "the window's class is tizzymop/Tizzymop ($wm_class)" test "$wm_class" = 'WM_CLASS(STRING) = "tizzymop", "Tizzymop"'
# _NET_WM_ICON: width, height, then ARGB pixels row by row.
read -r -a icon <<<"$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/,//g')"
icon_ok=no
if [[ ${icon[0]:-} =~ ^[0-9]+$ ]] && [ "${#icon[@]}" -gt 2 ]; then
    w=${icon[0]} h=${icon[1]}
    corner=${icon[2]}
    middle=${icon[$((2 + (h * 2 / 5) * w + w / 2))]}
    # a transparent corner and an opaque red middle: the balloon
    if [ $((corner >> 24)) = 0 ] && [ $((middle >> 24 & 255)) = 255 ] &&
        [ $((middle >> 16 & 255)) -gt 150 ] && [ $((middle >> 8 & 255)) -lt 100 ]; then icon_ok=yes; fi
fi
check "the window's icon is the balloon (${icon[0]:-none} x ${icon[1]:-none})" test "$icon_ok" = yes

check "the pointer is hidden" test "$("$work/cursor_probe")" = hidden
said=$("$work/picture_check" 5000 "$work/intro-cga.png" "$work/intro-vga.png")
check "the settings file's display = CGA: the start screen is CGA's ($said)" \
    test "${said#matches "$work"/intro-cga.png}" != "$said"
if [ -n "$grab_probe" ]; then
    check "the toy holds the keyboard" test "$("$grab_probe")" = held
fi

# Keys by XTEST, to whatever has the keyboard: any key leaves the intro for
# the grey play screen, which shows where the picture is.
xdotool key space
sleep 1
shot play
box=$(lit_box play)
check "the 4:3 picture is centred on the 16:9 screen (1200x900+200+0; it is $box)" test "$box" = "1200x900+200+0"
xdotool key a b c
sleep 1
shot balloons
changed=$(compare -metric AE "$work/play.png" "$work/balloons.png" null: 2>&1 | cut -d' ' -f1)
check "keys typed by XTEST draw balloons ($changed pixels changed)" test "${changed%.*}" -gt 1000 2>/dev/null
# shellcheck disable=SC2317 # called through check
silent() { [ ! -e "$1" ] || [ -z "$(tr -d '\000' <"$1" | head -c 1)" ]; }
check "the settings file's mute = yes: no sound reached the sound device" silent "$work/sound.raw"

# What a desktop would act on is only keys to the toy.
for keys in super alt+Tab alt+F4; do
    xdotool key "$keys"
    sleep 0.5
    check "$keys does not end the toy" alive
done

xdotool key q u
for _ in $(seq 100); do
    kill -0 "$session_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$session_pid" 2>/dev/null; then
    fail "Q U did not end the session"
else
    wait "$session_pid"
    session_pid=
    check "Q U ends the toy with 0 and the session with it" test "$(cat "$work/toy.status" 2>/dev/null)" = 0
fi

finish
