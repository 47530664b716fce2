// The text screens: the intro, the help pages and the error advice, checked
// byte for byte as printed and, for the intro, as they stand on the screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/headless/headless.h"

namespace {

using headless::Options;
using headless::Result;
using platform::Adapter;

// ---- the texts, as the program should print them ----

const std::string kIntroHead =
    "\n     Tizzymop                Version 4.1         Tizzymop developers"
    "\n\nHit QU to exit program.    Hit QU to exit program.    Hit QU to exit program."
    "\nHit QU to exit program.    Hit QU to exit program.    Hit QU to exit program.";

// The pieces of text start with their newlines instead of ending with them, so they can be joined
// in order and the last line printed stays open.
const std::string kIntroKeys =
    "\n\nHitting any key causes a balloon to be drawn.  Hitting the up-arrow key"
    "\ncauses the balloon to grow until it pops, hitting the down-arrow key causes"
    "\nthe balloon to shrink until it disappears.  Each key causes a different tone."
    "\nThe balloons are random size and color.";

const std::string kFiveLetters =
    "\n\n                    Hitting the G makes green balloons"
    "\n                                B makes blue balloons"
    "\n                                R makes red balloons"
    "\n                                Y makes yellow balloons"
    "\n                                W makes white balloons"
    "\n"
    "\nFor help, enter: Tizzymop ?";

// For four colors. Two lines shorter than the other list, with one more blank line before the help
// line.
const std::string kThreeLetters =
    "\n\n                    Hitting the Y makes yellow balloons"
    "\n                                G makes green balloons"
    "\n                                R makes red balloons"
    "\n\n"
    "\nFor help, enter: Tizzymop ?";

// Printed when no option is given or when the option ends in D; CGA and DOS get the BIOS wording
// below.
constexpr const char* kDirect = "via directly writing to video RAM.";
constexpr const char* kViaBios = "via DOS BIOS calls.";

// Joins the pieces in the order they are printed. Sixteen colors bring the five-letter list, any
// other number the three-letter one. The brackets around that choice are needed, since + binds
// more tightly than ?: and would otherwise be taken into the condition. No newline follows the
// prompt, so the cursor stays behind it.
std::string intro_text(const std::string& driver, const std::string& via, int width, int height, int colors) {
    return kIntroHead + "\n\nRun Options------Display: " + driver + "\n       Display interface: " + via +
           "\n             Screen size: " + std::to_string(width) + " by " + std::to_string(height) +
           "\nMaximum number of colors: " + std::to_string(colors) + kIntroKeys +
           (colors == 16 ? kFiveLetters : kThreeLetters) + "\n" + "\nHit any key to continue.";
}

// The same lines stand again as screen rows in the scrolling test further down, so a change of
// wording must be made in both places.
const std::string kHelpPage1 =
    "\nThis program draws a balloon and sounds a tone when a key is hit."
    "\nHitting the up arrow key causes the balloon to grow until it pops."
    "\nHitting the down arrow key causes the balloon to shrink until it disappears."
    "\nEach key causes a different balloon to be drawn and tone to be sounded."
    "\nFor EGA & VGA monitors, Hitting the G makes green balloons"
    "\n                                    B makes blue balloons"
    "\n                                    R makes red balloons"
    "\n                                    Y makes yellow balloons"
    "\n                                    W makes white balloons"
    "\nFor CGA monitors,  Hitting the Y makes yellow balloons"
    "\n                               G makes green balloons"
    "\n                               R makes red balloons"
    "\n\nHit qu to exit the program."
    "\n\nInvocation parameters:  (i.e.  Tizzymop parameter)"
    "\nIf no parameters are used the program tries to determine which monitor your"
    "\ncomputer has and writes directly to the video card RAM.  Writing directly to"
    "\nthe video card RAM only works if your system's video hardware is identical"
    "\nto IBM display adpaters. (Writing directly to the video card RAM makes the"
    "\nprogram draw the balloons faster.)"
    "\nThe following table shows the valid parameters.  You may wish to use these"
    "\nif the program is unable to determine which monitor your computer has."
    "\n"
    "\nHit any key to continue.";

// Its first newline ends the prompt line of page one. The keys pressed at the pause are not
// echoed, so the two pages can be compared simply joined together.
const std::string kHelpPage2 =
    "\n                          | write directly |     use DOS"
    "\n         Monitor          |  to video card | video interface"
    "\n -------------------------+----------------+-----------------"
    "\n    CGA                   |     CGAD       |       CGA"
    "\n    EGA (high resolution) |     EGAD       |       EGA"
    "\n    VGA                   |     VGAD       |       VGA"
    "\n    Let program decide    |                |       DOS"
    "\n\nExamples: - Start program for a CGA monitor writing directly to the"
    "\n            video card:  tizzymop  CGAD"
    "\n          - Start program for a VGA monitor using the DOS video"
    "\n            the interface:  tizzymop  VGA"
    "\n          - Start program and let program decide the best choice and use"
    "\n            the DOS video interface:  tizzymop  DOS"
    "\n          - Start program and let program decide the best choice and write"
    "\n            directly to the video card:  tizzymop"
    "\n\n"
    "\nHit any key to continue.";

// The number is both printed here and returned as the exit status. The three newlines at the start
// put it on row 3 of a clear screen.
std::string error_text(int number) {
    std::string text = "\n\n\nProgram error number: " + std::to_string(number) + "\n";
    // This sentence has no newline of its own and fills the line that is blank for other numbers.
    // With -2, row 4 holds it; with 10, row 4 is empty. The advice starts on row 5 either way.
    if (number == -2) text += "Program cannot detect a graphics card.";
    text +=
        "\nProgram had an error and could not continue, try the following:"
        "\n"
        "\n1. Run the program again, invoking it with a parameter."
        "\n   A list of invocation parameters are given by invoking the program with a ?."
        "\n   - for example:  tizzymop ?"
        "\n   Then pick the parameter that appears to best fit your computer's monitor."
        "\n2. Send the following information to: "
        "\n   The Tizzymop project's issue tracker"
        "\n   (the Issues page of the project's repository)"
        "\n   a. The type of computer you have."
        "\n   b. The type of monitor you have.\n   c.The DOS version you are using."
        "\n   d. The program version (This is version 4.1)."
        "\n   e. The program error number and a description of your problem."
        "\n\n";
    return text;
}

// What returnmode adds for the text mode the program started in.
std::string mode_note(int start_mode) {
    // Modes 0 and 1 are the two with 40 columns, without and with color. Every other mode gives an
    // empty string, so callers can add the note without asking which mode they had.
    const std::string changed = "\nThis program changed the text mode from 40 columns to 80";
    if (start_mode == 0) return changed + "\nTo return the text mode to 40 columns, enter: MODE BW40\n";
    if (start_mode == 1) return changed + "\nTo return the text mode to 40 columns, enter: MODE CO40\n";
    return "";
}

// ---- looking at the trace ----

std::vector<std::size_t> calls_named(const Result& r, std::string_view name) {
    // Gives places in the trace and not the calls themselves, in rising order, so that two kinds
    // of call can be compared for which came first.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < r.trace.size(); ++i)
        if (r.trace[i].call == name) at.push_back(i);
    return at;
}

// An arrow or function key takes two reads, first 0 and then its scan code: up gives 0, 72. A read
// that was recorded without a result shows as -1, which matches no expected key.
std::vector<long long> getch_results(const Result& r) {
    std::vector<long long> keys;
    for (auto i : calls_named(r, "getch")) keys.push_back(r.trace[i].ret.value_or(-1));
    return keys;
}

// Both ends are left out, so the calls at from and to do not count themselves. Passing the trace's
// size as to means up to the end.
bool called_between(const Result& r, std::string_view name, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i < to && i < r.trace.size(); ++i)
        if (r.trace[i].call == name) return true;
    return false;
}

