// tizzymop: the toy in a real window, or headless on a virtual clock.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "app/cli.h"
#include "app/settings.h"
#include "frame/frame.h"
#include "hosts/headless/headless.h"
#include "platform/run.h"

#ifdef TIZZY_HAVE_SDL
#include "app/sdl_module.h"
#include "hosts/sdl/video_choice.h"
#include "hosts/x11/x11_host.h"
#endif

namespace {

// A file opened while standard output is closed would take its number and
// get the printed texts. Keep 0 to 2 taken; read-only, so that writing to a
// closed output still fails as it would have.
void hold_standard_files() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDONLY);
}

// Nothing is worth keeping once memory runs out, and unwinding might need
// more of it: say so and end.
[[noreturn]] void out_of_memory() {
    static const char said[] = "tizzymop: out of memory\n";
    [[maybe_unused]] ssize_t n = ::write(2, said, sizeof said - 1);
    ::_exit(1);
}

// What we printed must have reached standard output: status 2 when it did not.
int checked_stdout(int status) {
    errno = 0;
    if (std::cout.flush()) return status;
    int error = errno;
    std::cerr << "tizzymop: cannot write standard output" << (error ? std::string(": ") + std::strerror(error) : "")
              << '\n';
    return 2;
}

int run_headless(const app::CommandLine& cl) {
    headless::Options options;
    options.keys = cl.keys;
    options.adapter = cl.adapter;
    options.text_mode = cl.text_mode;
    options.clock_seconds = cl.clock_seconds;
    options.epoch = cl.epoch;
    options.trace_file = cl.trace_file;
    options.keep_trace = false;  // nothing reads them: a long script would only grow them
    options.keep_speaker = false;
    options.keep_shots = false;  // the files are what is kept
    options.write_shots = true;
    options.echo = &std::cout;
    auto result = headless::run(options, cl.program_args);
    if (result.unused_items > 0)
        std::cerr << "tizzymop: the program ended before the last " << result.unused_items
                  << " item(s) of the key script\n";
    return result.status;
}

int run_window(const app::CommandLine& cl) {
#ifdef TIZZY_HAVE_SDL
    std::vector<std::string> args{platform::kProgramPath};
    args.insert(args.end(), cl.program_args.begin(), cl.program_args.end());
    auto program = [&](host::Host& host) {
        platform::MachineConfig config;
        config.adapter = cl.adapter;
        config.start_text_mode = cl.text_mode;
        return platform::run_program(host, config, args, tizzy::start);
    };
    const sdlhost::Video asked = cl.video == "x11" || cl.video == "sdl-x11" ? sdlhost::Video::X11
                                 : cl.video == "wayland"                    ? sdlhost::Video::Wayland
                                                                            : sdlhost::Video::Auto;
    // X11 is the program's own host; Wayland, and X11 when asked for
    // through SDL, are SDL's.
    if (cl.video != "sdl-x11" && asked != sdlhost::Video::Wayland) {
        const sdlhost::Session session = sdlhost::this_session();
        const sdlhost::VideoChoice video = sdlhost::choose_video(asked, session);
        if (video.driver == "x11") {
            x11host::Options options;
            options.windowed = cl.windowed;
            options.volume = cl.volume;
            options.mute = cl.mute;
            options.grab = cl.grab;
            options.mutter = sdlhost::is_mutter(session);
            options.why = video.why;
            int status = x11host::run(options, sdlmodule::make_sound_device, program);
            if (status != x11host::kVisualWillNotDo) return status;
        }
    }
    sdlhost::Options options;
    options.windowed = cl.windowed;
    options.volume = cl.volume;
    options.mute = cl.mute;
    options.grab = cl.grab;
    options.video = asked;
    return sdlmodule::run_sdl(options, program);
#else
    (void)cl;
    std::cerr << "tizzymop: this build has no window; use --headless\n";
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(out_of_memory);
    hold_standard_files();
    // A reader that left, or a file size limit, fails the write that meets
    // it, which is then reported; by default either would end us unseen.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    app::CommandLine cl;
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        cl = app::parse_command_line(args);
        // A headless run's result never depends on the machine's settings.
        if (!cl.headless && !cl.help && !cl.version) {
            // The window tests stand a folder of their own for /, so that the
            // machine's /etc/tizzymop.conf never reaches them.
            const char* root = std::getenv("TIZZYMOP_TEST_ROOT");
            auto files = app::settings_files(root ? root : "", std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
            cl = app::parse_command_line(args, app::with_settings(app::read_settings_files(files, std::cerr)));
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "tizzymop: " << e.what() << '\n';
        return 2;
    }
    if (cl.help) {
        std::cout << app::usage_text();
        return checked_stdout(0);
    }
    if (cl.version) {
        std::cout << "tizzymop " TIZZY_VERSION " (the toy's own version 4.1)\n";
        return checked_stdout(0);
    }
    try {
        int status = cl.headless ? checked_stdout(run_headless(cl)) : run_window(cl);
        return status & 0xFF;  // a DOS exit status is one byte
    } catch (const std::exception& e) {
        std::cerr << "tizzymop: " << e.what() << '\n';
        return 2;
    }
}
