// Any command line: our own options and the program's display options, "?"
// and the help pages, adapters, text modes, clocks. Whatever the command
// line parser accepts runs headless with a few keys.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli.h"
#include "hosts/headless/headless.h"
#include "invariants.h"

namespace {
// Ends the intro (or both help pages), draws, grows, shrinks, a function
// key, then Q, U; the last key is only read if Q, U failed to end it.
constexpr const char* kKeys = "xa<up><down><f1>QUz";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool drivers = data[0] & 1;
    // The rest is the arguments, split at each zero byte.
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (size > 1) args.push_back(arg);

    app::CommandLine cl;
    try {
        cl = app::parse_command_line(args);
    } catch (const std::invalid_argument&) {
        return 0;  // told the user what was wrong
    }
    if (cl.help) {
        if (app::usage_text().find("--headless") == std::string::npos) fuzzcheck::fail("usage text lost its options");
        return 0;
    }
    if (cl.version) return 0;

    std::string keys = cl.keys.empty() ? kKeys : cl.keys;
    try {
        (void)headless::parse_script(keys);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!cl.keys.empty()) keys += 'x';  // still reading when the keys run out?
    auto items = headless::parse_script(keys);
    if (!fuzzcheck::pauses_in_range(items)) return 0;

    headless::Options options;
    options.keys = keys;
    options.adapter = cl.adapter;
    options.text_mode = cl.text_mode;
    options.clock_seconds = cl.clock_seconds;
    options.epoch = cl.epoch;
    options.driver_dir = drivers ? TIZZY_FUZZ_DRIVERS : "/nonexistent/tizzy-drivers";
    // Nothing is written from here: no trace file, no pictures.
    options.trace_file.clear();
    options.write_shots = false;
    options.keep_trace = true;
    headless::Result result = headless::run(options, cl.program_args);
    fuzzcheck::check_run(result, items, fuzzcheck::expected_outcome(cl.adapter, cl.program_args, drivers));
    return 0;
}
