#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/headless/headless.h"

namespace headless {

namespace {

constexpr int kReaderWaits = 100;
constexpr useconds_t kReaderWaitUs = 10'000;

}  // namespace

int open_to_write(const std::string& path, int flags, std::string& why) {
    // Opening a pipe that nobody reads would wait for a reader for ever; a
    // reader started beside us gets a second to come.
    for (int wait = 0;; ++wait) {
        int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        int error = errno;
        struct stat st {};
        bool unread_pipe = error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        if (!unread_pipe) {
            why = std::string(": ") + std::strerror(error);
            return -1;
        }
        if (wait == kReaderWaits) {
            why = ": no program is reading that pipe";
            return -1;
        }
        ::usleep(kReaderWaitUs);
    }
}

}  // namespace headless
