/*
 * Turns the words of the command line into a CommandLine and holds the help text that describes
 * them. Parsing is one pass over the arguments that writes onto a copy of the base values, so an
 * option given twice keeps its last value. Two flags collect which kind of run the options belong
 * to, and conflicts are judged only after the pass, so the order of the options does not matter.
 * Bad input leaves as std::invalid_argument with a message that names the option, and no partly
 * filled result is returned.
 */
#include "app/cli.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

namespace app {

namespace {

// Takes the whole value or nothing: from_chars stops at the first character that does not fit, so
// 12x ends early and is refused, as are an empty value, a leading space or a plus sign. A number
// too big for long long sets ec and gets the same message as one outside low to high, both of
// which are allowed values.
long long number(const std::string& option, const std::string& value, long long low, long long high) {
    long long n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < low || n > high)
        throw std::invalid_argument(option + " wants a number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + value + "\"");
    return n;
}

// Seconds since midnight: 09:30:15 gives 9 * 3600 + 30 * 60 + 15 = 34215. The length is tested
// first, which keeps the indexing and the substr offsets inside the string; 9:30:15 is refused for
// having seven characters.
std::int64_t clock_value(const std::string& value) {
    if (value.size() != 8 || value[2] != ':' || value[5] != ':')
        throw std::invalid_argument("--clock wants HH:MM:SS, not \"" + value + "\"");
    auto h = number("--clock hours", value.substr(0, 2), 0, 23);
    auto m = number("--clock minutes", value.substr(3, 2), 0, 59);
    auto s = number("--clock seconds", value.substr(6, 2), 0, 59);
    return h * 3600 + m * 60 + s;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args, CommandLine base) {
    CommandLine cl = std::move(base);
    // Set only by arguments, not by what base holds, so a volume or mute already in base does not
    // clash with --headless.
    bool headless_only = false;  // something only a headless run can use
    bool window_only = false;
    for (const auto& arg : args) {
        // The program itself ignores words it does not know, so -h would
        // start the toy full screen on someone who asked for help.
        if (arg == "-h") {
            cl.help = true;
            continue;
        }
        if (arg == "-V") {
            cl.version = true;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Words such as CGA or ?, and single-dash words other than the two above, pass on in
        // their order, after those base already had.
        if (arg.rfind("--", 0) != 0) {
            cl.program_args.push_back(arg);
            continue;
        }
        // Splits at the first equals sign, so --keys=a=b has the value a=b. Without one, substr
        // takes the whole argument as the name.
        auto eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        // Tells --keys= (an empty script, accepted) from --keys (refused), as value is empty in
        // both.
        bool has_value = eq != std::string::npos;
        auto flag = [&] {
            if (has_value) throw std::invalid_argument(name + " takes no value");
        };
        auto needs = [&] {
            if (!has_value) throw std::invalid_argument(name + " needs a value: " + name + "=...");
        };
        // The comma runs the check before the assignment, and keeps both in the single statement
        // of an unbraced branch.
        if (name == "--help")
            flag(), cl.help = true;
        else if (name == "--version")
            flag(), cl.version = true;
        else if (name == "--headless")
            flag(), cl.headless = true;
        else if (name == "--windowed")
            flag(), cl.windowed = true, window_only = true;
        else if (name == "--mute")
            flag(), cl.mute = true, window_only = true;
        else if (name == "--no-grab")
            flag(), cl.grab = false, window_only = true;
        else if (name == "--video") {
            needs();
            if (value != "auto" && value != "x11" && value != "wayland" && value != "sdl-x11")
                throw std::invalid_argument("--video is auto, x11, wayland or sdl-x11, not \"" + value + "\"");
            cl.video = value;
            window_only = true;
        } else if (name == "--volume")
            needs(), cl.volume = static_cast<int>(number(name, value, 0, hosts::kMaxVolume)), window_only = true;
        else if (name == "--keys")
            needs(), cl.keys = value, headless_only = true;
        else if (name == "--trace") {
            needs();
            if (value.empty()) throw std::invalid_argument("--trace needs a file name");
            cl.trace_file = value;
            headless_only = true;
        } else if (name == "--text-mode") {
            needs();
            cl.text_mode = static_cast<int>(number(name, value, 0, 7));
            // The range 0 to 7 still lets 4, 5 and 6 through; they are refused here.
            if (cl.text_mode > 3 && cl.text_mode != 7)
                throw std::invalid_argument("--text-mode is 0, 1, 2, 3 or 7, not " + value);
        } else if (name == "--adapter") {
            needs();
            auto adapter = platform::adapter_from_name(value);
            if (!adapter)
                throw std::invalid_argument("unknown --adapter \"" + value + "\" (" + platform::adapter_names(", ") +
                                            ")");
            cl.adapter = *adapter;
        } else if (name == "--clock")
            needs(), cl.clock_seconds = clock_value(value), headless_only = true;
        else if (name == "--epoch")
            needs(), cl.epoch = number(name, value, 0, 0x7FFFFFFF), headless_only = true;
        else
            throw std::invalid_argument("unknown option " + name + " (see --help)");
    }
    // Also applies when help or version was asked for. --adapter and --text-mode set neither flag,
    // so they go with both kinds of run.
    if (!cl.headless && headless_only)
        throw std::invalid_argument("--keys, --trace, --clock and --epoch need --headless");
    if (cl.headless && window_only)
        throw std::invalid_argument(
            "--windowed, --no-grab, --video, --volume and --mute are for the window, not --headless");
    return cl;
}

namespace {

// Built from the same maximum that the parser checks against, so the help follows when the
// constant changes.
std::string volume_line() {
    return "  --volume=N       how loud, 0 to " + std::to_string(hosts::kMaxVolume) + " (default " +
           std::to_string(hosts::kDefaultVolume) + ")\n";
}

}  // namespace

// Two raw strings with the volume line between them; line breaks inside them are printed as they
// stand. The adapter names are written out by hand here, unlike in the parser's error message, so
// a new adapter needs adding to this text too.
std::string usage_text() {
    return R"(Usage: tizzymop [options] [display option]

A keyboard toy for small children: every key draws a balloon and plays a
note; the up arrow grows it until it pops, the down arrow shrinks it.
Type Q and then U to end it.

The picture (one of these words, any case):
  CGA, CGAD  4 colours, blocky (320 x 200)
  EGA, EGAD  16 colours, sharp (640 x 350)
  VGA, VGAD  16 colours, wide and less sharp than with no option (640 x 200)
  DOS        the same as with no option
  ?          the toy's own help pages
With no display option: 16 colours, the sharpest (640 x 480).

Window and sound:
  --windowed       a window instead of the full screen
  --no-grab        full screen, but the desktop keeps its shortcuts
  --video=WAY      auto (default), x11 or wayland: how the window is shown;
                   auto takes X11 on GNOME and KDE, Wayland elsewhere;
                   sdl-x11: X11 through SDL, the older way, should the
                   toy's own X11 window misbehave
)" + volume_line() +
           R"(  --mute           no sound
  -h, --help       this text
  -V, --version    the version

Settings files, read at start (the options above win over them):
  /etc/tizzymop.conf, then ~/.config/tizzymop/tizzymop.conf, each with lines
  "name = value" for volume, mute, display, adapter, windowed, grab and video.

The emulated PC the toy runs on (it is written as a DOS program):
  --adapter=NAME   the graphics card: vga (default), ega, ega64, egamono, cga,
                   mcga, att, herc, pc3270, ibm8514, none
  --text-mode=N    text mode at start: 0, 1, 2, 3 (default) or 7

Headless runs (for tests and scripts; no window, a virtual clock):
  --headless       run without a window
  --keys=SCRIPT    what is typed: characters, <up> <down> <left> <right>
                   <home> <end> <pgup> <pgdn> <ins> <del> <enter> <esc>
                   <tab> <bs> <lt> <f1>..<f12>, prefixes s- c- a- (<a-f1>),
                   <+N> types the next key N ticks after the previous one,
                   <shot FILE> writes the screen as a PNG
  --clock=HH:MM:SS time of day at start (default 09:00:00)
  --epoch=SECONDS  what the clock gives as the date at start
  --trace=FILE     graphics calls, and PC calls that sound, read a key,
                   change the text mode or print, as JSON Lines
)";
}

}  // namespace app