// Throws if the argument is missing or is not a number, which fails the test instead of comparing
// a made-up value.
long long number_arg(const platform::TraceCall& call, std::size_t n) {
    return std::get<long long>(call.args.at(n));
}

// The options come by value, so setting the keys leaves the caller's copy alone. Keys given in the
// options are replaced by those passed here.
Result run(Options options, const std::vector<std::string>& args, const std::string& keys) {
    options.keys = keys;
    return headless::run(options, args);
}

// A driver directory of its own for each test, removed afterwards.
class DriverDir {
public:
    // Works only inside a running test, as the folder takes its name from that test. With an empty
    // file name the folder is made but left empty.
    explicit DriverDir(const std::string& file) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tizzy_drivers_") + info->test_suite_name() + "_" + info->name();
        // Names of tests with parameters contain slashes, as in Causes/ErrorExit, which would turn
        // one folder into several nested ones. The destructor would then remove only the
        // innermost.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // A run that was killed leaves its folder behind, and an old driver file in it would turn
        // an expected -3 into 11 or 12.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        // The file is empty: for these tests it is enough that it exists under the right name.
        if (!file.empty()) std::ofstream(path_ / file).flush();
    }
    ~DriverDir() {
        // With an error code given, a failed removal is passed over. Without one it would throw,
        // and an exception leaving a destructor ends the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// ---- intro ----

struct IntroCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    Adapter adapter;
    std::vector<std::string> args;
    // The text mode the machine is in before the program starts; it decides whether the mode note
    // follows.
    int text_mode;
    const char* driver;
    const char* via;
    int width, height, colors;
};

