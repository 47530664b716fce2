// The window's scaler sends only what changed: a changed rectangle, scaled
// alone and in bands, must leave the window exactly as a whole new frame.
#include "hosts/sdl/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Size {
    int src_w, src_h, out_w, out_h;
};
// exact double, wide screen, a mode wider than its place, portrait, 4K
const Size kSizes[] = {
    {640, 480, 1280, 960},
    {640, 480, 1024, 768},
    {320, 200, 1920, 1080},
    {720, 400, 640, 480},
    {640, 350, 600, 1000},
    {640, 480, 3840, 2160},
};

std::vector<std::uint32_t> noise(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (auto& p : px) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    return px;
}

struct Window {
    int w, h;
    std::vector<std::uint32_t> px;
    Window(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, 0) {}
    void put(sdlhost::Scaler& s, const sdlhost::Source& src, const sdlhost::Rect& r) {
        s.scale(src, r, px.data() + static_cast<std::size_t>(r.y) * w + r.x, w);
    }
    void put(sdlhost::Scaler& s, const std::vector<std::uint32_t>& src, const sdlhost::Rect& r) {
        put(s, sdlhost::Source{src.data()}, r);
    }
};

TEST(Scaler, ChangedRectangleLeavesTheWindowAsAWholeFrame) {
    for (const Size& z : kSizes) {
        SCOPED_TRACE(testing::Message() << z.src_w << "x" << z.src_h << " in " << z.out_w << "x" << z.out_h);
        sdlhost::Scaler s;
        s.plan(z.src_w, z.src_h, z.out_w, z.out_h);
        const sdlhost::Rect dest = s.layout().dest;
        auto before = noise(z.src_w, z.src_h, 1);
        Window shown(z.out_w, z.out_h);
        shown.put(s, before, dest);

        // a balloon's worth of change, one at an edge, one lone pixel
        const sdlhost::Rect changes[] = {
            {z.src_w / 3, z.src_h / 4, 40, 37}, {0, z.src_h - 9, 11, 9}, {z.src_w - 1, 5, 1, 1}};
        auto after = before;
        for (const auto& c : changes) {
            auto patch = noise(c.w, c.h, static_cast<std::uint32_t>(c.x + 7));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    after[static_cast<std::size_t>(c.y + y) * z.src_w + c.x + x] =
                        patch[static_cast<std::size_t>(y) * c.w + x];
            // sent in bands of 3 rows, as a strip does
            sdlhost::Rect r = s.window_rect(c);
            ASSERT_GT(r.w, 0);
            for (int y = 0; y < r.h; y += 3) shown.put(s, after, {r.x, r.y + y, r.w, std::min(3, r.h - y)});
        }
        Window whole(z.out_w, z.out_h);
        whole.put(s, after, dest);
        EXPECT_EQ(shown.px, whole.px);
    }
}

// The graphics screen is scaled from its colour numbers: the same window
// as from its coloured copy, a part sent alone included.
TEST(Scaler, ColourNumbersScaleAsTheirColours) {
    for (const Size& z : kSizes) {
        SCOPED_TRACE(testing::Message() << z.src_w << "x" << z.src_h << " in " << z.out_w << "x" << z.out_h);
        sdlhost::Scaler s;
        s.plan(z.src_w, z.src_h, z.out_w, z.out_h);
        const auto palette = noise(16, 1, 5);
        std::vector<std::uint8_t> numbers(static_cast<std::size_t>(z.src_w) * z.src_h);
        std::vector<std::uint32_t> coloured(numbers.size());
        auto bytes = noise(z.src_w, z.src_h, 9);
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            numbers[i] = static_cast<std::uint8_t>(bytes[i]);  // the high four bits are not the colour's
            coloured[i] = palette[numbers[i] & 0x0F];
        }
        const sdlhost::Rect dest = s.layout().dest;
        const sdlhost::Rect part = s.window_rect({z.src_w / 2, z.src_h / 3, 25, 17});
        Window from_numbers(z.out_w, z.out_h), from_colours(z.out_w, z.out_h);
        from_numbers.put(s, {numbers.data(), palette.data()}, dest);
        from_colours.put(s, coloured, dest);
        EXPECT_EQ(from_numbers.px, from_colours.px);
        std::fill(from_numbers.px.begin(), from_numbers.px.end(), 0u);
        std::fill(from_colours.px.begin(), from_colours.px.end(), 0u);
        from_numbers.put(s, {numbers.data(), palette.data()}, part);
        from_colours.put(s, coloured, part);
        EXPECT_EQ(from_numbers.px, from_colours.px);
    }
}

TEST(Scaler, ExactMultipleIsCrispAndShrinkMixesNeighboursOnly) {
    sdlhost::Scaler s;
    s.plan(640, 480, 1280, 960);
    for (const auto& t : s.x_taps()) EXPECT_EQ(t.w, 0u);
    // 640 -> 1024 by way of 1280: each pixel from one or two neighbours
    s.plan(640, 480, 1024, 768);
    // soft only where two source pixels meet: at most one mixed pixel there
    std::vector<int> mixed(640, 0);
    for (const auto& t : s.x_taps()) {
        EXPECT_LE(t.s1 - t.s0, 1);
        if (t.w != 0) ++mixed[static_cast<std::size_t>(t.s0)];
    }
    for (int m : mixed) EXPECT_LE(m, 1);
    EXPECT_GT(std::count(mixed.begin(), mixed.end(), 1), 0);
    EXPECT_EQ(s.x_taps().back().s0, 639);
}

TEST(Scaler, ChangeOutsideThePictureShowsNowhere) {
    sdlhost::Scaler s;
    s.plan(640, 480, 1024, 768);
    EXPECT_EQ(s.window_rect({640, 0, 10, 10}).w, 0);
    EXPECT_EQ(s.window_rect({0, 0, 0, 0}).w, 0);
}

}  // namespace
