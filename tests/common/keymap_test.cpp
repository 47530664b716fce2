// The page's keys as the BIOS buffer would have held them: the shared table
// of physical keys, run through the page's keymap.
#include "hosts/web/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "key_cases.h"

namespace {

std::vector<std::uint16_t> words(const std::vector<host::Keystroke>& keys) {
    std::vector<std::uint16_t> out;
    for (auto k : keys) out.push_back(k.word());
    return out;
}

bool types_a_character(std::string_view code) {
    static constexpr std::string_view kPunctuation[] = {"Minus",
                                                        "Equal",
                                                        "BracketLeft",
                                                        "BracketRight",
                                                        "Backslash",
                                                        "Semicolon",
                                                        "Quote",
                                                        "Backquote",
                                                        "Comma",
                                                        "Period",
                                                        "Slash",
                                                        "Space"};
    if (code.starts_with("Key") || code.starts_with("Digit")) return true;
    for (auto p : kPunctuation)
        if (p == code) return true;
    return false;
}

// The shared table as a browser delivers it: KeyboardEvent.key is what the
// layout types even with Ctrl held, "Dead" for a dead key, the key's name
// for the others; NumLock shows only in what the keypad types.
TEST(WebKeymap, EveryLayoutsKeysGiveTheSharedTablesWords) {
    for (const keycases::KeyCase& c : keycases::kKeyCases) {
        std::string key = c.typed ? c.typed : types_a_character(c.code) ? "Dead" : c.code;
        int state = 0;
        if (c.held & keycases::kShift) state |= webhost::kStateShift;
        if (c.held & keycases::kCtrl) state |= webhost::kStateCtrl;
        if (c.held & keycases::kAlt) state |= webhost::kStateAlt;
        if (c.held & keycases::kAltGr) state |= webhost::kStateAltGraph;
        if (c.held & keycases::kCaps) state |= webhost::kStateCapsLock;
        EXPECT_EQ(words(webhost::keystrokes_for_key(c.code, key, state)), c.expected) << c.what;
    }
}

TEST(WebKeymap, KeysThatTypeNothingGiveNothing) {
    EXPECT_TRUE(webhost::keystrokes_for_key("MediaPlayPause", "MediaPlayPause", 0).empty());
    EXPECT_TRUE(webhost::keystrokes_for_key("BracketLeft", "Dead", webhost::kStateShift).empty());
    EXPECT_TRUE(webhost::keystrokes_for_key("KeyA", "Unidentified", 0).empty());
}

}  // namespace
