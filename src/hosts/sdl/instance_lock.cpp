#include "hosts/sdl/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace sdlhost {

InstanceLock::InstanceLock(const std::string& path) {
    // O_NOFOLLOW: in a shared /tmp someone else could plant a link there.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // The kernel drops the lock when the process ends, however it ends.
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::default_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/tizzymop.lock";
    return "/tmp/tizzymop-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace sdlhost
