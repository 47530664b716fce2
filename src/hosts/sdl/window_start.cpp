/*
 * Start-up helpers around a window: they read the local clock, build the instance lock, steer
 * D-Bus through the environment and explain a failed open on stderr. keep_dbus_to_the_session
 * edits the process environment, so it must run before the first connection to the session bus.
 */
#include "hosts/sdl/window_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>

namespace sdlhost {

namespace {

// Fewer free than a window with its sound needs, with some to spare.
constexpr int kDescriptorsNeeded = 16;

// With the open-file limit nearly reached, SDL finds no display and does
// not say why: when a session is there, that limit is the likely cause.
std::optional<long> descriptor_limit_in_the_way() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return std::nullopt;
    // Probes by opening: with 1024 allowed and 1015 in use, 9 opens succeed, fewer than 16, so
    // 1024 is returned.
    int fds[kDescriptorsNeeded];
    int free = 0;
    while (free < kDescriptorsNeeded && (fds[free] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) ++free;
    for (int i = 0; i < free; ++i) ::close(fds[i]);
    rlimit limit{};
    if (free == kDescriptorsNeeded || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    return static_cast<long>(limit.rlim_cur);
}

}  // namespace

host::ClockStart local_clock_start() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The fraction of the second, which std::tm cannot hold.
    auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    host::ClockStart start;
    // 01:02:03.5 gives 3723 s, so 3,723,500,000 us; LL keeps the product from overflowing int.
    start.time_of_day =
        host::counts_of_us((local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1'000'000LL + micros);
    start.epoch_seconds = static_cast<std::int64_t>(t);
    return start;
}

std::unique_ptr<InstanceLock> take_lock() {
    return std::make_unique<InstanceLock>(InstanceLock::runtime_dir(), "/tmp", InstanceLock::home_dir());
}

void keep_dbus_to_the_session() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        // D-Bus clients find this socket without the variable, so it stays unset.
        if (stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
    }
    // A set address rules out autolaunch, and connecting to a missing socket simply fails.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 0);
}

void cannot_open(const char* what, const std::string& why, const char* advice) {
    // Probed now, with whatever is open at this moment; if the limit is blamed, why and advice go
    // unprinted.
    if (auto limit = descriptor_limit_in_the_way())
        std::cerr << "tizzymop: cannot open a " << what << " (only " << *limit
                  << " open files are allowed: ulimit -n); raise the limit, or use --headless\n";
    else
        std::cerr << "tizzymop: cannot open a " << what << " (" << why << ")" << advice << '\n';
}

}  // namespace sdlhost
