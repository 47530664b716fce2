#include "hosts/sdl/compose_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace sdlhost {

namespace {

constexpr std::string_view kTable =
#include "hosts/sdl/compose_cp437.inc"
    ;

}  // namespace

void use_own_compose_table() {
    if (std::getenv("XCOMPOSEFILE")) return;
    // A file of our own with no place on disk: the input method may read
    // it again whenever it likes, so it stays open for the toy's life.
    int fd = memfd_create("tizzymop-compose", MFD_CLOEXEC);
    if (fd < 0) return;  // the locale's table works too, only slower
    std::string_view rest = kTable;
    while (!rest.empty()) {
        ssize_t n = write(fd, rest.data(), rest.size());
        if (n <= 0) {
            close(fd);
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    setenv("XCOMPOSEFILE", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 0);
}

}  // namespace sdlhost
