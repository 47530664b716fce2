/*
 * Turns one recorded call into a single-line JSON object, with append_string quoting the call's
 * name and its text arguments.
 */
#include "platform/trace.h"

#include <cstdio>

namespace platform {

namespace {
void append_string(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the c < 0x20 test.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}
}  // namespace

std::string to_json(const TraceCall& call) {
    std::string out = "{\"tick\":" + std::to_string(call.tick) + ",\"us\":" + std::to_string(call.us) + ",\"call\":";
    append_string(out, call.call);
    out += ",\"args\":[";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) out += ',';
        if (const auto* n = std::get_if<long long>(&call.args[i]))
            out += std::to_string(*n);
        else
            append_string(out, std::get<std::string>(call.args[i]));
    }
    out += ']';
    // A call without a result has no "ret" key, which sets it apart from one that returned 0.
    if (call.ret) out += ",\"ret\":" + std::to_string(*call.ret);
    out += '}';
    return out;
}

}  // namespace platform
