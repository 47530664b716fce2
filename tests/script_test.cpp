// A key script is read as the keys are typed, but a bad one is still
// refused whole before the program starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files.h"
#include "hosts/headless/headless.h"

namespace {

namespace fs = std::filesystem;

// Checks both ends of a key script's life: a malformed one is refused with exit status 2 and one
// exact message, and a good one reports what was left over when the run ended. The first test goes
// through a shell and the real binary, since it looks at exit status, output and files; the second
// calls the headless host in-process and reads its result.
TEST(KeyScript, ABadScriptIsRefusedBeforeTheProgramStarts) {
    const std::string letters(60000, 'x');  // a long good start does not get the program going
    struct Case {
        // Pasted unquoted into the command, so each entry brings its own shell quoting; the
        // double-quoted one lets printf make a raw control byte.
        std::string keys;  // as the shell gives it
        std::string message;
    } cases[] = {
        {"\"$(printf 'x\\001')\"", "at character 2: control character 1; use a named key"},
        {"'ab<up'", "at character 3: '<' without '>' (type < as <lt>)"},
        {"'<shot >'", "at character 1: <shot> needs a file name"},
        {"'a<+x>b'", "at character 2: <+N> needs a number of ticks, got <+x>"},
        {"'<q-a>'", "at character 1: unknown modifier 'q-' in <q-a>"},
        {"'a<nope>'", "at character 2: unknown key <nope>"},
        {"'a<+5>'", "at character 5: <+N> at the end has no key to time"},
        {"'a<+999999999>b<+999999999>c'",
         "at character 15: the <+N> pauses add up to more than 1000000000 ticks (about 1.7 years)"},
        {letters + "'<bogus>'", "at character 60001: unknown key <bogus>"},
    };
    const fs::path dir = fs::path(testing::TempDir()) / ("tizzy_script_" + std::to_string(::getpid()));
    ::setenv("T", TIZZY_BINARY, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.substr(0, 40));
        // A trace left by an earlier case would fail the check that nothing was written.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string command = "cd '" + dir.string() + "' && \"$T\" --headless --trace=t.jsonl --keys=" + c.keys +
                              " >out 2>err </dev/null";
        int status = std::system(command.c_str());
        // Death by a signal becomes -1, so a crash cannot pass for a refusal.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        EXPECT_EQ(read_all(dir / "err"), "tizzymop: key script, " + c.message + "\n");
        EXPECT_EQ(read_all(dir / "out"), "");       // no intro
        EXPECT_FALSE(fs::exists(dir / "t.jsonl"));  // nothing started, nothing written
    }
    fs::remove_all(dir);
}

TEST(KeyScript, WhatTheProgramDidNotReachIsCounted) {
    struct Case {
        const char* keys;
        // A pause is not counted apart from its key: `<shot a>`, `<+3>b` and `<shot c>` make 3.
        int unused;
    } cases[] = {
        {"xQUab", 2},
        {"xQU<shot a><+3>b<shot c>", 3},
        {"x<shot a>", 0},
    };
    for (const auto& c : cases) {
        headless::Options options;
        options.keys = c.keys;
        EXPECT_EQ(headless::run(options, {}).unused_items, c.unused) << c.keys;
    }
}

}  // namespace
