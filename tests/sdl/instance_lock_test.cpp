// Only one copy at a time, and nobody else decides whether it starts.
#include "hosts/sdl/instance_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using State = sdlhost::InstanceLock::State;

// A session's runtime folder and a shared /tmp of our own.
class InstanceLock : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(base_);
        fs::create_directories(run_);
        fs::permissions(base_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);  // whatever the umask
        fs::permissions(run_, fs::perms::owner_all);
        fs::create_directories(tmp_);
        fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit);
        fs::create_directories(home_);
    }
    void TearDown() override { fs::remove_all(base_); }

    std::unique_ptr<sdlhost::InstanceLock> take(bool runtime, bool home = false) const {
        return std::make_unique<sdlhost::InstanceLock>(
            runtime ? run_.string() : "", tmp_.string(), home ? home_.string() : "");
    }

    fs::path base_ = fs::path(testing::TempDir()) / ("tizzy_lock_" + std::to_string(::getpid()));
    fs::path run_ = base_ / "run";
    fs::path tmp_ = base_ / "tmp";
    fs::path home_ = base_ / "home";
    // The names in the shared folder that anyone can guess.
    fs::path folder_ = tmp_ / ("tizzymop-" + std::to_string(::geteuid()));
    fs::path old_name_ = tmp_ / ("tizzymop-" + std::to_string(::geteuid()) + ".lock");
};

TEST_F(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    for (bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "in the runtime folder" : "in the shared folder");
        {
            auto first = take(runtime);
            ASSERT_EQ(first->state(), State::Held) << first->why();
            EXPECT_EQ(take(runtime)->state(), State::Busy);
        }
        EXPECT_EQ(take(runtime)->state(), State::Held);
    }
}

