// A record of the calls the program makes into the platform, for scripts
// and tests that check what was drawn, heard and printed, and when.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using TraceArg = std::variant<long long, std::string>;

struct TraceCall {
    std::int32_t tick = 0;  // BIOS tick count at the call
    std::int64_t us = 0;    // machine microseconds since start
    std::string call;
    std::vector<TraceArg> args;
    std::optional<long long> ret;
};

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void record(const TraceCall& call) = 0;
};

// One JSON object, no trailing newline.
std::string to_json(const TraceCall& call);

}  // namespace platform
