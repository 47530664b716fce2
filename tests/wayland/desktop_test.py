#!/usr/bin/python3
"""The toy under a real compositor, headless: do the desktop's shortcuts
reach the toy and not the desktop? Keys go in through the compositor's own
input path, so its shortcut handling sees them: GNOME, mutter's
RemoteDesktop; sway, a virtual keyboard; KWin, its fake input; cage, the
keyboard of its X11 backend on an Xvfb. The toy's key log (TIZZYMOP_KEY_LOG)
tells which keys it got; a shortcut that acts takes its key, and the
desktop's own view (the overview, a switcher, a binding run, the active
window) says what it did. Q U must end the toy with 0, the picture must be
centred, and the native Wayland path must load no GL.

Run by in_namespace.sh (a private namespace, as nobody, in a D-Bus session).
Usage: desktop_test.py gnome|kde|sway|cage TOY KEYS_TOOL OUTDIR SESSION_ENTRY CURSOR_PROBE
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

SIZE = (1280, 720)
CENTRED = [160, 0, 960, 720]  # the 4:3 picture on a 16:9 screen
failures = []
passes = 0


def check(ok, what):
    global passes
    if ok:
        passes += 1
        print("ok: " + what, flush=True)
    else:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return ok


def wait_for(what, fn, timeout=20.0, step=0.1):
    end = time.time() + timeout
    last = None
    while time.time() < end:
        last = fn()
        if last:
            return last
        time.sleep(step)
    raise TimeoutError("%s (last: %s)" % (what, last))


def picture_box(png):
    """The part of a screenshot that is not black: [x, y, w, h]."""
    out = subprocess.run(["convert", png, "-fill", "white", "+opaque", "black", "-format", "%@", "info:"],
                         capture_output=True, text=True).stdout.strip()
    m = re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", out)
    return [int(m.group(3)), int(m.group(4)), int(m.group(1)), int(m.group(2))] if m else out


def balloon_pixels(png):
    """How many pixels are neither the grey of play nor the black around it."""
    out = subprocess.run(["convert", png, "-fill", "black", "-opaque", "rgb(170,170,170)", "-fill", "white",
                          "+opaque", "black", "-format", "%[fx:round(mean*w*h)]", "info:"],
                         capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else -1


def gl_libraries(pid):
    try:
        maps = open("/proc/%d/maps" % pid).read()
    except OSError:
        return ["(no maps)"]
    return sorted({os.path.basename(p) for p in re.findall(r"(/\S+\.so[.\d]*)", maps)
                   if re.search(r"swrast|llvmpipe|libLLVM|libGL|libEGL|_dri\.so", p)})


class Toy:
    """The toy with its key log; cmd may put a compositor in front of it."""

    def __init__(self, out, cmd, env=None):
        self.log = os.path.join(out, "toy.keys")
        if os.path.exists(self.log):
            os.unlink(self.log)
        e = dict(os.environ, TIZZYMOP_KEY_LOG=self.log, SDL_AUDIODRIVER="dummy")
        e.update(env or {})
        self.err = open(os.path.join(out, "toy.err"), "w")
        self.proc = subprocess.Popen(cmd, env=e, stdout=self.err, stderr=subprocess.STDOUT)
        self.pos = 0

    def lines(self):
        try:
            with open(self.log) as f:
                f.seek(self.pos)
                data = f.read()
                self.pos = f.tell()
        except OSError:
            return []
        return data.splitlines()

    def keys(self):
        return [l.split(" key ", 1)[1].split(" sc=")[0] for l in self.lines() if " key " in l]

    def start(self):
        try:
            return next((l for l in open(self.log) if " start " in l), None)
        except OSError:
            return None

    def alive(self):
        return self.proc.poll() is None

    def ended(self, timeout=8):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return "still running"

    def end(self):
        if self.alive():
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.err.close()


class Keys:
    """tizzy_keys kept running: one keyboard of the seat for the whole run."""

    def __init__(self, tool):
        self.proc = subprocess.Popen([tool, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def __call__(self, combo):
        self.proc.stdin.write(combo + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            raise RuntimeError("tizzy_keys ended")

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(5)


# What the toy's key log calls the last key of a combo.
SDL_NAMES = {"Super": "Left GUI", "Alt": "Left Alt", "Ctrl": "Left Ctrl", "Shift": "Left Shift", "Print": "PrintScreen",
             "Page_Down": "PageDown", "Return": "Return", "space": "Space", "Escape": "Escape", "Tab": "Tab",
             "minus": "-"}


def last_key(combo):
    k = combo.split("+")[-1]
    return SDL_NAMES.get(k, k.upper() if len(k) == 1 else k)


def shortcuts(combos, send, toy, acted, reset=None, settle=0.3, gnome_escape=False):
    """Each combo must reach the toy and make the desktop do nothing."""
    for combo in combos:
        if reset:
            reset()
        toy.lines()
        acted(None)  # forget what came before
        send(combo.replace("then ", ""))
        key = last_key(combo.replace("then ", ""))
        # the key, or three seconds for it on a busy machine; then a moment
        # for the desktop to show what it did
        got = []
        end = time.time() + (0 if gnome_escape and combo == "Super+Escape" else 3)
        while key not in got and time.time() < end and toy.alive():
            got += toy.keys()
            time.sleep(0.05)
        time.sleep(settle)
        got += toy.keys()
        why = acted(combo)
        if not toy.alive():
            why.append("the toy ended (status %s)" % toy.proc.returncode)
        if combo == "Super+Escape" and gnome_escape:
            # GNOME's own way out of a grab: it takes the Escape, and the
            # toy must hold the keys again right after (the two that follow).
            continue
        if key not in got:
            why.append("the toy did not get %s (got %s)" % (key, got))
        check(not why, "%s reaches the toy, the desktop does nothing%s" % (combo, ": " + "; ".join(why) if why else ""))
        if not toy.alive():
            return False
    return True


def end_with_qu(toy, send, what="Q U ends the toy with 0"):
    toy.lines()
    send("q")
    send("u")
    status = toy.ended()
    check(status == 0, "%s (status %s, keys %s)" % (what, status, toy.keys()))


# ------------------------------------------------------------------ GNOME

GNOME_KEYS = ["Super", "Super+a", "Alt+Tab", "Alt+F4", "Alt+space", "Alt+F2", "Print", "Ctrl+Alt+Right",
              "Super+Escape", "then Super", "then Alt+Tab"]


def gnome(toy_path, out):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(dest, path, iface, method, args=None, sig=None):
        r = conn.call_sync(dest, path, iface, method, args, GLib.VariantType(sig) if sig else None,
                           Gio.DBusCallFlags.NONE, 15000, None)
        return r.unpack() if r is not None else None

    def probe(method, args=None, sig="(s)"):
        return call("org.gnome.Shell", "/org/tizzymop/TestProbe", "org.tizzymop.TestProbe", method, args, sig)[0]

    def state():
        try:
            return json.loads(probe("State"))
        except GLib.Error:
            return None

    ext = os.path.join(os.environ["HOME"], ".local/share/gnome-shell/extensions/tizzy-probe@tizzymop.test")
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "gnome-probe"), ext)
    for schema, key, value in [("org.gnome.shell", "enabled-extensions", "['tizzy-probe@tizzymop.test']"),
                               ("org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"),
                               ("org.gnome.desktop.interface", "enable-animations", "false"),
                               ("org.gnome.desktop.notifications", "show-banners", "false")]:
        subprocess.run(["gsettings", "set", schema, key, value], check=True)
    log_path = os.path.join(out, "gnome-shell.log")
    shell = subprocess.Popen(["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "%dx%d" % SIZE,
                              "--wayland-display", "tizzy-gnome"], stdout=open(log_path, "w"),
                             stderr=subprocess.STDOUT, env=dict(os.environ, XDG_SESSION_TYPE="wayland",
                                                                XDG_CURRENT_DESKTOP="GNOME"))
    toy = None
    rd = None
    try:
        wait_for("GNOME Shell and its probe", state, timeout=60, step=0.2)
        m = wait_for("Xwayland", lambda: re.search(r"Using public X11 display (:\d+)", open(log_path).read()))
        env = {"WAYLAND_DISPLAY": "tizzy-gnome", "DISPLAY": m.group(1), "XDG_SESSION_TYPE": "wayland"}
        auth = glob.glob(os.path.join(os.environ["XDG_RUNTIME_DIR"], ".mutter-Xwaylandauth.*"))
        if auth:
            env["XAUTHORITY"] = auth[0]
        rdest = "org.gnome.Mutter.RemoteDesktop"
        rd = call(rdest, "/org/gnome/Mutter/RemoteDesktop", rdest, "CreateSession", None, "(o)")[0]
        call(rdest, rd, rdest + ".Session", "Start")

        def sym(name, down):
            keysym = {"Super": 0xFFEB, "Alt": 0xFFE9, "Ctrl": 0xFFE3, "Shift": 0xFFE1, "Tab": 0xFF09,
                      "Escape": 0xFF1B, "space": 0x20, "Print": 0xFF61, "Right": 0xFF53}.get(name)
            if keysym is None:
                keysym = 0xFFBE + int(name[1:]) - 1 if re.match(r"F\d+$", name) else ord(name)
            call(rdest, rd, rdest + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, down)))

        def send(combo):
            names = combo.split("+")
            for n in names:
                sym(n, True)
                time.sleep(0.04)
            for n in reversed(names):
                sym(n, False)
                time.sleep(0.04)

        # the seat's new keyboard drops what comes before it is set up
        time.sleep(0.5)
        send("Shift")
        json.loads(probe("Reset", GLib.Variant("(i)", (0,))))  # the start-up overview goes
        toy = Toy(out, [toy_path, "--mute"], env)
        pid = toy.proc.pid
        wait_for("the toy full screen", lambda: [w for w in (state() or {"windows": []})["windows"]
                                                 if w and w["pid"] == pid and w["fullscreen"]], timeout=15)
        start = wait_for("the toy's start line", toy.start)
        check(" driver=x11 " in start and " xwayland" in start, "GNOME: the toy takes X11 through Xwayland (%s)"
              % start.strip().split(" start ", 1)[-1])
        time.sleep(0.5)
        send("space")
        time.sleep(0.5)

        def reset():
            probe("Reset", GLib.Variant("(i)", (pid,)))
            time.sleep(0.3)

        def acted(combo):
            events = json.loads(probe("Events"))
            if combo is None:
                return []
            st = state()
            why = []
            if st["overview"]:
                why.append("the overview opened")
            if st["modalCount"]:
                why.append("shell UI open (%s)" % [e.get("what") for e in events if e["ev"] == "modal"])
            if st["windowMenu"] or st["screenshotUI"]:
                why.append("a window menu or the screenshot tool")
            if not st["focus"] or st["focus"]["pid"] != pid:
                why.append("the focus left the toy")
            if st["workspace"] != 0:
                why.append("another workspace")
            return why

        shortcuts(GNOME_KEYS, send, toy, acted, reset=reset, gnome_escape=True)
        if toy.alive():
            reset()
            shot = os.path.join(out, "play.png")
            probe("Screenshot", GLib.Variant("(s)", (shot,)), "(b)")
            box = picture_box(shot)
            check(box == CENTRED, "the picture is centred (%s)" % box)
            end_with_qu(toy, send)
    finally:
        if toy:
            toy.end()
        if rd:
            try:
                call("org.gnome.Mutter.RemoteDesktop", rd, "org.gnome.Mutter.RemoteDesktop.Session", "Stop")
            except GLib.Error:
                pass
        shell.terminate()
        try:
            shell.wait(10)
        except subprocess.TimeoutExpired:
            shell.kill()


# ------------------------------------------------------------------ KDE

KDE_KEYS = ["Alt+Tab", "Alt+F4", "Alt+F3", "Super+d", "Super+w", "Ctrl+F10", "Super+Page_Down", "Ctrl+F2"]

# A KWin script that says on KWin's output what changes: the active window,
# the desktop and minimized windows.
KWIN_PROBE = """
function say(what) { print("tizzy-probe " + what); }
workspace.clientActivated.connect(function (c) {
    if (!c) return say("active 0");
    var g = c.frameGeometry;
    say("active " + c.pid + " at " + [g.x, g.y, g.width, g.height].join(",") + (c.fullScreen ? " full" : ""));
});
workspace.currentDesktopChanged.connect(function () { say("desktop " + workspace.currentDesktop); });
workspace.clientMinimized.connect(function (c) { say("minimized " + c.pid); });
say("ready");
"""


def kde(toy_path, keys_tool, out):
    # kwin_wayland carries a file capability that a container may refuse to
    # run; a plain copy of the same name runs (its Qt plugin checks the name).
    kdir = os.path.join(os.environ["HOME"], "kwin")
    os.makedirs(kdir, exist_ok=True)
    kwin = os.path.join(kdir, "kwin_wayland")
    shutil.copy("/usr/bin/kwin_wayland", kwin)
    script = os.path.join(kdir, "probe.js")
    open(script, "w").write(KWIN_PROBE)
    log_path = os.path.join(out, "kwin.log")
    env = dict(os.environ, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", QT_LOGGING_RULES="kwin_scripting=true")
    proc = subprocess.Popen([kwin, "--virtual", "--xwayland", "--width", str(SIZE[0]), "--height", str(SIZE[1]),
                             "--socket", "tizzy-kde", "--no-lockscreen"], env=env, stdout=open(log_path, "w"),
                            stderr=subprocess.STDOUT)
    toy = keys = None
    try:
        def gdbus(*args):
            return subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin"] + list(args),
                                  capture_output=True, text=True)

        wait_for("KWin on the bus", lambda: gdbus("--object-path", "/Scripting", "--method",
                                                   "org.kde.kwin.Scripting.isScriptLoaded", "x").returncode == 0, 40)
        x11 = wait_for("KWin's Xwayland", lambda: [x for x in os.listdir("/tmp/.X11-unix") if x.startswith("X")], 30)
        gdbus("--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript", script, "tizzyprobe")
        gdbus("--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.start")
        wait_for("the KWin script", lambda: "tizzy-probe ready" in open(log_path).read(), 10)
        os.environ["WAYLAND_DISPLAY"] = "tizzy-kde"
        keys = Keys(keys_tool)
        keys("Shift")
        toy = Toy(out, [toy_path, "--mute"], {"DISPLAY": ":" + x11[0][1:]})
        pid = toy.proc.pid
        wait_for("the toy active", lambda: "tizzy-probe active %d " % pid in open(log_path).read(), 15)
        shown = re.findall(r"tizzy-probe active %d at (\S+)( full)?" % pid, open(log_path).read())[-1]
        check(shown == ("0,0,%d,%d" % SIZE, " full"), "the toy covers the screen, full screen (%s%s)" % shown)
        start = wait_for("the toy's start line", toy.start)
        check(" driver=x11 " in start, "KDE: the toy takes X11 through Xwayland (%s)"
              % start.strip().split(" start ", 1)[-1])
        time.sleep(0.5)
        keys("space")
        time.sleep(0.3)
        seen = [len(open(log_path).read())]

        def acted(combo):
            text = open(log_path).read()
            new, seen[0] = text[seen[0]:], len(text)
            if combo is None:
                return []
            return ["KWin: " + l.split("tizzy-probe ", 1)[1] for l in new.splitlines()
                    if "tizzy-probe " in l and not l.split("tizzy-probe ", 1)[1].startswith("active %d " % pid)]

        shortcuts(KDE_KEYS, keys, toy, acted)
        if toy.alive():
            end_with_qu(toy, keys)
    finally:
        if toy:
            toy.end()
        if keys:
            keys.end()
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


# ------------------------------------------------------------------ sway

SWAY_KEYS = ["Super+Return", "Super+d", "Super+Shift+q", "Super+f", "Super+2", "Super+Shift+space", "Super+r",
             "Super+Shift+e", "Alt+Tab", "Alt+F4"]


def sway(toy_path, keys_tool, out):
    rt = os.environ["XDG_RUNTIME_DIR"]
    cfg = os.path.join(os.environ["HOME"], "sway.config")
    open(cfg, "w").write("include /etc/sway/config\noutput HEADLESS-1 mode %dx%d\nxwayland enable\n" % SIZE)
    env = dict(os.environ, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
    proc = subprocess.Popen(["sway", "-c", cfg], env=env, stdout=open(os.path.join(out, "sway.log"), "w"),
                            stderr=subprocess.STDOUT)
    toy = keys = sub = None
    try:
        sock = wait_for("sway's IPC", lambda: glob.glob(os.path.join(rt, "sway-ipc.*.%d.sock" % proc.pid)))
        os.environ["SWAYSOCK"] = sock[0]
        os.environ["WAYLAND_DISPLAY"] = wait_for("sway's socket", lambda: [
            os.path.basename(s) for s in glob.glob(os.path.join(rt, "wayland-*")) if not s.endswith(".lock")])[0]
        x11 = wait_for("sway's Xwayland", lambda: [x for x in os.listdir("/tmp/.X11-unix") if x.startswith("X")])
        events_path = os.path.join(out, "sway-bindings.jsonl")
        sub = subprocess.Popen(["swaymsg", "-t", "subscribe", "-m", '["binding"]'], stdout=open(events_path, "w"))
        keys = Keys(keys_tool)
        toy = Toy(out, [toy_path, "--mute"], {"DISPLAY": ":" + x11[0][1:]})
        pid = toy.proc.pid

        def focused():
            tree = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True,
                                             text=True).stdout or "{}")
            stack = [tree]
            while stack:
                n = stack.pop()
                if n.get("focused"):
                    return n
                stack += n.get("nodes", []) + n.get("floating_nodes", [])
            return None

        wait_for("the toy full screen and focused",
                 lambda: (focused() or {}).get("pid") == pid and focused().get("fullscreen_mode") == 1, 15)
        start = wait_for("the toy's start line", toy.start)
        check(" driver=wayland path=wayland-shm" in start, "sway: the toy takes native Wayland (%s)"
              % start.strip().split(" start ", 1)[-1])
        gl = gl_libraries(pid)
        check(not gl, "native Wayland loads no GL (%s)" % (gl or "none"))
        keys("space")
        time.sleep(0.5)
        seen = [0]

        def acted(combo):
            text = open(events_path).read()
            new, seen[0] = text[seen[0]:], len(text)
            if combo is None:
                return []
            why = ["sway ran %s" % json.loads(l)["binding"]["command"] for l in new.splitlines() if l.strip()]
            f = focused() or {}
            if toy.alive() and (f.get("pid") != pid or f.get("fullscreen_mode") != 1):
                why.append("the toy lost the focus or full screen")
            return why

        shortcuts(SWAY_KEYS, keys, toy, acted)
        if toy.alive():
            shot = os.path.join(out, "play.png")
            subprocess.run(["grim", shot], check=True)
            box = picture_box(shot)
            check(box == CENTRED, "the picture is centred (%s)" % box)
            # Balloons stay: each picture, whichever buffer it was drawn
            # into, has every balloon of the one before.
            counts = []
            for i, k in enumerate("abcdef"):
                keys(k)
                time.sleep(0.3)
                shot = os.path.join(out, "balloons-%d.png" % i)
                subprocess.run(["grim", shot], check=True)
                counts.append(balloon_pixels(shot))
            check(counts[0] > 0 and all(b >= a for a, b in zip(counts, counts[1:])),
                  "each picture keeps the balloons of the one before (%s)" % counts)
            end_with_qu(toy, keys)
    finally:
        for p in (toy, keys):
            if p:
                p.end()
        if sub:
            sub.terminate()
        subprocess.run(["swaymsg", "exit"], capture_output=True)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()


# ------------------------------------------------------------------ cage

def cage(toy_path, out, entry, cursor_probe):
    """The Wayland session's own command, as a display manager runs it. Its
    keys come from the keyboard of cage's X11 backend, here an Xvfb."""
    text = open(entry).read().replace("@TIZZY_BINARY@", toy_path)
    command = re.search(r"^Exec=(.*)$", text, re.M).group(1).split()
    env = dict(os.environ, DISPLAY=":5", WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
    xvfb = subprocess.Popen(["Xvfb", ":5", "-screen", "0", "%dx%dx24" % SIZE, "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session = None
    try:
        wait_for("Xvfb", lambda: os.path.exists("/tmp/.X11-unix/X5"))
        time.sleep(0.3)

        def xdo(*args):
            return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True).stdout

        session = Toy(out, command + ["--mute"], env)
        start = wait_for("the toy's start line", session.start, 15)
        check(" driver=wayland path=wayland-shm" in start, "cage: the toy takes native Wayland (%s)"
              % start.strip().split(" start ", 1)[-1])
        # cage's output is its X window: made 16:9, the toy follows.
        window = wait_for("cage's window", lambda: xdo("search", "--name", "").split())[-1]
        xdo("windowsize", window, str(SIZE[0]), str(SIZE[1]))
        wait_for("the toy at 1280x720", lambda: any("window size_changed %d %d" % SIZE in l
                                                    for l in open(session.log)), 10)
        xdo("mousemove", "640", "360")
        time.sleep(0.3)
        pointer = subprocess.run([cursor_probe], env=env, capture_output=True, text=True).stdout.strip()
        check(pointer == "hidden", "the pointer is hidden over the toy (%s)" % pointer)
        xdo("key", "space")
        time.sleep(0.8)
        shot = os.path.join(out, "play.png")
        subprocess.run(["import", "-window", "root", shot], env=env, check=True)
        box = picture_box(shot)
        check(box == CENTRED, "the picture is centred (%s)" % box)
        check("Space" in session.keys(), "keys reach the toy through cage")

        def send(k):
            xdo("key", k)
        end_with_qu(session, send, "Q U ends the toy, cage and the session with 0")
    finally:
        if session:
            session.end()
        xvfb.terminate()
        xvfb.wait(5)


def main():
    desktop, toy = sys.argv[1], sys.argv[2]
    out = sys.argv[4]
    try:
        if desktop == "gnome":
            gnome(toy, out)
        elif desktop == "kde":
            kde(toy, sys.argv[3], out)
        elif desktop == "sway":
            sway(toy, sys.argv[3], out)
        elif desktop == "cage":
            cage(toy, out, sys.argv[5], sys.argv[6])
    except Exception as e:  # a compositor that never came up is a failure, said plainly
        check(False, "%s: %s" % (desktop, e))
    print("%d passed, %d failed" % (passes, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
