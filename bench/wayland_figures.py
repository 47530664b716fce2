#!/usr/bin/python3
"""The native Wayland window's figures under a headless sway, beside the
X11 window through sway's Xwayland: the first picture (from the toy's start
to its first picture sent), memory, how long a balloon takes to send, and
whether GL was loaded. Keys go in through a virtual keyboard of the seat;
the toy's key log (TIZZYMOP_KEY_LOG) says when each picture went out and
how long it took. Run by tests/wayland/in_namespace.sh, as the test is.
Usage: wayland_figures.py TOY KEYS_TOOL OUTDIR
"""
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "tests", "wayland")]
import desktop_test as d  # noqa: E402


def rss_kb(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])


def pictures(path):
    out = []
    if not os.path.exists(path):
        return out
    for l in open(path):
        m = re.match(r"(\d+) picture (send|all) \S+ (\d+)x(\d+) (\d+) us", l)
        if m:
            out.append((int(m.group(1)), m.group(2), int(m.group(3)) * int(m.group(4)), int(m.group(5))))
    return out


def measure(toy_path, keys, out, video, runs=3):
    r = {"video": video, "first_picture_ms": [], "rss_kb_start": [], "rss_kb_play": [], "balloon_us": []}
    for run in range(runs):
        t0 = time.monotonic()
        toy = d.Toy(out, [toy_path, "--mute", "--video=" + video], {"DISPLAY": os.environ["TIZZY_X11"]})
        d.wait_for("the first picture", lambda: pictures(toy.log), 10)
        r["first_picture_ms"].append(round(pictures(toy.log)[0][0] / 1000 - t0 * 1000, 1))
        time.sleep(1.0)
        r["start"] = toy.start().strip().split(" start ", 1)[-1]
        r["rss_kb_start"].append(rss_kb(toy.proc.pid))
        r["gl"] = d.gl_libraries(toy.proc.pid)
        keys("space")
        time.sleep(0.5)
        n = len(pictures(toy.log))
        for k in "abcdefghijklmnopqrstuvwxyzabcdefghijklmn":
            keys(k)
            time.sleep(0.12)
        time.sleep(0.3)
        # a balloon: the pictures a letter sends, never the whole screen
        sent = [p[3] for p in pictures(toy.log)[n:] if p[1] == "send" and p[2] < 200 * 200]
        r["balloon_us"] += sent
        r["rss_kb_play"].append(rss_kb(toy.proc.pid))
        keys("q")
        keys("u")
        toy.ended()
        toy.end()
    b = sorted(r.pop("balloon_us"))
    r["balloon_us_median"] = statistics.median(b) if b else None
    r["balloon_us_p95"] = b[int(len(b) * 0.95)] if b else None
    r["balloons"] = len(b)
    return r


def main():
    toy_path, keys_tool, out = sys.argv[1:4]
    rt = os.environ["XDG_RUNTIME_DIR"]
    cfg = os.path.join(os.environ["HOME"], "sway.config")
    open(cfg, "w").write("output HEADLESS-1 mode 1280x720\nxwayland enable\n")
    sway = subprocess.Popen(["sway", "-c", cfg], env=dict(os.environ, WLR_BACKENDS="headless",
                                                           WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"),
                            stdout=open(os.path.join(out, "sway.log"), "w"), stderr=subprocess.STDOUT)
    keys = None
    try:
        os.environ["WAYLAND_DISPLAY"] = d.wait_for("sway's socket", lambda: [
            os.path.basename(s) for s in glob.glob(os.path.join(rt, "wayland-*")) if not s.endswith(".lock")])[0]
        x11 = d.wait_for("Xwayland", lambda: [x for x in os.listdir("/tmp/.X11-unix") if x.startswith("X")])
        os.environ["TIZZY_X11"] = ":" + x11[0][1:]
        keys = d.Keys(keys_tool)
        keys("Shift")
        figures = [measure(toy_path, keys, out, v) for v in ("wayland", "x11")]
        print(json.dumps(figures, indent=1))
    finally:
        if keys:
            keys.end()
        sway.terminate()
        sway.wait(10)


if __name__ == "__main__":
    main()
