#include "platform/run.h"

#include "platform/graphics.h"
#include "platform/pc.h"

namespace platform {

int run_program(host::Host& host, const MachineConfig& config, const std::vector<std::string>& args,
                const ProgramMain& program) {
    Machine m(host, config);
    attach_machine(&m);
    // Whatever ends the run, the speaker stops and nothing points at the machine.
    struct Detach {
        host::Host& host;
        ~Detach() {
            host.speaker(0, host.now());
            attach_machine(nullptr);
        }
    } detach{host};
    pc::directvideo = 1;

    // The program may rewrite its arguments in place, as C allows.
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const auto& a : args) storage.emplace_back(a.begin(), a.end()), storage.back().push_back('\0');
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    int status = 0;
    try {
        program(static_cast<int>(storage.size()), argv.data());
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const QuitRequest&) {
        pc::nosound();
        bgi::closegraph();
        m.trace("exit", {0LL});
        status = 0;
    }
    host.speaker(0, host.now());
    host.present(m.screen());  // the last picture, e.g. advice printed before an error exit
    return status;
}

}  // namespace platform
