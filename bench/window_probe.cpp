// Measures the toy in a real X window from outside, as a user meets it:
// time to the first picture, memory, CPU while it waits, and how long a
// key takes to show. Run it on an X server of its own (scripts/run-benchmarks
// starts Xvfb); the toy is started with the arguments after "--".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Grabs the whole root window through a shared memory segment that the X server fills. The display
// is borrowed: it must stay open for as long as the grabber lives, since the destructor still uses
// it.
class ScreenGrabber {
public:
    explicit ScreenGrabber(Display* display) : display_(display) {
        int screen = DefaultScreen(display);
        width_ = DisplayWidth(display, screen);
        height_ = DisplayHeight(display, screen);
        // Made with null data first, because the segment can only be sized once bytes_per_line is
        // known.
        image_ = XShmCreateImage(display,
                                 DefaultVisual(display, screen),
                                 DefaultDepth(display, screen),
                                 ZPixmap,
                                 nullptr,
                                 &shm_,
                                 width_,
                                 height_);
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        // The server writes the pixels into the segment, so it can't be attached read-only.
        shm_.readOnly = False;
        XShmAttach(display, &shm_);
        // Linux keeps a segment marked for removal until its last user detaches, so none is left
        // behind even if the probe dies early.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
    ~ScreenGrabber() {
        XShmDetach(display_, &shm_);
        shmdt(shm_.shmaddr);
    }
    // Returns a copy of the raw bytes, because the next grab overwrites the shared buffer and
    // callers compare an older picture with a newer one.
    std::string grab() {
        XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
        return std::string(image_->data, static_cast<std::size_t>(image_->bytes_per_line) * height_);
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Display* display_;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    int width_ = 0, height_ = 0;
};

// User plus system time in clock ticks, or -1 if the stat file can't be read. The program name
// stands in parentheses and may itself hold spaces or brackets, so counting starts after the last
// ")", where field 3 begins.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

// The kernel gives kB, so 20480 becomes 20.0. Without a VmRSS line, as when the process is gone,
// the result is -1.
double rss_mib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

void key(Display* display, KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, 0);
    // Both events are only queued until the flush; without it the key could sit in the buffer
    // while the caller is already timing.
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
}

// Waits until the screen differs from before; returns ms, or -1 after timeout.
double until_change(ScreenGrabber& screen, const std::string& before, Clock::time_point since, double timeout_ms) {
    while (ms_since(since) < timeout_ms) {
        // One differing byte anywhere is enough. The time is read after the grab, so it includes
        // the grab, and the polling sleep adds its own granularity.
        if (screen.grab() != before) return ms_since(since);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

// Sorts its own copy. With an even count it takes the upper middle value: for 30 samples that is
// v[15], the sixteenth.
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (split + 1 >= argc) {
        std::fprintf(stderr, "usage: window_probe -- program [args]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no X display (set DISPLAY)\n");
        return 2;
    }
    ScreenGrabber screen(display);
    // The picture before the toy starts, against which its first frame is detected.
    std::string blank = screen.grab();
    // On an X server without a window manager, keys normally go to the window under the pointer,
    // so it is parked mid-screen before the toy opens.
    XTestFakeMotionEvent(display, DefaultScreen(display), screen.width() / 2, screen.height() / 2, 0);
    XFlush(display);

    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // The last argument 0 keeps an audio driver already set by the caller.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Keeps the toy's own output out of the results printed below.
        std::freopen("/dev/null", "w", stdout);
        execvp(argv[split + 1], argv + split + 1);
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    double first_frame = until_change(screen, blank, start, 10000);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The intro waits for a key on the text screen, its cursor blinking.
    long text_cpu0 = cpu_ticks(pid);
    auto text_from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // Share of one core: 5 ticks at 100 ticks a second over 10 s is 0.5 %. The measured time is
    // used because a sleep can overrun.
    double text_idle_pct = 100.0 * (cpu_ticks(pid) - text_cpu0) / sysconf(_SC_CLK_TCK) / (ms_since(text_from) / 1000.0);

    key(display, XK_space);  // past the intro
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double rss_start = rss_mib(pid);

    long cpu0 = cpu_ticks(pid);
    auto idle_from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double idle_pct = 100.0 * (cpu_ticks(pid) - cpu0) / sysconf(_SC_CLK_TCK) / (ms_since(idle_from) / 1000.0);

    std::vector<double> latencies;
    int timeouts = 0;
    // Neither q nor u is here, since Q, U ends the play. Three rounds give thirty presses.
    const KeySym keys[] = {XK_a, XK_s, XK_d, XK_f, XK_j, XK_k, XK_l, XK_z, XK_x, XK_c};
    for (int round = 0; round < 3; ++round) {
        for (KeySym k : keys) {
            // Taken afresh for each key, since the keys before it have changed the screen.
            std::string before = screen.grab();
            auto pressed = Clock::now();
            key(display, k);
            double ms = until_change(screen, before, pressed, 2000);
            if (ms < 0)
                ++timeouts;
            else
                latencies.push_back(ms);
            // Lets this key's drawing settle; otherwise its late changes could pass for the answer
            // to the next key.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    double rss_keys = rss_mib(pid);

    key(display, XK_q);
    key(display, XK_u);
    // -1 does not count as a normal exit, so if fifty polls, about five seconds, never reap the
    // toy, the kill below follows.
    int status = -1;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!WIFEXITED(status)) {
        kill(pid, SIGKILL);
        // SIGKILL can't be caught or ignored, so this wait may block.
        waitpid(pid, &status, 0);
    }

    // Puts the slowest key at the back for latency_max. Keys that timed out are not in the list
    // and are reported only as a count.
    std::sort(latencies.begin(), latencies.end());
    std::printf("startup_first_frame: %.1f ms\n", first_frame);
    std::printf("rss_after_start: %.1f MiB\n", rss_start);
    std::printf("cpu_idle_text_10s: %.2f %% core (intro, cursor blinking)\n", text_idle_pct);
    std::printf("cpu_idle_10s: %.2f %% core (play screen)\n", idle_pct);
    std::printf("latency_median: %.1f ms\n", median(latencies));
    std::printf("latency_max: %.1f ms\n", latencies.empty() ? -1.0 : latencies.back());
    std::printf("latency_timeouts: %d keys\n", timeouts);
    std::printf("rss_after_keys: %.1f MiB\n", rss_keys);
    std::printf("exit: %s %d\n", WIFEXITED(status) ? "status" : "killed", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
