#include "hosts/sdl/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sdlhost {

InstanceLock::InstanceLock(const std::string& path) {
    // O_NOFOLLOW: in a shared /tmp someone else could plant a link there.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // The kernel drops the lock when the process ends, however it ends.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        state_ = State::Held;
    else
        state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::runtime_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) + "/tizzymop.lock" : std::string();
}

std::string InstanceLock::tmp_path() {
    return "/tmp/tizzymop-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace sdlhost
