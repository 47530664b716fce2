// What a headless run writes (trace, pictures, standard output) either
// arrives whole or the run says so and ends with status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "files.h"

namespace {

namespace fs = std::filesystem;

// Runs the toy through shell lines that make its output fail or lead it through links and pipes,
// then checks exit status, error text and the files left. run_in_folder does the running and
// returns a Ran; capped, capped_by_signal and reader_gone only build lines for it and rely on the
// $T it sets. Each run starts by emptying its folder, so a test must read what it needs before the
// next run.
struct Ran {
    int status;
    std::string err;
    std::set<std::string> files;  // what is left in the folder, err.txt aside
};

// Runs a shell line in a fresh folder; $T is the toy.
Ran run_in_folder(const fs::path& dir, const std::string& line) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("T", TIZZY_BINARY, 1);
    // The braces put the whole line under one redirection, so complaints from the shell or its
    // helpers land in err.txt too and break the exact comparison.
    std::string command = "cd '" + dir.string() + "' && { " + line + " ; } 2>err.txt </dev/null";
    int status = std::system(command.c_str());
    // A shell killed by a signal counts as -1. A program that timeout had to stop gives 124, so a
    // hang cannot pass for the expected status.
    Ran ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(dir / "err.txt"), {}};
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "err.txt") ran.files.insert(entry.path().filename().string());
    return ran;
}

// bash's ulimit -f counts KiB; with SIGXFSZ ignored a write past it fails
// with EFBIG, as on a full disk, for root too.
std::string capped(int kib, const std::string& args) {
    // An ignored signal stays ignored across exec. args lands inside single quotes, so it may hold
    // double quotes but no single ones.
    return "bash -c 'trap \"\" XFSZ; ulimit -f " + std::to_string(kib) + "; exec \"$T\" " + args + "' >/dev/null";
}

// The same with SIGXFSZ as a shell leaves it, which would end the run.
std::string capped_by_signal(int kib, const std::string& args) {
    return "bash -c 'ulimit -f " + std::to_string(kib) + "; exec \"$T\" " + args + "' >/dev/null";
}

// Standard output a pipe whose reader has come and gone.
std::string reader_gone(const std::string& args) {
    // Opening a pipe waits for the other end, so the background reader and exec >p meet; wait then
    // lasts until that reader is gone. Removing p keeps it out of the files found, while standard
    // output still refers to the pipe.
    return "mkfifo p && { : <p & } && exec >p && wait && rm p && \"$T\" " + args;
}