// The option has its say over the adapter: CGA on a VGA card reports 320 by 200. The option may be
// in small letters. Note that vgad reports 640 by 200, where the same card without an option gives
// 640 by 480.
const IntroCase kIntroCases[] = {
    {"vga_default", Adapter::Vga, {}, 3, "EGAVGA", kDirect, 640, 480, 16},
    {"cga_adapter", Adapter::Cga, {}, 3, "CGA", kDirect, 320, 200, 4},
    {"cga_option", Adapter::Vga, {"CGA"}, 3, "CGA", kViaBios, 320, 200, 4},
    {"dos_option", Adapter::Vga, {"DOS"}, 3, "EGAVGA", kViaBios, 640, 480, 16},
    {"vgad_option", Adapter::Vga, {"vgad"}, 3, "EGAVGA", kDirect, 640, 200, 16},
    {"ega_adapter_40_columns", Adapter::Ega, {}, 1, "EGAVGA", kDirect, 640, 350, 16},
};

// Found by googletest through the namespace of the type. Without it a failing case would be shown
// as raw bytes.
void PrintTo(const IntroCase& c, std::ostream* os) {
    *os << c.name;
}

class IntroText : public ::testing::TestWithParam<IntroCase> {};

TEST_P(IntroText, PrintsTheReportAndKeyListThenPlays) {
    const auto& c = GetParam();
    Options options;
    options.adapter = c.adapter;
    options.text_mode = c.text_mode;
    // x dismisses the intro; Q, U then end the program, so the ! is never read.
    Result r = run(options, c.args, "xqu!");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(getch_results(r), (std::vector<long long>{'x', 'q', 'u'}));
    // The output must match to its end, so playing and leaving may add nothing to the intro but
    // the mode note.
    EXPECT_EQ(r.out, intro_text(c.driver, c.via, c.width, c.height, c.colors) + mode_note(c.text_mode));
}

