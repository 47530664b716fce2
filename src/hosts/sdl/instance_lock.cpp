#include "hosts/sdl/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sdlhost {

namespace {

// What keeps st from being ours alone, or "" when it is.
std::string not_ours_alone(const struct stat& st, mode_t type) {
    if ((st.st_mode & S_IFMT) != type) return type == S_IFDIR ? "is not a folder" : "is not a plain file";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is open to other users (mode ") + mode + ")";
    }
    return "";
}

// Why opening path failed, in the user's words.
std::string failed(const std::string& path, const char* what, int error) {
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &st) == 0)
        return S_ISLNK(st.st_mode) ? "is a symbolic link" : "is not a folder";
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

InstanceLock::InstanceLock(const std::string& runtime_dir, const std::string& tmp_dir, const std::string& home_dir) {
    std::string whys;
    auto note = [&] { whys += (whys.empty() ? "" : "; ") + why_; };
    if (!runtime_dir.empty()) {
        if (take_in(runtime_dir, false)) return;
        note();
    }
    if (take_in(tmp_dir + "/tizzymop-" + std::to_string(::geteuid()), true)) return;
    note();
    // Anyone can take a name in /tmp first; our home is ours. Every copy
    // tries the same places in the same order, so they still meet.
    if (!home_dir.empty()) {
        std::string cache = home_dir + "/.cache";
        ::mkdir(cache.c_str(), 0700);  // usually there already
        if (take_in(cache + "/tizzymop", true)) return;
        note();
    }
    why_ = whys;
}

// True when the answer is known (held, or held by another copy); false with
// why_ set when the folder is no safe place for the lock.
bool InstanceLock::take_in(const std::string& folder, bool make) {
    auto unsafe = [&](const std::string& where, const std::string& problem) {
        why_ = where + " " + problem;
        return false;
    };
    // Made private from the start; one that is already there is checked
    // like any other, whoever made it.
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return unsafe(folder, failed(folder, "cannot be made", errno));
    // Only a folder we make ourselves has to be reached without a link:
    // $XDG_RUNTIME_DIR is the session's own word.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (make ? O_NOFOLLOW : 0));
    if (dir < 0) return unsafe(folder, failed(folder, "cannot be opened", errno));
    struct stat st {};
    std::string problem =
        ::fstat(dir, &st) != 0 ? failed(folder, "cannot be read", errno) : not_ours_alone(st, S_IFDIR);
    if (!problem.empty()) {
        ::close(dir);
        return unsafe(folder, problem);
    }

    std::string path = folder + "/tizzymop.lock";
    // O_NONBLOCK: a FIFO in its place must not hold us up before fstat refuses it.
    int fd = ::openat(dir, "tizzymop.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    int error = errno;
    ::close(dir);
    if (fd < 0) return unsafe(path, failed(path, "cannot be opened", error));
    problem = ::fstat(fd, &st) != 0 ? failed(path, "cannot be read", errno) : not_ours_alone(st, S_IFREG);
    if (!problem.empty()) {
        ::close(fd);
        return unsafe(path, problem);
    }

    // The kernel drops the lock when the process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return unsafe(path, failed(path, "cannot be locked", error));
        }
        state_ = State::Busy;
    } else {
        state_ = State::Held;
    }
    fd_ = fd;
    path_ = path;
    why_.clear();
    return true;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::runtime_dir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime ? runtime : "";
}

std::string InstanceLock::home_dir() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace sdlhost