TEST(Writes, AWriteThatFailsEndsTheRunWithItsReason) {
    struct Case {
        const char* what;
        std::string line;
        std::string err;
        // A trace cut short stays on disk, an unfinished picture leaves nothing, and a pipe made
        // by the line itself remains.
        std::set<std::string> files;
    } cases[] = {
        {"every trace write fails",
         "\"$T\" --headless --keys='x<up>QU' --trace=/dev/full >/dev/null",
         "tizzymop: cannot write trace file /dev/full: No space left on device\n",
         {}},
        {"the disk fills partway through the trace",
         capped(2, "--headless --keys=xxxxxxxxxxQU --trace=t.jsonl"),
         "tizzymop: cannot write trace file t.jsonl: File too large\n",
         {"t.jsonl"}},
        {"standard output is full",
         "\"$T\" --headless --keys=QU >/dev/full",
         "tizzymop: cannot write standard output: No space left on device\n",
         {}},
        {"standard output is closed, the trace gets none of it",
         "\"$T\" --headless --keys=QU --trace=t.jsonl >&-",
         "tizzymop: cannot write standard output: Bad file descriptor\n",
         {"t.jsonl"}},
        {"the usage text to a full output",
         "\"$T\" --help >/dev/full",
         "tizzymop: cannot write standard output: No space left on device\n",
         {}},
        {"the disk fills during a picture: no half picture, no libpng message",
         capped(1, "--headless \"--keys=<shot a.png>xQU\""),
         "tizzymop: cannot write a.png: File too large\n",
         {}},
        {"the size limit's signal at its default, during the trace",
         capped_by_signal(2, "--headless --keys=xxxxxxxxxxQU --trace=t.jsonl"),
         "tizzymop: cannot write trace file t.jsonl: File too large\n",
         {"t.jsonl"}},
        {"the size limit's signal at its default, during a picture: no temporary file left",
         capped_by_signal(1, "--headless \"--keys=<shot a.png>xQU\""),
         "tizzymop: cannot write a.png: File too large\n",
         {}},
        {"standard output's reader has left",
         reader_gone("--headless --keys=QU"),
         "tizzymop: cannot write standard output: Broken pipe\n",
         {}},
        {"the usage text to a pipe whose reader has left",
         reader_gone("--help"),
         "tizzymop: cannot write standard output: Broken pipe\n",
         {}},
        {"the version to a pipe whose reader has left",
         reader_gone("--version"),
         "tizzymop: cannot write standard output: Broken pipe\n",
         {}},
        {"a trace pipe nobody reads",
         "mkfifo p && timeout 10 \"$T\" --headless --keys=QU --trace=p >/dev/null",
         "tizzymop: cannot write trace file p: no program is reading that pipe\n",
         {"p"}},
        {"a picture pipe nobody reads",
         "mkfifo p.png && timeout 10 \"$T\" --headless '--keys=<shot p.png>QU' >/dev/null",
         "tizzymop: cannot write p.png: no program is reading that pipe\n",
         {"p.png"}},
        {"the trace pipe's reader leaves after a byte",
         "mkfifo p && { head -c 1 p >/dev/null & } && exec 3>p && timeout 10 \"$T\" --headless --keys=" +
             std::string(300, 'x') + "QU --trace=p >/dev/null 3>&-; s=$?; wait; exit $s",
         "tizzymop: cannot write trace file p: Broken pipe\n",
         {"p"}},
    };
    const fs::path dir = fs::path(testing::TempDir()) / ("tizzy_writes_" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ran ran = run_in_folder(dir, c.line);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(ran.files, c.files);
        if (ran.files.count("t.jsonl")) {
            std::istringstream trace(read_all(dir / "t.jsonl"));
            // getline also returns a last line without its newline, so a tail cut inside the first
            // eight characters fails here. With standard output closed, the trace file could be
            // given descriptor 1, and text printed there would show up as a line that starts
            // differently.
            for (std::string record; std::getline(trace, record);)
                EXPECT_EQ(record.rfind("{\"tick\":", 0), 0u) << record;
        }
    }
    fs::remove_all(dir);
}

TEST(Writes, APictureReplacesTheOldFileWhole) {
    const fs::path dir = fs::path(testing::TempDir()) / ("tizzy_shot_" + std::to_string(::getpid()));
    // The old file has to be there first for the run to replace it, and umask 022 fixes the mode
    // checked below.
    Ran ran = run_in_folder(dir,
                            "echo an older picture >a.png && umask 022 &&"
                            " \"$T\" --headless '--keys=<shot a.png>xQU' >/dev/null");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    // A temporary file left behind would show up here as a second name.
    EXPECT_EQ(ran.files, std::set<std::string>{"a.png"});
    std::string png = read_all(dir / "a.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The closing chunk is 12 bytes: length, type and checksum, four each, so its type starts 8
    // from the end. On a file under 8 bytes that subtraction would wrap.
    ASSERT_GE(png.size(), 12u);
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.png").c_str(), &st), 0);
    // 0666 less the umask's 022 is 0644; a temporary file still at 0600 when moved into place
    // would fail.
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // as any file the user makes
    fs::remove_all(dir);
}

TEST(Writes, APictureFollowsALinkAndFillsAPipe) {
    const fs::path dir = fs::path(testing::TempDir()) / ("tizzy_shot_" + std::to_string(::getpid()));
    // cat reads in the background because opening the pipe for writing needs a reader. wait lets
    // it finish piped before the checks, and s carries the toy's status past it.
    Ran ran = run_in_folder(dir,
                            "mkdir d && echo old >d/real.png && ln -s d/real.png link.png && mkfifo pipe.png &&"
                            " { timeout 10 cat pipe.png >piped & } && timeout 10 \"$T\" --headless"
                            " '--keys=x<shot link.png><shot pipe.png>QU' >/dev/null; s=$?; wait; exit $s");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.files, (std::set<std::string>{"d", "link.png", "pipe.png", "piped"}));
    // Renaming a finished file over either name would turn the link or the pipe into a plain file.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.png"));
    for (const char* file : {"d/real.png", "piped"}) EXPECT_EQ(read_all(dir / file).substr(0, 4), "\x89PNG") << file;
    fs::remove_all(dir);
}

}  // namespace