INSTANTIATE_TEST_SUITE_P(Screens, IntroText, ::testing::ValuesIn(kIntroCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture is taken while the intro waits for its key. The text has exactly 25 lines, so it
// fills the screen without scrolling and its leading newline is still there as the empty row 0.
TEST(IntroScreen, StandsOnTheTextScreenAsATeletypeWroteIt) {
    Result r = run(Options{}, {}, "<shot intro>");
    // Must stop the test here, because at would throw below if no picture had been taken.
    ASSERT_EQ(r.shots.count("intro"), 1u);
    const auto& shot = r.shots.at("intro");
    ASSERT_FALSE(shot.graphics);
    ASSERT_EQ(shot.columns, 80);
    ASSERT_EQ(shot.rows, 25);
    const std::vector<std::string> rows = {
        "",
        "     Tizzymop                Version 4.1         Tizzymop developers",
        "",
        "Hit QU to exit program.    Hit QU to exit program.    Hit QU to exit program.",
        "Hit QU to exit program.    Hit QU to exit program.    Hit QU to exit program.",
        "",
        "Run Options------Display: EGAVGA",
        "       Display interface: via directly writing to video RAM.",
        "             Screen size: 640 by 480",
        "Maximum number of colors: 16",
        "",
        "Hitting any key causes a balloon to be drawn.  Hitting the up-arrow key",
        "causes the balloon to grow until it pops, hitting the down-arrow key causes",
        "the balloon to shrink until it disappears.  Each key causes a different tone.",
        "The balloons are random size and color.",
        "",
        "                    Hitting the G makes green balloons",
        "                                B makes blue balloons",
        "                                R makes red balloons",
        "                                Y makes yellow balloons",
        "                                W makes white balloons",
        "",
        "For help, enter: Tizzymop ?",
        "",
        "Hit any key to continue.",
    };
    for (int row = 0; row < 25; ++row) EXPECT_EQ(shot.text_row(row), rows[row]) << "row " << row;
    // The last row, just behind the prompt, which is 24 characters long and starts in column 0.
    EXPECT_EQ(shot.cursor_row, 24);
    EXPECT_EQ(shot.cursor_column, 24);
}

// The intro waits for one read only. An arrow key delivers two, so the 0 ends the intro and the 72
// is left for the playing loop, which takes it for the letter with that code.
TEST(IntroDismissal, ArrowKeyLeavesItsScanCodeForTheFirstBalloon) {
    Result r = run(Options{}, {}, "<up>");
    ASSERT_EQ(getch_results(r), (std::vector<long long>{0, 72}));
    const auto getch = calls_named(r, "getch");
    // Nothing drawn or sounded while the intro goes away.
    EXPECT_FALSE(called_between(r, "sound", getch[0], getch[1]));
    EXPECT_FALSE(called_between(r, "fillellipse", getch[0], getch[1]));
    // The scan code reads as "H": its note at once, and a balloon with it.
    ASSERT_LT(getch[1] + 1, r.trace.size());
    // The very next entry in the trace, not just a later one: the note must begin before any
    // drawing.
    const auto& next = r.trace[getch[1] + 1];
    EXPECT_EQ(next.call, "sound");
    ASSERT_EQ(next.args.size(), 1u);
    EXPECT_EQ(number_arg(next, 0), 512);
    EXPECT_TRUE(called_between(r, "fillellipse", getch[1], r.trace.size()));
}

// The counterpart to the arrow key: a letter is used up by the intro, and the balloon has to wait
// for the second key.
TEST(IntroDismissal, OrdinaryKeyDrawsNothing) {
    Result r = run(Options{}, {}, "ab");
    ASSERT_EQ(getch_results(r), (std::vector<long long>{'a', 'b'}));
    const auto getch = calls_named(r, "getch");
    EXPECT_FALSE(called_between(r, "fillellipse", getch[0], getch[1]));
    EXPECT_FALSE(called_between(r, "sound", getch[0], getch[1]));
    // The next key is an ordinary balloon.
    EXPECT_TRUE(called_between(r, "fillellipse", getch[1], r.trace.size()));
}

// ---- help ----

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    int text_mode;
    // What the program read, not what was pressed: one arrow or function key gives two entries.
    std::vector<long long> keys_read;
};

// The pages wait once each, so two letters or one two-part key see the program through. The third
// row shows that an argument need only begin with a question mark, and that display options before
// and after it do not keep the help away.
const HelpCase kHelpCases[] = {
    {"two_keys", {"?"}, "ab", 3, {'a', 'b'}},
    {"arrow_ends_both_waits", {"?"}, "<up>", 3, {0, 72}},
    {"after_an_option", {"CGA", "?x", "EGA"}, "  ", 3, {' ', ' '}},
    {"forty_columns_bw", {"?"}, "ab", 0, {'a', 'b'}},
    {"forty_columns_colour", {"?"}, "<f1>", 1, {0, 59}},
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpText : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpText, PrintsBothPagesAndEndsWithStatusZero) {
    const auto& c = GetParam();
    Options options;
    options.text_mode = c.text_mode;
    Result r = run(options, c.args, c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHelpPage1 + kHelpPage2 + mode_note(c.text_mode));
    EXPECT_EQ(getch_results(r), c.keys_read);
    // The program ended itself: a closed window would have closed graphics too.
    EXPECT_TRUE(calls_named(r, "closegraph").empty());
    // Help is given before any graphics start, so it works on a machine whose display the program
    // cannot handle.
    EXPECT_TRUE(calls_named(r, "initgraph").empty());
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back().call, "exit");
}

