// Start-up: the options, the text mode, and Q then U.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "start_support.h"
#include "state/state.h"

using platform::Adapter;
using tizzy::g;

using start::arg;
using start::calls_named;
using start::run;

// Checks the program from its command line to its exit, by scripted runs whose results are read
// from three places: g for the option chosen, the printed text for the help, and the recorded
// calls for what happened in which order. The later tests depend on the keys: the first one leaves
// the intro, and Q followed by U then makes the program close graphics and end.
TEST(Options, TableAndEdgeCases) {
    struct Case {
        std::vector<std::string> args;
        // The last recognised word wins: EGA then CGA gives 130, while an unknown word after VGA
        // leaves 150. Case doesn't matter, but the whole word must match, so VGAD2 gives 0.
        int key;
    } cases[] = {
        {{}, 0},
        {{"vgad"}, 50},
        {{"VgAd"}, 50},
        {{"VGAD"}, 50},
        {{"VGAD2"}, 0},
        {{"cgad"}, 30},
        {{"EGAD"}, 80},
        {{"cga"}, 130},
        {{"Vga"}, 150},
        {{"ega"}, 180},
        {{"dos"}, 120},
        {{"EGA", "CGA"}, 130},
        {{"nonsense"}, 0},
        {{"VGA", "nonsense"}, 150},
        {{"-vga"}, 0},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(g.key, c.key) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(Options, QuestionMarkNeedsOnlyItsFirstCharacterAndEndsBeforeOptionsApply) {
    auto r = run({"CGA", "?x"}, "ab");
    EXPECT_EQ(r.status, 0);
    // CGA comes first on the command line, yet it must not start graphics once a question mark
    // follows.
    EXPECT_TRUE(calls_named(r, "initgraph").empty());
    EXPECT_NE(r.out.find("Invocation parameters"), std::string::npos);
}

TEST(TextMode, FortyColumnsSwitchedAndExplainedAtTheEnd) {
    const std::string note = "\nThis program changed the text mode from 40 columns to 80";
    struct Case {
        int start_mode;
        bool switched;
        std::string tail;
    } cases[] = {
        {0, true, note + "\nTo return the text mode to 40 columns, enter: MODE BW40\n"},
        {1, true, note + "\nTo return the text mode to 40 columns, enter: MODE CO40\n"},
        {2, false, ""},
        {3, false, ""},
        {7, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start_mode);
        auto r = run({}, "xQU", Adapter::Vga, c.start_mode);
        EXPECT_EQ(r.status, 0);
        auto modes = calls_named(r, "textmode");
        ASSERT_EQ(modes.size(), c.switched ? 1u : 0u);
        if (c.switched) {
            // Mode 2 is 80 columns in black and white, and it is expected even after the 40-column
            // colour mode 1.
            EXPECT_EQ(arg(*modes[0], 0), 2);
        }
        // The note comes after graphics are closed, and ends the output.
        std::string after_close;
        // Text printed before closegraph is ignored. All that follows is joined and compared
        // whole, so an empty tail means that nothing may be printed after it.
        bool closed = false;
        for (const auto& call : r.trace) {
            if (call.call == "closegraph")
                closed = true;
            else if (closed && call.call == "print")
                after_close += std::get<std::string>(call.args[0]);
        }
        EXPECT_EQ(after_close, c.tail);
    }
}

TEST(Exit, QThenUEndsTheProgram) {
    for (std::string keys : {"xQU", "xqu", "xQqU", "xqQu"}) {
        auto r = run({}, keys + "zzz");
        EXPECT_EQ(r.status, 0);
        // U's balloon is drawn and the keys after it are never read.
        auto reads = calls_named(r, "getch");
        // The x that leaves the intro counts as a read, so xQqU makes 4. Reading any z would make
        // the count too large.
        EXPECT_EQ(reads.size(), keys.size()) << keys;
        EXPECT_EQ(calls_named(r, "closegraph").size(), 1u);
        EXPECT_EQ(r.trace.back().call, "exit");
    }
}
