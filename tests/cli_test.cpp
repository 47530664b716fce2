// The command line around the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/cli.h"
#include "binary.h"
#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"

// Runs the real binary from start to exit and searches the trace as text, so the expected pieces
// depend on the exact spacing and field order of the JSON: call, then args, then ret.
TEST(CommandLine, HeadlessQuitTracesGraphicsIn640x480x16) {
    std::string trace = testing::TempDir() + "/qu.jsonl";
    auto p = run_binary("", "--headless --keys=QU --trace=" + trace);
    // Checked before the file is read, so a run that failed shows up here as well as in the
    // searches below.
    EXPECT_EQ(p.status, 0);
    std::ifstream in(trace);
    std::stringstream all;
    all << in.rdbuf();
    std::string t = all.str();
    EXPECT_NE(t.find("\"call\":\"initgraph\",\"args\":[9,2,\"\"],\"ret\":9"), std::string::npos);
    // The largest coordinates and colour number count from zero: 639, 479 and 15 stand for 640
    // columns, 480 rows and 16 colours.
    EXPECT_NE(t.find("\"call\":\"getmaxx\",\"args\":[],\"ret\":639"), std::string::npos);
    EXPECT_NE(t.find("\"call\":\"getmaxy\",\"args\":[],\"ret\":479"), std::string::npos);
    EXPECT_NE(t.find("\"call\":\"getmaxcolor\",\"args\":[],\"ret\":15"), std::string::npos);
}

TEST(CommandLine, PortOptionsAreCheckedAndTheRestGoesToTheProgram) {
    // Program words are mixed in among the options to show that they are collected in order
    // wherever they stand. The clock is the last second of a day: 23 x 3600 + 59 x 60 + 59 =
    // 86399.
    auto cl = app::parse_command_line({"--headless", "vgad", "--adapter=cga", "?", "--clock=23:59:59", "--epoch=5"});
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.program_args, (std::vector<std::string>{"vgad", "?"}));
    EXPECT_EQ(cl.adapter, platform::Adapter::Cga);
    EXPECT_EQ(cl.clock_seconds, 86399);
    EXPECT_EQ(cl.epoch, 5);

    const char* bad[] = {"--adapter=vga2",
                         "--clock=24:00:00",
                         "--clock=9:00",
                         "--text-mode=4",
                         "--volume=101",
                         "--frobnicate",
                         "--mute=1",
                         "--video=gl",
                         "--video",
                         "--keys"};
    // With --headless present, --clock, --text-mode and --keys are not turned down merely for
    // lacking it. 24:00:00 is one second past the largest time accepted above.
    for (const char* b : bad) EXPECT_THROW(app::parse_command_line({"--headless", b}), std::invalid_argument) << b;
    // Each option belongs to one kind of run.
    const std::vector<std::string> mixed[] = {
        {"--clock=10:00:00"},
        {"--epoch=5"},
        {"--keys="},
        {"--keys=a"},
        {"--trace=t"},
        {"--headless", "--windowed"},
        {"--headless", "--mute"},
        {"--headless", "--volume=5"},
        {"--headless", "--no-grab"},
        {"--headless", "--video=x11"},
        {"--headless", "--epoch=2147483648"},
    };
    // The first five lists lack --headless, and the next five join it to an option for a windowed
    // run. The last is the right kind of run, but its epoch is one more than a signed 32-bit
    // number holds.
    for (const auto& m : mixed) EXPECT_THROW(app::parse_command_line(m), std::invalid_argument) << m.back();
}

TEST(CommandLine, TheWayToTheScreenCanBeForced) {
    // An empty command line must parse, and leaves the choice at "auto".
    EXPECT_EQ(app::parse_command_line({}).video, "auto");
    for (const char* way : {"auto", "x11", "wayland", "sdl-x11"})
        EXPECT_EQ(app::parse_command_line({std::string("--video=") + way}).video, way);
}

// The single quotes in the arguments are for the shell that run_binary goes through; without them
// '<' and '>' would be taken as redirections and never reach the program.
TEST(CommandLine, BadInputGetsAMessageAndStatusTwo) {
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--headless --keys='a<up'", "without '>'"},
        {"--headless --keys='<nope>'", "unknown key <nope>"},
        {"--headless --keys='<+x>a'", "number of ticks"},
        {"--headless --adapter=tandy", "unknown --adapter"},
        {"--bogus", "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        auto p = run_binary("", c.args);
        EXPECT_EQ(p.status, 2) << c.args;
        // The message may come on either output, since run_binary joins standard error to standard
        // output.
        EXPECT_NE(p.out.find(c.message), std::string::npos) << p.out;
    }
}

TEST(CommandLine, HelpAndVersionNeedNoWindow) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        {"--help", "--windowed"},
        {"-h", "--windowed"},
        {"VGA -h", "CGAD"},  // wherever it stands
        {"--version", "tizzymop 1."},
        {"-V", "tizzymop 1."},
    };
    // The first argument of run_binary lands right after "env", so each -u removes a variable for
    // the child process alone.
    for (const auto& c : cases) {
        // With no display, a run that tried to open a window would fail.
        auto p = run_binary("-u DISPLAY -u WAYLAND_DISPLAY", c.args);
        EXPECT_EQ(p.status, 0) << c.args << ": " << p.out;
        EXPECT_NE(p.out.find(c.expected), std::string::npos) << c.args << ": " << p.out;
    }
}

// Each adapter's name reads back as that adapter, and the list the messages
// give and the help both name it.
TEST(Adapters, EveryNameReadsBackAndIsListed) {
    // A separator at both ends lets every name be sought as ", name,", first and last included, so
    // a name that is merely part of a longer one does not count as listed.
    std::string listed = ", " + platform::adapter_names(", ") + ",";
    // Relies on the adapters being numbered from 0 without gaps and on None being the last; one
    // placed after it would go untested.
    for (int i = 0; i <= static_cast<int>(platform::Adapter::None); ++i) {
        auto adapter = static_cast<platform::Adapter>(i);
        std::string name(platform::adapter_name(adapter));
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::adapter_from_name(name), adapter);
        EXPECT_NE(listed.find(", " + name + ","), std::string::npos);
        // The name goes into the pattern as it is, so it must hold no characters special to a
        // regular expression.
        EXPECT_TRUE(std::regex_search(app::usage_text(), std::regex("\\b" + name + "\\b")));
    }
    // The argument separates only the last two names; the ones before are still parted by commas.
    EXPECT_TRUE(platform::adapter_names(" or ").ends_with(", ibm8514 or none"));
}
