// Any text as a --keys script: it is either refused with a message or run,
// and a run must keep every rule of the toy.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hosts/headless/headless.h"
#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)headless::parse_script(text);
    } catch (const std::invalid_argument&) {
        return 0;  // refused with a message, as --keys would be
    }
    // A last untimed key shows that the toy still reads keys when the
    // script runs out; any valid script stays valid with it.
    text += 'x';
    auto items = headless::parse_script(text);
    if (!fuzzcheck::pauses_in_range(items)) return 0;

    headless::Options options;
    options.keys = text;
    options.keep_trace = true;
    options.write_shots = false;  // <shot NAME> only keeps the picture
    options.driver_dir = "/nonexistent/tizzy-drivers";
    headless::Result result = headless::run(options, {});
    fuzzcheck::check_run(result, items, fuzzcheck::expected_outcome(options.adapter, {}, false));
    return 0;
}
