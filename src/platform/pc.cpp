/*
 * Maps the DOS-style calls onto the attached machine. Calls that make sound, print or change the
 * text mode report activity, which restarts the machine's count of idle polls. Calls that look at
 * the clock or the keyboard go through poll and may sleep there, while blocking key reads use
 * wait_for_key. getch and kbhit share pending_scan, the half of an extended key not yet delivered.
 */
#include "platform/pc.h"

#include <cmath>
#include <ostream>
#include <string>

#include "platform/machine.h"

namespace pc {

using platform::machine;

int directvideo = 1;

void sound(int frequency) {
    auto& m = machine();
    m.trace("sound", {static_cast<long long>(frequency)});
    m.activity();
    // The divisor has 16 bits: 18 Hz would need 66287, 19 Hz needs 62799. A tone already playing
    // goes on.
    if (frequency <= 18) return;  // below what the timer can divide down to
    // The timer divides its clock by a whole number: that is the pitch heard.
    long divisor = static_cast<long>(platform::kPitHz / frequency);
    // Keeps the pitch asked for, while the host gets the one heard: 5000 Hz divides by 238 and
    // sounds at about 5013 Hz.
    m.pc.speaker_hz = frequency;
    m.speaker(platform::kPitHz / static_cast<double>(divisor));
}

void nosound() {
    auto& m = machine();
    m.trace("nosound");
    m.activity();
    m.pc.speaker_hz = 0;
    m.speaker(0);
}

std::int32_t biostime(int cmd, std::int32_t newtime) {
    auto& m = machine();
    if (cmd == 1) {
        // Setting the count is not something this program does; keep the
        // clock the host gives.
        (void)newtime;
    }
    // Poll before reading: it may sleep into the next tick, and the count returned must be the one
    // after that.
    m.poll();
    return m.ticks();
}

int bioskey(int cmd) {
    auto& m = machine();
    if (cmd == 0) {
        m.wait_for_key();
        auto key = m.keys().pop();
        m.trace("bioskey", {0LL}, key.word());
        return key.word();
    }
    if (cmd == 1) {
        m.poll();
        if (m.keys().empty()) return 0;
        int word = m.keys().front().word();
        // A peek: the key stays in the buffer. A key whose word is 0 is reported as -1, because 0
        // means no key.
        return word ? word : -1;
    }
    return 0;  // shift flags: no shift key is held as far as the program knows
}

int getch() {
    auto& m = machine();
    int ch;
    if (m.pc.pending_scan >= 0) {
        ch = m.pc.pending_scan;
        m.pc.pending_scan = -1;
        m.activity();
    } else {
        m.wait_for_key();
        auto key = m.keys().pop();
        // Extended keys take two calls: Up, with ascii 0 and scan 0x48, gives 0 and then 72. An
        // 0xE0 with scan 0 is an ordinary character.
        if (key.ascii == 0 || (key.ascii == 0xE0 && key.scan != 0)) {
            ch = 0;
            m.pc.pending_scan = key.scan;
        } else {
            ch = key.ascii;
        }
    }
    m.trace("getch", {}, ch);
    return ch;
}

int kbhit() {
    auto& m = machine();
    // The second half of an extended key counts as waiting, though the buffer may be empty.
    if (m.pc.pending_scan >= 0) return 1;
    m.poll();
    return m.keys().empty() ? 0 : 1;
}

void gettextinfo(text_info* info) {
    auto& m = machine();
    *info = text_info{};
    info->currmode = static_cast<unsigned char>(m.pc.text_mode);
    info->screenwidth = static_cast<unsigned char>(m.pc.console.columns());
    info->winright = info->screenwidth;
    info->curx = static_cast<unsigned char>(m.pc.console.cursor_column() + 1);
    info->cury = static_cast<unsigned char>(m.pc.console.cursor_row() + 1);
}

void textmode(int newmode) {
    auto& m = machine();
    m.trace("textmode", {static_cast<long long>(newmode)});
    m.activity();
    // Must come before the column choice, or a negative mode would pass as a 40-column one.
    if (newmode != BW40 && newmode != C40 && newmode != BW80 && newmode != C80 && newmode != MONO) newmode = C80;
    m.pc.text_mode = newmode;
    m.pc.console.reset(newmode <= C40 ? 40 : 80, 25);
    m.screen_changed();
}

namespace {
std::string format_text(const char* format, const std::vector<PrintArg>& args) {
    std::string text;
    std::size_t next = 0;
    auto number = [&]() -> long {
        // A missing argument prints as 0; one of the wrong type does too, but is used up.
        if (next >= args.size()) return 0;
        const auto* v = std::get_if<long>(&args[next++]);
        return v ? *v : 0;
    };
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 's': {
                const char* s = next < args.size() && std::holds_alternative<const char*>(args[next])
                                    ? std::get<const char*>(args[next])
                                    : "(null)";
                ++next;
                text += s ? s : "(null)";
                break;
            }
            // Cut to 16 bits as in a DOS int: 40000 prints as -25536 here and as 40000 with %u.
            case 'd': text += std::to_string(static_cast<std::int16_t>(number())); break;
            case 'u': text += std::to_string(static_cast<std::uint16_t>(number())); break;
            case '%': text += '%'; break;
            // A lone % at the end must return here, or the loop would step past the terminator.
            case '\0': return text;
            default:
                // Unknown conversions are copied and take no argument, so "%5d" prints as it
                // stands.
                text += '%';
                text += *p;
                break;
        }
    }
    return text;
}
}  // namespace

void vprint(const char* format, const std::vector<PrintArg>& args) {
    auto& m = machine();
    std::string text = format_text(format, args);
    m.trace("print", {text});
    m.activity();
    m.out() << text << std::flush;
    m.pc.console.write(text);
    m.screen_changed();
}

int rand() {
    auto& s = machine().pc.rand_state;
    s = s * 22695477u + 1u;
    // Bits 16 to 30 of the state, so 0 to 32767; the unsigned product wraps by design. State 1
    // gives 346 first.
    return static_cast<int>((s >> 16) & 0x7FFF);
}

void srand(unsigned seed) {
    machine().pc.rand_state = seed & 0xFFFF;
}

std::int32_t time(std::int32_t* timer) {
    auto& m = machine();
    auto now = static_cast<std::int32_t>(m.epoch_at_start() + m.now() / host::kCountsPerSecond);
    if (timer) *timer = now;
    return now;
}

long double sin(long double x) {
    return std::sin(x);
}
long double cos(long double x) {
    return std::cos(x);
}

void exit(int status) {
    machine().trace("exit", {static_cast<long long>(status)});
    // Unwinds to run_program, which returns the status, so destructors on the way still run.
    throw platform::ProgramExit{status};
}

}  // namespace pc
