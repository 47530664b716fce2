/*
 * Turns the text of a key script into items, one per call. The reader keeps its place between
 * calls: a plain character becomes a key, a group in angle brackets becomes a key or a shot, and a
 * pause yields nothing itself but is held until the next key takes it. Checking and parsing both
 * run a fresh reader to the end, so they accept the same scripts and throw the same errors.
 */
#include <stdexcept>
#include <utility>

#include "hosts/headless/headless.h"
#include "platform/bioskeys.h"

namespace headless {

namespace {

[[noreturn]] void bad(const std::string& what, std::size_t at) {
    // Positions are counted from 0 in the code and from 1 in the message.
    throw std::invalid_argument("key script, at character " + std::to_string(at + 1) + ": " + what);
}

// What Shift makes of a character key on a US keyboard.
unsigned char shifted(unsigned char ch) {
    // The two tables pair up by index, so they must keep the same length and order: '1' at index 1
    // gives '!'.
    static constexpr char plain[] = "`1234567890-=[]\\;',./";
    static constexpr char shift[] = "~!@#$%^&*()_+{}|:\"<>?";
    if (ch >= 'a' && ch <= 'z') return static_cast<unsigned char>(ch - 'a' + 'A');
    for (std::size_t i = 0; plain[i]; ++i)
        if (plain[i] == ch) return static_cast<unsigned char>(shift[i]);
    return ch;
}

host::Keystroke named_item(const std::string& body, std::size_t at) {
    std::string name = body;
    int modifiers = 0;
    // Prefixes stack, and the size test leaves a bare minus whole: c-- loses c- and stays as Ctrl
    // with '-'.
    while (name.size() > 2 && name[1] == '-') {
        switch (name[0]) {
            case 's': modifiers |= platform::kShift; break;
            case 'c': modifiers |= platform::kCtrl; break;
            case 'a': modifiers |= platform::kAlt; break;
            default: bad("unknown modifier '" + name.substr(0, 2) + "' in <" + body + ">", at);
        }
        name.erase(0, 2);
    }
    std::optional<host::Keystroke> key;
    if (name == "lt")
        key = platform::bios_char_key('<', modifiers);
    else if (auto named = platform::named_key_from_name(name))
        key = platform::bios_named_key(*named, modifiers);
    else if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) {
        auto ch = static_cast<unsigned char>(name[0]);
        // Shift is spent on the character itself and then dropped from the modifiers, so s-1 is
        // looked up as a plain '!'.
        if (modifiers & platform::kShift) ch = shifted(ch);
        key = platform::bios_char_key(ch, modifiers & ~platform::kShift);
    } else
        bad("unknown key <" + body + ">", at);
    if (!key) bad("the BIOS stores nothing for <" + body + ">", at);
    return *key;
}

}  // namespace

std::optional<ScriptItem> ScriptReader::next() {
    while (at_ < script_.size()) {
        std::size_t i = at_;
        auto c = static_cast<unsigned char>(script_[i]);
        if (c != '<') {
            if (c < ' ' || c == 0x7F) bad("control character " + std::to_string(c) + "; use a named key", i);
            at_ = i + 1;
            return ScriptItem{ScriptItem::Kind::Key, *platform::bios_char_key(c, 0), std::exchange(delay_, {}), {}};
        }
        std::size_t close = script_.find('>', i + 1);
        if (close == std::string::npos) bad("'<' without '>' (type < as <lt>)", i);
        at_ = close + 1;
        std::string body = script_.substr(i + 1, close - i - 1);
        if (body.rfind("shot ", 0) == 0) {
            std::string file = body.substr(5);
            if (file.empty()) bad("<shot> needs a file name", i);
            // A held pause is left alone here: in <+5><shot a>x the 5 ticks go to x.
            return ScriptItem{ScriptItem::Kind::Shot, {}, std::nullopt, file};
        }
        if (body.empty() || body[0] != '+')
            return ScriptItem{ScriptItem::Kind::Key, named_item(body, i), std::exchange(delay_, {}), {}};
        std::string digits = body.substr(1);
        // Nine digits at most keep the value within an int, so stoi cannot overflow.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            bad("<+N> needs a number of ticks, got <" + body + ">", i);
        delay_ = std::stoi(digits);
        // The sum runs over the whole script and is never reset.
        paused_ += *delay_;
        if (paused_ > kMostPausedTicks)
            bad("the <+N> pauses add up to more than " + std::to_string(kMostPausedTicks) + " ticks (about 1.7 years)",
                i);
    }
    // Shots alone after a pause end here too. A held pause means the script is not empty, so the
    // subtraction cannot wrap.
    if (delay_) bad("<+N> at the end has no key to time", script_.size() - 1);
    return std::nullopt;
}

std::size_t check_script(const std::string& script) {
    ScriptReader reader(script);
    // Shots count as well as keys, pauses do not: a<+5>b makes 2.
    std::size_t items = 0;
    while (reader.next()) ++items;
    return items;
}

std::vector<ScriptItem> parse_script(const std::string& script) {
    ScriptReader reader(script);
    std::vector<ScriptItem> items;
    while (auto item = reader.next()) items.push_back(std::move(*item));
    return items;
}

}  // namespace headless