TEST_F(InstanceLock, WhatIsFoundInItsPlaceNeitherBlocksNorFoolsIt) {
    const fs::path runtime_lock = run_ / "tizzymop.lock";
    const fs::path folder_lock = folder_ / "tizzymop.lock";
    auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    auto folder = [](const fs::path& p, fs::perms perms) {
        fs::create_directory(p);
        fs::permissions(p, perms);
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool runtime;
        State state;
        fs::path held_at;     // when held
        std::string problem;  // when not
    } cases[] = {
        {"a private runtime folder", [] {}, true, State::Held, runtime_lock, ""},
        {"no runtime folder: a private one is made", [] {}, false, State::Held, folder_lock, ""},
        {"a runtime folder open to others",
         [&] { fs::permissions(run_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec); },
         true,
         State::Held,
         folder_lock,
         ""},
        {"a link in place of the runtime lock",
         [&] {
             std::ofstream(run_ / "elsewhere");
             fs::create_symlink(run_ / "elsewhere", runtime_lock);
         },
         true,
         State::Held,
         folder_lock,
         ""},
        {"a folder in place of the runtime lock",
         [&] { folder(runtime_lock, fs::perms::owner_all); },
         true,
         State::Held,
         folder_lock,
         ""},
        {"a FIFO in place of the runtime lock", [&] { fifo(runtime_lock); }, true, State::Held, folder_lock, ""},
        {"a runtime lock open to others",
         [&] {
             std::ofstream(runtime_lock.string());
             fs::permissions(runtime_lock, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         },
         true,
         State::Held,
         folder_lock,
         ""},
        {"a link at the old lock name in /tmp",
         [&] { fs::create_symlink(run_, old_name_); },
         false,
         State::Held,
         folder_lock,
         ""},
        {"a folder at the old lock name in /tmp",
         [&] { folder(old_name_, fs::perms::all); },
         false,
         State::Held,
         folder_lock,
         ""},
        {"a FIFO at the old lock name in /tmp", [&] { fifo(old_name_); }, false, State::Held, folder_lock, ""},
        // Only where the shared folder's name is taken is there no safe place.
        {"a link in place of the private folder",
         [&] { fs::create_directory_symlink(run_, folder_); },
         false,
         State::Unavailable,
         "",
         "is a symbolic link"},
        {"the private folder open to others",
         [&] { folder(folder_, fs::perms::all); },
         false,
         State::Unavailable,
         "",
         "is open to other users (mode 0777)"},
        {"a FIFO in place of the private folder",
         [&] { fifo(folder_); },
         false,
         State::Unavailable,
         "",
         "is not a folder"},
        {"a FIFO in place of the lock in the private folder",
         [&] {
             folder(folder_, fs::perms::owner_all);
             fifo(folder_lock);
         },
         false,
         State::Unavailable,
         "",
         "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.plant();
        auto lock = take(c.runtime);
        EXPECT_EQ(lock->state(), c.state) << lock->why();
        if (c.state == State::Held) {
            EXPECT_EQ(lock->path(), c.held_at.string());
            struct stat st {};
            EXPECT_EQ(::lstat(c.held_at.parent_path().c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0) << "not a private folder";
        } else {
            EXPECT_NE(lock->why().find(c.problem), std::string::npos) << lock->why();
        }
        if (!c.runtime) {
            EXPECT_FALSE(fs::exists(runtime_lock)) << "made through a link";
        }
    }
}

// Another account, played by a child process given an unused uid: the
// kernel needs no entry in /etc/passwd for it. It plants what it likes in
// the shared folder and holds every lock it can until the end of the test.
class Stranger {
public:
    static constexpr uid_t kUid = 48611;

    explicit Stranger(const std::function<bool()>& plant) {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            ::umask(0);
            // 'u': no other uid here (a user namespace may map none); '!': planted.
            bool user = ::setgroups(0, nullptr) == 0 && ::setgid(kUid) == 0 && ::setuid(kUid) == 0;
            if (!user) (void)!::write(ready[1], "u", 1);
            if (user && plant() && ::write(ready[1], "!", 1) == 1) {
                char c;
                (void)::read(done[0], &c, 1);  // until the test lets go
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        if (pid_ < 0 || ::read(ready[0], &said_, 1) != 1) said_ = 0;
        ::close(ready[0]);
    }
    ~Stranger() {
        if (done_ >= 0) ::close(done_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool planted() const { return said_ == '!'; }
    bool no_other_user() const { return said_ == 'u'; }

    // A file of the stranger's, open to all and locked.
    static bool locked_file(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // held until the process ends
    }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    char said_ = 0;
};

TEST_F(InstanceLock, AnotherUserCanNeitherBlockItNorPassItOff) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root (CI runs as root)";
    std::string folder = folder_.string(), old_name = old_name_.string();
    Stranger stranger([&] {
        // Every name anyone can guess: the old lock file, the private folder
        // and a lock inside it, all locked.
        return Stranger::locked_file(old_name) && ::mkdir(folder.c_str(), 0777) == 0 &&
               Stranger::locked_file(folder + "/tizzymop.lock");
    });
    if (stranger.no_other_user()) GTEST_SKIP() << "this system gives root no other uid to act as";
    ASSERT_TRUE(stranger.planted());

    auto lock = take(true);  // a session's runtime folder: the stranger cannot reach it
    EXPECT_EQ(lock->state(), State::Held) << lock->why();
    EXPECT_EQ(lock->path(), (run_ / "tizzymop.lock").string());
    lock.reset();

    // Without one the stranger's folder is refused, not obeyed, and the user is told why.
    lock = take(false);
    EXPECT_EQ(lock->state(), State::Unavailable);
    EXPECT_EQ(lock->why(), folder + " belongs to another user");
    lock.reset();

    // With a home, the lock goes there, and still keeps a second copy out.
    lock = take(false, true);
    ASSERT_EQ(lock->state(), State::Held) << lock->why();
    EXPECT_EQ(lock->path(), (home_ / ".cache" / "tizzymop" / "tizzymop.lock").string());
    EXPECT_EQ(take(false, true)->state(), State::Busy);
}

}  // namespace