INSTANTIATE_TEST_SUITE_P(Pages, HelpText, ::testing::ValuesIn(kHelpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture is taken at the first pause, before a and b are read, so nothing of page two is on
// the screen yet.
TEST(HelpScreen, FirstPageScrollsUpOneLineAtThePause) {
    Result r = run(Options{}, {"?"}, "<shot page1>ab");
    ASSERT_EQ(r.shots.count("page1"), 1u);
    const auto& shot = r.shots.at("page1");
    ASSERT_FALSE(shot.graphics);
    ASSERT_EQ(shot.rows, 25);
    // 26 lines were written to 25 rows: the first, empty, one has gone.
    const std::vector<std::string> rows = {
        "This program draws a balloon and sounds a tone when a key is hit.",
        "Hitting the up arrow key causes the balloon to grow until it pops.",
        "Hitting the down arrow key causes the balloon to shrink until it disappears.",
        "Each key causes a different balloon to be drawn and tone to be sounded.",
        "For EGA & VGA monitors, Hitting the G makes green balloons",
        "                                    B makes blue balloons",
        "                                    R makes red balloons",
        "                                    Y makes yellow balloons",
        "                                    W makes white balloons",
        "For CGA monitors,  Hitting the Y makes yellow balloons",
        "                               G makes green balloons",
        "                               R makes red balloons",
        "",
        "Hit qu to exit the program.",
        "",
        "Invocation parameters:  (i.e.  Tizzymop parameter)",
        "If no parameters are used the program tries to determine which monitor your",
        "computer has and writes directly to the video card RAM.  Writing directly to",
        "the video card RAM only works if your system's video hardware is identical",
        "to IBM display adpaters. (Writing directly to the video card RAM makes the",
        "program draw the balloons faster.)",
        "The following table shows the valid parameters.  You may wish to use these",
        "if the program is unable to determine which monitor your computer has.",
        "",
        "Hit any key to continue.",
    };
    for (int row = 0; row < 25; ++row) EXPECT_EQ(shot.text_row(row), rows[row]) << "row " << row;
}

// ---- error exit ----

struct ErrorCase {
    const char* name;
    Adapter adapter;
    int text_mode;
    const char* driver_file;  // put in the driver directory; "" for none
    // Expected twice, in the printed text and as the exit status.
    int number;
};

// The negative numbers are the BGI library's own errors: -2 for no graphics hardware found, -3 for
// a driver file not found. 10, 11 and 12 belong to the program and stand for EGA monochrome,
// Hercules and PC 3270 displays. The last two are reached only with the driver file in place,
// while EGA monochrome needs none here.
const ErrorCase kErrorCases[] = {
    {"no_adapter", Adapter::None, 3, "", -2},
    {"no_adapter_40_columns_bw", Adapter::None, 0, "", -2},
    {"ega_mono", Adapter::EgaMono, 3, "", 10},
    {"ega_mono_40_columns_colour", Adapter::EgaMono, 1, "", 10},
    {"hercules_without_driver", Adapter::Herc, 3, "", -3},
    {"pc3270_without_driver_40_columns_bw", Adapter::Pc3270, 0, "", -3},
    {"hercules_with_driver", Adapter::Herc, 3, "HERC.BGI", 11},
    {"hercules_with_driver_40_columns_colour", Adapter::Herc, 1, "HERC.BGI", 11},
    {"pc3270_with_driver", Adapter::Pc3270, 3, "PC3270.BGI", 12},
    // The other family's file does not serve.
    {"pc3270_with_hercules_driver", Adapter::Pc3270, 3, "HERC.BGI", -3},
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorExit : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorExit, PrintsNumberAndAdviceAndExitsWithTheNumber) {
    const auto& c = GetParam();
    // Must live until the run is over, as its destructor removes the folder the run looks in.
    DriverDir drivers(c.driver_file);
    Options options;
    options.adapter = c.adapter;
    options.text_mode = c.text_mode;
    options.driver_dir = drivers.path();
    Result r = run(options, {}, "");
    // The headless run hands back the number as it is, with its sign; only a real process cuts it
    // to eight bits.
    EXPECT_EQ(r.status, c.number);
    EXPECT_EQ(r.out, error_text(c.number) + mode_note(c.text_mode));
    // Nothing waited for a key, and the speaker was stopped on the way out.
    EXPECT_TRUE(calls_named(r, "getch").empty());
    EXPECT_FALSE(calls_named(r, "nosound").empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, ErrorExit, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text printed while graphics were still on would be lost to the user when the screen changed
// back, so the order of the calls is checked as well as the final screen.
TEST(ErrorScreen, RefusedDisplayIsClosedBeforeTheAdviceIsPrinted) {
    Options options;
    options.adapter = Adapter::EgaMono;
    Result r = run(options, {}, "");
    ASSERT_EQ(r.status, 10);
    const auto init = calls_named(r, "initgraph");
    ASSERT_EQ(init.size(), 1u);
    ASSERT_TRUE(r.trace[init[0]].ret.has_value());
    // 5 is BGI's number for the EGA monochrome driver: initgraph succeeded, and it was the program
    // that turned the display down afterwards.
    EXPECT_EQ(*r.trace[init[0]].ret, 5) << "graphics started with the EGA monochrome driver";
    const auto close = calls_named(r, "closegraph");
    const auto prints = calls_named(r, "print");
    ASSERT_EQ(close.size(), 1u);
    ASSERT_FALSE(prints.empty());
    EXPECT_LT(init[0], close[0]);
    // Measured against the first print, so no part of the advice may come before the close.
    EXPECT_LT(close[0], prints.front());
    // What the user is left with: the advice on the text screen.
    EXPECT_FALSE(r.last_screen.graphics);
    EXPECT_EQ(r.last_screen.text_row(3), "Program error number: 10");
    EXPECT_EQ(r.last_screen.text_row(4), "");
    EXPECT_EQ(r.last_screen.text_row(5), "Program had an error and could not continue, try the following:");
}

// Follows the number through a real process, which the headless runs above do not.
TEST(ErrorBinary, NoAdapterExitsWithStatus254) {
    // The quotes keep the shell from splitting a path that has spaces in it.
    const std::string command = std::string("'") + TIZZY_BINARY + "' --headless --adapter=none";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads until the program closes its output. Closing the pipe sooner could end the program by
    // a signal while it was still writing, and its status would be lost.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int wait_status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(wait_status));
    // A process status keeps only the low eight bits: -2 becomes 256 - 2 = 254.
    EXPECT_EQ(WEXITSTATUS(wait_status), 254);
    // The pipe carries standard output alone, so the advice has to go there. No mode note follows,
    // since the run starts in 80 columns.
    EXPECT_EQ(out, error_text(-2));
}

}  // namespace
