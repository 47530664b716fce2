/*
 * Turns the settings files into the CommandLine a session starts from. settings_files names the
 * files, read_settings_files loads each one whole, and read_settings_text looks up the name on a
 * line in one table, whose entry parses and stores the value. One Settings object passes through
 * the files in turn, so a later file replaces what it names and leaves the rest. with_settings
 * then lays the gathered values over the CommandLine defaults.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>

namespace app {

namespace {

// The search from the back stops at begin, so a string of nothing but spaces gives an empty range,
// not a crossed one. The lambda takes unsigned char because isspace is undefined for most negative
// values, which a plain char can hold.
std::string trimmed(const std::string& s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(s.begin(), s.end(), space);
    auto end = std::find_if_not(s.rbegin(), std::string::const_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::optional<bool> yes_or_no(const std::string& value) {
    std::string v = lower(value);
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
}

// The display options a session can start with; "?" would show the help
// pages and end the session at once.
constexpr const char* kDisplays[] = {"CGAD", "EGAD", "VGAD", "CGA", "EGA", "VGA", "DOS"};

// One setting: it reads a value into settings, or says what it wants and
// sets the default.
struct Setting {
    const char* name;
    // A read that returns false has left the settings as they were; the caller then runs
    // set_default.
    std::function<bool(const std::string&, Settings&)> read;
    std::string wants;
    std::function<void(Settings&)> set_default;
    std::string fallback;  // what the toy does then, in words
};

bool read_bool(const std::string& value, std::optional<bool>& into) {
    auto b = yes_or_no(value);
    if (b) into = *b;
    return b.has_value();
}

const std::vector<Setting>& settings_table() {
    static const std::string adapters = "one of " + platform::adapter_names(", ");
    static const std::vector<Setting> table = {
        {"volume",
         [](const std::string& v, Settings& s) {
             int n = 0;
             auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
             // from_chars stops at the first character it cannot use, so "5x" parses as 5 and is
             // refused by the end check. An empty value or one too large for int shows in ec, and
             // "-1" fails the range check.
             if (ec != std::errc() || end != v.data() + v.size() || n < 0 || n > hosts::kMaxVolume) return false;
             s.volume = n;
             return true;
         },
         "a number from 0 to " + std::to_string(hosts::kMaxVolume),
         [](Settings& s) { s.volume = hosts::kDefaultVolume; },
         "its default, " + std::to_string(hosts::kDefaultVolume)},
        {"mute",
         [](const std::string& v, Settings& s) { return read_bool(v, s.mute); },
         "yes or no",
         [](Settings& s) { s.mute = false; },
         "its default, no"},
        {"display",
         [](const std::string& v, Settings& s) {
             std::string name = upper(v);
             for (const char* d : kDisplays)
                 if (name == d) {
                     s.display = name;
                     return true;
                 }
             return false;
         },
         "one of CGAD, EGAD, VGAD, CGA, EGA, VGA, DOS",
         [](Settings& s) { s.display = ""; },
         "its default: the toy picks the display itself"},
        {"adapter",
         [](const std::string& v, Settings& s) {
             auto adapter = platform::adapter_from_name(lower(v));
             if (adapter) s.adapter = *adapter;
             return adapter.has_value();
         },
         adapters.c_str(),
         [](Settings& s) { s.adapter = platform::kDefaultAdapter; },
         "its default, vga"},
        {"windowed",
         [](const std::string& v, Settings& s) { return read_bool(v, s.windowed); },
         "yes or no",
         [](Settings& s) { s.windowed = false; },
         "its default, no: full screen"},
        {"grab",
         [](const std::string& v, Settings& s) { return read_bool(v, s.grab); },
         "yes or no",
         [](Settings& s) { s.grab = true; },
         "its default, yes"},
        {"video",
         [](const std::string& v, Settings& s) {
             std::string w = lower(v);
             if (w != "auto" && w != "x11" && w != "wayland") return false;
             s.video = w;
             return true;
         },
         "auto, x11 or wayland",
         [](Settings& s) { s.video = "auto"; },
         "its default, auto"},
    };
    return table;
}

}  // namespace

std::vector<std::string> settings_files(const std::string& root, const char* xdg_config_home, const char* home) {
    std::vector<std::string> files{root + "/etc/tizzymop.conf"};
    // The first-character test refuses an empty value as well as a relative one, and either falls
    // through to home. At most one user file is listed; with neither variable usable, the system's
    // stands alone.
    if (xdg_config_home && xdg_config_home[0] == '/')
        files.push_back(std::string(xdg_config_home) + "/tizzymop/tizzymop.conf");
    else if (home && home[0] != '\0')
        files.push_back(std::string(home) + "/.config/tizzymop/tizzymop.conf");
    return files;
}

void read_settings_text(const std::string& text, const std::string& file, Settings& settings, std::ostream& errors) {
    std::size_t start = 0;
    // number rises in the loop header, so blank and refused lines count too and the reports match
    // the file's own line numbers.
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends where the text does. For the lines "a=1" and "b=2", 7
        // characters in all, start goes 0, 4, 8 and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // No value holds a '#': anything after one is a note.
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        auto where = "tizzymop: " + file + ":" + std::to_string(number) + ": ";
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            errors << where << "\"" << line << "\" is not a setting (name = value)\n";
            continue;
        }
        std::string name = lower(trimmed(line.substr(0, eq)));
        std::string value = trimmed(line.substr(eq + 1));
        const auto& table = settings_table();
        auto setting = std::find_if(table.begin(), table.end(), [&](const Setting& s) { return name == s.name; });
        if (setting == table.end()) {
            errors << where << "no setting is called \"" << name
                   << "\" (volume, mute, display, adapter, windowed, grab, video)\n";
            continue;
        }
        if (!setting->read(value, settings)) {
            // The default also replaces a good value from an earlier line or file: "mute = yes" in
            // the system's file and "mute = maybe" in the user's leave mute off.
            setting->set_default(settings);
            errors << where << name << " wants " << setting->wants << ", not \"" << value << "\"; it takes "
                   << setting->fallback << "\n";
        }
    }
}

Settings read_settings_files(const std::vector<std::string>& files, std::ostream& errors) {
    Settings settings;
    for (const auto& file : files) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                errors << "tizzymop: " << file << " cannot be read: " << std::strerror(errno) << "; left out\n";
            continue;
        }
        std::string text;
        char buf[4096];
        ssize_t n = 0;
        // A read interrupted by a signal is tried again and adds nothing; the end of the file or
        // another error ends the loop.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, static_cast<std::size_t>(n));
        // Taken before close, which may change errno.
        int error = errno;
        ::close(fd);
        // A failure partway drops the text already read, so half a file is never applied.
        if (n < 0) {
            errors << "tizzymop: " << file << " cannot be read: " << std::strerror(error) << "; left out\n";
            continue;
        }
        read_settings_text(text, file, settings, errors);
    }
    return settings;
}

CommandLine with_settings(const Settings& settings) {
    CommandLine cl;
    // These tests ask whether a value was given, not what it is: a volume of 0 or a mute of false
    // is still copied.
    if (settings.volume) cl.volume = *settings.volume;
    if (settings.mute) cl.mute = *settings.mute;
    if (settings.adapter) cl.adapter = *settings.adapter;
    if (settings.windowed) cl.windowed = *settings.windowed;
    if (settings.grab) cl.grab = *settings.grab;
    if (settings.video) cl.video = *settings.video;
    // First, so that a display option on the command line comes later and wins.
    if (settings.display && !settings.display->empty()) cl.program_args.push_back(*settings.display);
    return cl;
}

}  // namespace app
