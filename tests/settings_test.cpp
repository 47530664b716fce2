// The settings files: what each line sets, which file wins, and that no
// line or file can keep the toy from starting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli.h"
#include "app/settings.h"
#include "binary.h"
#include "files.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, to stand for / and for the user's config.
fs::path fresh_dir(const std::string& name) {
    // Tests may run side by side in separate processes, so each must pass a name of its own. The
    // folder is emptied first, or files left by an earlier run would be read as settings.
    fs::path dir = fs::path(testing::TempDir()) / ("settings-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write_file(const fs::path& path, const std::string& text) {
    // The parent folders are made here, so a test can name a deep path straight away. The stream
    // is a temporary and closes at the end of its statement, so the text is on disk before
    // anything reads it.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Starts from empty settings, so a field that no line named stays unset and can be told from one
// set to its default. The messages carry the name f.conf. The string behind said is replaced on
// each call, even by an empty one, so a loop can use the same string again.
app::Settings from_text(const std::string& text, std::string* said = nullptr) {
    app::Settings s;
    std::ostringstream errors;
    app::read_settings_text(text, "f.conf", s, errors);
    if (said) *said = errors.str();
    return s;
}

}  // namespace

TEST(Settings, EverySettingAndItsSpellings) {
    struct Case {
        const char* text;
        // The fields are optionals, and an unset one equals no value. So s.mute == false holds
        // only if the line really set it, not if it was passed over.
        std::function<bool(const app::Settings&)> holds;
    };
    // Case is ignored in names and values, but the result has one form: display comes out in
    // capitals, video in small letters. The row ending in \r stands for a file with DOS line ends.
    const Case cases[] = {
        {"volume = 0", [](const app::Settings& s) { return s.volume == 0; }},
        {"volume=100", [](const app::Settings& s) { return s.volume == 100; }},
        {"  Volume\t=  12  ", [](const app::Settings& s) { return s.volume == 12; }},
        {"mute = yes", [](const app::Settings& s) { return s.mute == true; }},
        {"mute = No", [](const app::Settings& s) { return s.mute == false; }},
        {"mute = on\r", [](const app::Settings& s) { return s.mute == true; }},
        {"mute = 0", [](const app::Settings& s) { return s.mute == false; }},
        {"display = cga", [](const app::Settings& s) { return s.display == "CGA"; }},
        {"display = VGAD", [](const app::Settings& s) { return s.display == "VGAD"; }},
        {"display = dos # let it choose", [](const app::Settings& s) { return s.display == "DOS"; }},
        {"adapter = EGA64", [](const app::Settings& s) { return s.adapter == platform::adapter_from_name("ega64"); }},
        {"adapter = herc", [](const app::Settings& s) { return s.adapter == platform::adapter_from_name("herc"); }},
        {"windowed = true", [](const app::Settings& s) { return s.windowed == true; }},
        {"grab = false", [](const app::Settings& s) { return s.grab == false; }},
        {"grab = off\nvolume = 5", [](const app::Settings& s) { return s.grab == false && s.volume == 5; }},
        {"video = Wayland", [](const app::Settings& s) { return s.video == "wayland"; }},
        {"video = x11", [](const app::Settings& s) { return s.video == "x11"; }},
        {"volume = 5\nvolume = 9", [](const app::Settings& s) { return s.volume == 9; }},  // the last one
        {"# volume = 5\n\n   \n", [](const app::Settings& s) { return !s.volume && !s.mute && !s.display; }},
    };
    for (const auto& c : cases) {
        std::string said;
        auto s = from_text(c.text, &said);
        EXPECT_TRUE(c.holds(s)) << c.text;
        EXPECT_EQ(said, "") << c.text;
    }
}

TEST(Settings, ABadLineIsToldOnceWithFileAndLineAndTakesTheDefault) {
    struct Case {
        const char* line;
        const char* said;  // after "tizzymop: f.conf:2: "
        std::function<bool(const app::Settings&)> at_default;
    };
    // For lines that name no known setting: there is no default to take, so all seven fields must
    // stay unset.
    auto untouched = [](const app::Settings& s) {
        return !s.volume && !s.mute && !s.display && !s.adapter && !s.windowed && !s.grab && !s.video;
    };
    // The expected texts are parts of the message, some cut short. A bad value sets the default
    // outright and does not leave the field unset: volume becomes 30, and display becomes the
    // empty string, which is not the same as no display at all.
    const Case cases[] = {
        {"volume = loud",
         "volume wants a number from 0 to 100, not \"loud\"; it takes its default, 30",
         [](const app::Settings& s) { return s.volume == 30; }},
        {"volume = 101",
         "volume wants a number from 0 to 100, not \"101\"",
         [](const app::Settings& s) { return s.volume == 30; }},
        {"volume = -1", "not \"-1\"", [](const app::Settings& s) { return s.volume == 30; }},
        {"volume = 20%", "not \"20%\"", [](const app::Settings& s) { return s.volume == 30; }},
        {"volume =",
         "volume wants a number from 0 to 100, not \"\"",
         [](const app::Settings& s) { return s.volume == 30; }},
        {"mute = maybe",
         "mute wants yes or no, not \"maybe\"; it takes its default, no",
         [](const app::Settings& s) { return s.mute == false; }},
        {"grab = nope", "grab wants yes or no", [](const app::Settings& s) { return s.grab == true; }},
        {"windowed = y", "windowed wants yes or no", [](const app::Settings& s) { return s.windowed == false; }},
        {"video = gl",
         "video wants auto, x11 or wayland, not \"gl\"; it takes its default, auto",
         [](const app::Settings& s) { return s.video == "auto"; }},
        {"display = XGA",
         "display wants one of CGAD, EGAD, VGAD, CGA, EGA, VGA, DOS, not \"XGA\"",
         [](const app::Settings& s) { return s.display == ""; }},
        {"display = ?", "display wants one of", [](const app::Settings& s) { return s.display == ""; }},
        {"adapter = svga",
         "adapter wants one of vga, ega",
         [](const app::Settings& s) { return s.adapter == platform::kDefaultAdapter; }},
        {"volum = 10",
         "no setting is called \"volum\" (volume, mute, display, adapter, windowed, grab, video)",
         untouched},
        {"volume 10", "\"volume 10\" is not a setting (name = value)", untouched},
        {"= 10", "no setting is called \"\"", untouched},
        {"[tizzymop]", "\"[tizzymop]\" is not a setting", untouched},
    };
    for (const auto& c : cases) {
        std::string said;
        // The good line before it still holds, unless this one is about the same setting.
        auto s = from_text(std::string("windowed = yes\n") + c.line + "\n", &said);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(said.rfind("tizzymop: f.conf:2: ", 0), 0u) << c.line << " said: " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.line << " said: " << said;
        // Each message ends in one newline, so one newline means the fault was told once.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.line << " said: " << said;
        if (std::string(c.line).rfind("windowed", 0) != 0) {
            EXPECT_EQ(s.windowed, true) << c.line;
            // Cleared because untouched wants every field unset, and this one came from the good
            // line. The row about windowed itself skips this and is judged by its own check.
            s.windowed.reset();
        }
        EXPECT_TRUE(c.at_default(s)) << c.line;
    }
}

// The two files overlap in part, so each value tells where it came from: volume, mute and display
// are in both, adapter and grab only in the system's, windowed in neither.
TEST(Settings, TheCommandLineBeatsTheUsersFileWhichBeatsTheSystems) {
    auto root = fresh_dir("precedence");
    write_file(root / "etc/tizzymop.conf", "volume = 10\nmute = yes\ndisplay = EGA\nadapter = ega\ngrab = no\n");
    write_file(root / "config/tizzymop/tizzymop.conf", "volume = 20\nmute = no\ndisplay = CGA\n");
    auto config = (root / "config").string();
    std::ostringstream errors;
    // The home folder does not exist, so if it were used in place of the config folder, the user's
    // file would be missed and volume would be 10.
    auto files = app::settings_files(root.string(), config.c_str(), "/nonexistent");
    auto settings = app::read_settings_files(files, errors);
    EXPECT_EQ(errors.str(), "");

    // the user's over the system's; what the user's does not name, the system's
    auto cl = app::parse_command_line({}, app::with_settings(settings));
    EXPECT_EQ(cl.volume, 20);
    EXPECT_FALSE(cl.mute);
    // The display setting reaches the program as an argument, just as if it had been typed.
    EXPECT_EQ(cl.program_args, std::vector<std::string>{"CGA"});
    EXPECT_EQ(cl.adapter, platform::adapter_from_name("ega"));
    EXPECT_FALSE(cl.grab);
    EXPECT_FALSE(cl.windowed);

    // the command line over both; the program takes the last display option
    cl = app::parse_command_line({"--volume=40", "--mute", "--adapter=cga", "--windowed", "VGAD"},
                                 app::with_settings(settings));
    EXPECT_EQ(cl.volume, 40);
    EXPECT_TRUE(cl.mute);
    // The file's display is kept and the typed one put after it, so the order of the two matters.
    EXPECT_EQ(cl.program_args, (std::vector<std::string>{"CGA", "VGAD"}));
    EXPECT_EQ(cl.adapter, platform::adapter_from_name("cga"));
    EXPECT_TRUE(cl.windowed);

    // no files: the defaults
    cl = app::parse_command_line({}, app::with_settings({}));
    EXPECT_EQ(cl.volume, 30);
    EXPECT_FALSE(cl.mute);
    // The default display is to pass no argument at all and let the program choose.
    EXPECT_TRUE(cl.program_args.empty());
    EXPECT_EQ(cl.adapter, platform::kDefaultAdapter);
    EXPECT_TRUE(cl.grab);
}

// The system's file comes first and the user's second; the reader lets later files win, so this
// order is what gives the user's file its rank. An unset, empty or relative config folder falls
// back to .config in the home folder, and with no home either only the system's file is left.
TEST(Settings, WhereTheFilesAre) {
    using V = std::vector<std::string>;
    EXPECT_EQ(app::settings_files("", "/x/conf", "/home/a"),
              (V{"/etc/tizzymop.conf", "/x/conf/tizzymop/tizzymop.conf"}));
    EXPECT_EQ(app::settings_files("", nullptr, "/home/a"),
              (V{"/etc/tizzymop.conf", "/home/a/.config/tizzymop/tizzymop.conf"}));
    EXPECT_EQ(app::settings_files("", "", "/home/a"),
              (V{"/etc/tizzymop.conf", "/home/a/.config/tizzymop/tizzymop.conf"}));
    // a relative XDG_CONFIG_HOME is not to be used
    EXPECT_EQ(app::settings_files("", "conf", "/home/a"),
              (V{"/etc/tizzymop.conf", "/home/a/.config/tizzymop/tizzymop.conf"}));
    EXPECT_EQ(app::settings_files("", nullptr, nullptr), (V{"/etc/tizzymop.conf"}));
    // An empty home counts as none, and the root goes before the system's path.
    EXPECT_EQ(app::settings_files("/r", nullptr, ""), (V{"/r/etc/tizzymop.conf"}));
}

// The same error stream serves both reads, and the whole text is compared at the end, so a second
// message from either would show.
TEST(Settings, AMissingFileOrFolderIsNoFaultAnUnreadableOneIsToldOnce) {
    auto root = fresh_dir("unreadable");
    write_file(root / "etc/tizzymop.conf", "volume = 10\n");
    std::ostringstream errors;
    // no such folder, and a file below a plain file
    auto s = app::read_settings_files(
        {(root / "no/such/dir/tizzymop.conf").string(), (root / "etc/tizzymop.conf/tizzymop.conf").string()}, errors);
    EXPECT_EQ(errors.str(), "");
    EXPECT_FALSE(s.volume);

    // A folder where the file should be cannot be read, even by root.
    fs::create_directories(root / "config/tizzymop/tizzymop.conf");
    // Opening or reading a folder as a file fails with EISDIR whoever asks, whereas root could
    // read a file with its permissions taken away.
    auto user = (root / "config/tizzymop/tizzymop.conf").string();
    s = app::read_settings_files({(root / "etc/tizzymop.conf").string(), user}, errors);
    EXPECT_EQ(errors.str(), "tizzymop: " + user + " cannot be read: Is a directory; left out\n");
    EXPECT_EQ(s.volume, 10);  // the other file still counts
}

// Runs the real binary. The file holds a display that would change the trace and a bad volume that
// would be told, so a read by the headless run would show in two ways.
TEST(Settings, TheToyReadsTheUsersFileAndAHeadlessRunNone) {
    auto root = fresh_dir("binary");
    write_file(root / "tizzymop/tizzymop.conf", "display = CGA\nvolume = loud\n");
    // The display variables are emptied so that the second run finds no display even when the
    // tests are run from a desktop.
    std::string env = "XDG_CONFIG_HOME=" + root.string() + " DISPLAY= WAYLAND_DISPLAY=";
    auto trace = (root / "t.jsonl").string();
    // Q and U end the program, so the run finishes by itself.
    auto headless = run_binary(env, "--headless --keys=QU --trace=" + trace);
    EXPECT_EQ(headless.status, 0);
    EXPECT_EQ(headless.out.find("tizzymop:"), std::string::npos) << headless.out;
    // VGA's 640 x 480 and not the file's CGA
    EXPECT_NE(read_all(trace).find("\"call\":\"getmaxx\",\"args\":[],\"ret\":639"), std::string::npos);

    // With no display the toy cannot start, but it read the file first.
    auto window = run_binary(env, "");
    EXPECT_EQ(window.status, 1);
    std::string conf = (root / "tizzymop/tizzymop.conf").string();
    // The bad volume is on the second line of the file, hence the 2.
    EXPECT_NE(window.out.find("tizzymop: " + conf + ":2: volume wants a number from 0 to 100, not \"loud\""),
              std::string::npos)
        << window.out;
}

// The shipped file must work as installed, without a message and without changing a default.
TEST(Settings, TheShippedFileSetsNothingAndEachOfItsExamplesReads) {
    std::string shipped = read_all(TIZZY_SHIPPED_SETTINGS);
    ASSERT_FALSE(shipped.empty());
    std::string said;
    auto s = from_text(shipped, &said);
    EXPECT_EQ(said, "");
    EXPECT_TRUE(!s.volume && !s.mute && !s.display && !s.adapter && !s.windowed && !s.grab && !s.video);

    // Every "#name = value" line, its # taken away, is a setting the toy reads.
    std::istringstream lines(shipped);
    std::string line;
    int examples = 0;
    while (std::getline(lines, line)) {
        // Prose has a space after its #, while an example has its name right there. Lines of one
        // character, lines without a # and lines without an = are passed over too.
        if (line.size() < 2 || line[0] != '#' || line[1] == ' ' || line.find('=') == std::string::npos) continue;
        ++examples;
        // Only silence is checked here: a name or value the reader did not know would leave a
        // message.
        from_text(line.substr(1), &said);
        EXPECT_EQ(said, "") << line;
    }
    // One example for each of the seven settings. The count also fails if the filter above matched
    // nothing, which would let the loop pass without a check.
    EXPECT_EQ(examples, 7);
}
