// Shared by the start-up tests: a run with its options, display option and
// text mode, and the trace's calls read back by name.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/machine.h"

namespace start {

inline headless::Result run(std::vector<std::string> args, std::string keys = "",
                            platform::Adapter adapter = platform::Adapter::Vga, int text_mode = 3) {
    headless::Options options;
    options.keys = std::move(keys);
    options.adapter = adapter;
    options.text_mode = text_mode;
    return headless::run(options, args);
}

inline std::vector<const platform::TraceCall*> calls_named(const headless::Result& r, const std::string& name) {
    std::vector<const platform::TraceCall*> found;
    for (const auto& c : r.trace)
        if (c.call == name) found.push_back(&c);
    return found;
}

inline long long arg(const platform::TraceCall& c, std::size_t i) {
    return std::get<long long>(c.args.at(i));
}

}  // namespace start
