#include "app/sdl_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "hosts/sdl/module.h"

namespace sdlmodule {

namespace {

constexpr const char* kFile = "tizzymop-sdl.so";

struct Loaded {
    const sdlhost::ModuleTable* table = nullptr;
    std::string why;  // when there is no table
};

// Only where this build put it: beside the program in the build tree, and
// the library folder that sits at a fixed place from the installed binary.
Loaded load() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {nullptr, "cannot find the program itself: " + error.message()};
    const std::filesystem::path dir = self.parent_path();
    for (const std::filesystem::path& place : {dir, (dir / TIZZY_MODULE_FROM_BINDIR).lexically_normal()}) {
        const std::filesystem::path file = place / kFile;
        if (::access(file.c_str(), F_OK) != 0) continue;
        // Global, so that SDL's look for EGL in the program finds the module's.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) return {nullptr, ::dlerror()};
        auto* table = static_cast<const sdlhost::ModuleTable*>(::dlsym(handle, "tizzymop_sdl_module"));
        if (!table) return {nullptr, file.string() + " is not tizzymop's SDL module"};
        if (table->interface != sdlhost::kModuleInterface || std::strcmp(table->version, TIZZY_VERSION) != 0)
            return {nullptr, file.string() + " is from another build of tizzymop"};
        return {table, {}};
    }
    return {nullptr,
            std::string(kFile) + " is neither beside " + self.string() + " nor in " +
                (dir / TIZZY_MODULE_FROM_BINDIR).lexically_normal().string()};
}

// Once per run, from whichever thread asks first; never unloaded.
const Loaded& module() {
    static const Loaded loaded = load();
    return loaded;
}

// What a missing module leaves of the sound: the reason, when opened.
class NoDevice : public sdlhost::AudioDevice {
public:
    explicit NoDevice(std::string why) : why_(std::move(why)) {}
    std::string open(int, int, Fill) override { return why_; }
    void close() override {}

private:
    std::string why_;
};

}  // namespace

int run_sdl(const sdlhost::Options& options, const std::function<int(host::Host&)>& program) {
    const Loaded& m = module();
    if (!m.table) {
        std::cerr << "tizzymop: cannot open a window without the SDL module (" << m.why << "); use --headless\n";
        return 1;
    }
    return m.table->run(options, program);
}

std::unique_ptr<sdlhost::AudioDevice> make_sound_device() {
    const Loaded& m = module();
    if (!m.table) return std::make_unique<NoDevice>("the sound module cannot be loaded: " + m.why);
    return m.table->make_audio_device();
}

}  // namespace sdlmodule
