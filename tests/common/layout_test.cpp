// Where each mode's picture lands in the window.
#include "hosts/common/layout.h"

#include <gtest/gtest.h>

namespace {

TEST(Layout, FourByThreeCentredWithWholePixelScale) {
    struct Case {
        int src_w, src_h, out_w, out_h;
        hosts::Rect dest;
        int sx, sy;
    };
    const Case cases[] = {
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}, 3, 3},  // wide screen: bars left and right
        {640, 480, 1280, 960, {0, 0, 1280, 960}, 2, 2},      // exact double: no smoothing
        {320, 200, 960, 720, {0, 0, 960, 720}, 3, 4},
        {640, 200, 960, 720, {0, 0, 960, 720}, 2, 4},
        {640, 350, 1920, 1080, {240, 0, 1440, 1080}, 3, 4},
        {720, 400, 1024, 1280, {0, 256, 1024, 768}, 2, 2},  // portrait: bars top and bottom
        {720, 400, 640, 480, {0, 0, 640, 480}, 1, 2},       // narrower than the mode
    };
    for (const Case& c : cases) {
        hosts::Layout l = hosts::plan_layout(c.src_w, c.src_h, c.out_w, c.out_h);
        EXPECT_EQ(l.dest, c.dest) << c.src_w << "x" << c.src_h << " in " << c.out_w << "x" << c.out_h;
        EXPECT_EQ(l.scale_x, c.sx) << c.src_w << "x" << c.src_h << " in " << c.out_w << "x" << c.out_h;
        EXPECT_EQ(l.scale_y, c.sy) << c.src_w << "x" << c.src_h << " in " << c.out_w << "x" << c.out_h;
        // the smallest whole enlargement that covers the picture's place
        EXPECT_GE(c.src_w * l.scale_x, c.dest.w);
        EXPECT_GE(c.src_h * l.scale_y, c.dest.h);
        EXPECT_LT(c.src_w * (l.scale_x - 1), c.dest.w);
        EXPECT_LT(c.src_h * (l.scale_y - 1), c.dest.h);
    }
}

TEST(Layout, NoWindowNoPicture) {
    hosts::Layout l = hosts::plan_layout(640, 480, 0, 0);
    EXPECT_EQ(l.dest, (hosts::Rect{0, 0, 0, 0}));
    EXPECT_EQ(l.scale_x, 1);
}

}  // namespace
