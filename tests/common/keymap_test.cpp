// The page's keys as the BIOS buffer would have held them: the shared table
// of physical keys, run through the page's keymap.
#include "hosts/web/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/cp437.h"
#include "key_cases.h"

namespace {

std::vector<std::uint16_t> words(const std::vector<host::Keystroke>& keys) {
    std::vector<std::uint16_t> out;
    for (auto k : keys) out.push_back(k.word());
    return out;
}

std::u32string letters(const char* utf8) {
    auto cps = hosts::decode_utf8(utf8);
    return {cps.begin(), cps.end()};
}

std::string utf8(char32_t ch) {
    std::string out;
    hosts::append_utf8(out, ch);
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
        // The layout read whole, as getLayoutMap tells it.
        hosts::LayoutGuess read;
        read.read(letters(c.layout));
        EXPECT_EQ(words(webhost::keystrokes_for_key(c.code, key, state, read)), c.expected) << c.what;
        // Or, where the browser does not tell it, learnt from a letter key typed before.
        hosts::LayoutGuess learnt;
        webhost::keystrokes_for_key("KeyC", utf8(letters(c.layout)[2]), 0, learnt);
        EXPECT_EQ(words(webhost::keystrokes_for_key(c.code, key, state, learnt)), c.expected) << c.what << ", learnt";
    }
}

// Each layout judged on its letter keys.
TEST(KeyboardLayout, LayoutsOfAnotherScriptAreToldFromLatinOnes) {
    for (const char* latin : {keycases::kUs, keycases::kDe, keycases::kFr, keycases::kDvorak})
        EXPECT_FALSE(hosts::non_latin_layout(letters(latin))) << latin;
    for (const char* other : {keycases::kRu, keycases::kAra, keycases::kIl, keycases::kGr})
        EXPECT_TRUE(hosts::non_latin_layout(letters(other))) << other;
}

// A us,gr switch and back in the middle of play, in a browser that does not
// tell the layout: each key goes by the latest letter seen, and a sign on a
// letter key (Greek ; on Q) leaves the guess as it was.
TEST(KeyboardLayout, ASwitchOfLayoutIsLearntFromItsLetters) {
    hosts::LayoutGuess layout;
    auto press = [&](const char* code, const char* key) {
        return words(webhost::keystrokes_for_key(code, key, 0, layout));
    };
    EXPECT_EQ(press("KeyA", "\u03B1"), std::vector<std::uint16_t>{0x1E61});
    EXPECT_EQ(press("KeyQ", ";"), std::vector<std::uint16_t>{0x1071});
    EXPECT_EQ(press("KeyQ", "q"), std::vector<std::uint16_t>{0x1071});
    EXPECT_EQ(press("KeyQ", "a"), std::vector<std::uint16_t>{0x1E61});  // AZERTY's own a
    EXPECT_EQ(press("Semicolon", ";"), std::vector<std::uint16_t>{0x273B});
    // Shift gives Latin capitals on a Hebrew layout: that says nothing of the layout.
    EXPECT_EQ(press("KeyA", "\u05E9"), std::vector<std::uint16_t>{0x1E61});
    EXPECT_EQ(words(webhost::keystrokes_for_key("KeyQ", "Q", webhost::kStateShift, layout)),
              std::vector<std::uint16_t>{0x1051});
    EXPECT_EQ(press("KeyQ", "/"), std::vector<std::uint16_t>{0x1071});
    // A layout read whole wins over what was learnt.
    layout.read(letters(keycases::kUs));
    EXPECT_EQ(press("Slash", "/"), std::vector<std::uint16_t>{0x352F});
    EXPECT_EQ(press("KeyQ", "/"), std::vector<std::uint16_t>{0x352F});
}

TEST(WebKeymap, KeysThatTypeNothingGiveNothing) {
    hosts::LayoutGuess layout;
    EXPECT_TRUE(webhost::keystrokes_for_key("MediaPlayPause", "MediaPlayPause", 0, layout).empty());
    EXPECT_TRUE(webhost::keystrokes_for_key("BracketLeft", "Dead", webhost::kStateShift, layout).empty());
    EXPECT_TRUE(webhost::keystrokes_for_key("KeyA", "Unidentified", 0, layout).empty());
}

}  // namespace
