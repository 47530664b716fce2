// Unicode to the code page the text screen and the BIOS keyboard use.
#include "hosts/common/cp437.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Keymap, CodePage437Bytes) {
    const std::pair<char32_t, int> cases[] = {
        {U'A', 0x41},
        {U'~', 0x7E},
        {U'\u00C7', 0x80},
        {U'\u00E9', 0x82},
        {U'\u2500', 0xC4},
        {U'\u2588', 0xDB},
        {U'\u03C0', 0xE3},
        {U'\u00A0', 0xFF},
        {U'\u20AC', -1},
        {U'\u0007', -1},
        {U'\u007F', -1},
        {U'\u00C0', -1},
    };
    for (auto [cp, byte] : cases) {
        auto got = hosts::cp437_of(cp);
        EXPECT_EQ(got ? int(*got) : -1, byte) << std::hex << static_cast<unsigned>(cp);
    }
}

}  // namespace
