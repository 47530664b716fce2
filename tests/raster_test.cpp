/*
 * Checks the raster drawing routines (spans, lines, ellipses, filled ellipses and bars) by drawing
 * on in-memory canvases and examining the pixels that result. Small shapes are turned into text
 * pictures and compared with expected art, whose size also sets the canvas size. Shapes too large
 * or too many for art are held to properties instead: symmetry, connectedness, closeness to the
 * exact curve and absence of gaps. Clipping is tested by drawing the same shape on a small canvas
 * and on one with wide margins, then comparing the shared window. Each test builds its own
 * canvases, so no state passes from one to another.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

using raster::Canvas;

// One text row per canvas row: '.' is colour 0, other colours are digits.
std::string picture(const Canvas& canvas) {
    // Rows run top to bottom and each ends in a newline, so a failed comparison prints as a
    // readable drawing. Colours 1 to 9 become digits; 10 and up would run on into the characters
    // after '9', which the art here does not use.
    std::string out;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const int c = canvas.at(x, y);
            out += c == 0 ? '.' : static_cast<char>('0' + c);
        }
        out += '\n';
    }
    return out;
}

// Adds the newline after the last row as well, because picture() does so too and the two strings
// are compared whole.
std::string join(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& row : rows) out += row + '\n';
    return out;
}

// The width comes from the first row alone, so the rows of a picture must be equally long. An art
// list without rows makes at(0) throw.
Canvas canvas_for(const std::vector<std::string>& art) {
    return Canvas(static_cast<int>(art.at(0).size()), static_cast<int>(art.size()));
}

// Counts pixels of any colour but 0, so outline and fill count alike.
int count_set(const Canvas& canvas) {
    int n = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) n += canvas.at(x, y) != 0;
    return n;
}

// ---------------------------------------------------------------- canvas

TEST(Canvas, ResizeClearsAndClearFills) {
    // The canvas is first filled with 7 so that stale pixels would show after the resize; a fresh
    // canvas that is blank already would prove nothing.
    Canvas canvas(5, 3);
    canvas.clear(7);
    canvas.resize(4, 2);
    EXPECT_EQ(canvas.width(), 4);
    EXPECT_EQ(canvas.height(), 2);
    EXPECT_EQ(picture(canvas), join({"....", "...."}));
    canvas.clear(3);
    EXPECT_EQ(picture(canvas), join({"3333", "3333"}));
}

// The art serves as both the expected picture and, through canvas_for, the size of the canvas.
struct SpanCase {
    int x1, x2, y;
    std::vector<std::string> art;
};

TEST(Canvas, HspanIsInclusiveInEitherOrderAndClipped) {
    // The canvas is 6 by 3, so column 6 and row 3 are the first ones outside. The INT_MIN to
    // INT_MAX span covers a length that does not fit in an int, so it must be cut to the canvas
    // before any width is computed.
    const SpanCase cases[] = {
        {2, 5, 1, {"......", "..1111", "......"}},
        {5, 2, 1, {"......", "..1111", "......"}},
        {3, 3, 0, {"...1..", "......", "......"}},
        {-4, 1, 2, {"......", "......", "11...."}},
        {4, 100, 2, {"......", "......", "....11"}},
        {INT_MIN, INT_MAX, 0, {"111111", "......", "......"}},
        {-9, -1, 1, {"......", "......", "......"}},
        {6, 9, 1, {"......", "......", "......"}},
        {0, 5, -1, {"......", "......", "......"}},
        {0, 5, 3, {"......", "......", "......"}},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_for(c.art);
        canvas.hspan(c.x1, c.x2, c.y, 1);
        EXPECT_EQ(picture(canvas), join(c.art)) << c.x1 << ".." << c.x2 << " row " << c.y;
    }
}

// ------------------------------------------------------------------ lines

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    // The highest bit belongs to the first endpoint. 0xB000 is 1011 followed by zeros, so a
    // five-pixel line shows steps 0, 2 and 3.
    std::uint16_t pattern;
    int thickness;
    std::vector<std::string> art;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineArt : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineArt, DrawsExactPixels) {
    const LineCase& c = GetParam();
    // The drawing colour below is fixed at 1 to match the '1' characters in the art.
    Canvas canvas = canvas_for(c.art);
    raster::line(canvas, c.x1, c.y1, c.x2, c.y2, 1, c.pattern, c.thickness);
    EXPECT_EQ(picture(canvas), join(c.art));
}

constexpr std::uint16_t kSolid = raster::kSolidPattern;
constexpr std::uint16_t kDashed = raster::kDashedPattern;

// The canvases are 8 by 5. In shallow_tie, y should rise 1 over 4 steps, so step 2 lies at exactly
// one half and stays on row 0, while step 3 moves to row 1; drawn from the other end, the same
// middle pixel stays on row 1. Thick lines spread three pixels vertically when shallow or exactly
// diagonal, and horizontally when steep. The last argument turns each case name into a test name,
// so names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineArt,
    ::testing::Values(
        LineCase{"horizontal", 1, 2, 6, 2, kSolid, 1, {"........", "........", ".111111.", "........", "........"}},
        LineCase{
            "vertical_upward", 3, 4, 3, 0, kSolid, 1, {"...1....", "...1....", "...1....", "...1....", "...1...."}},
        LineCase{"diagonal", 0, 0, 4, 4, kSolid, 1, {"1.......", ".1......", "..1.....", "...1....", "....1..."}},
        LineCase{"antidiagonal", 7, 0, 3, 4, kSolid, 1, {".......1", "......1.", ".....1..", "....1...", "...1...."}},
        // Halfway minor steps round toward the first endpoint, so direction matters.
        LineCase{"shallow_tie", 0, 0, 4, 1, kSolid, 1, {"111.....", "...11...", "........", "........", "........"}},
        LineCase{"shallow_tie_reversed",
                 4,
                 1,
                 0,
                 0,
                 kSolid,
                 1,
                 {"11......", "..111...", "........", "........", "........"}},
        LineCase{"steep", 1, 0, 2, 4, kSolid, 1, {".1......", ".1......", ".1......", "..1.....", "..1....."}},
        LineCase{"point", 2, 2, 2, 2, kSolid, 1, {"........", "........", "..1.....", "........", "........"}},
        LineCase{"point_thick", 2, 2, 2, 2, kSolid, 3, {"........", "..1.....", "..1.....", "..1.....", "........"}},
        LineCase{
            "point_pattern_off", 2, 2, 2, 2, 0x7FFF, 1, {"........", "........", "........", "........", "........"}},
        LineCase{
            "thick_horizontal", 1, 2, 5, 2, kSolid, 3, {"........", ".11111..", ".11111..", ".11111..", "........"}},
        LineCase{"thick_steep", 3, 0, 4, 4, kSolid, 3, {"..111...", "..111...", "..111...", "...111..", "...111.."}},
        LineCase{"thick_diagonal", 1, 1, 4, 4, kSolid, 3, {".1......", ".11.....", ".111....", "..111...", "...11..."}},
        LineCase{"thick_dashed_vertical",
                 6,
                 0,
                 6,
                 4,
                 0xB000,
                 3,
                 {".....111", "........", ".....111", ".....111", "........"}},
        LineCase{
            "clipped_shallow", -3, -1, 9, 5, kSolid, 1, {"1.......", ".11.....", "...11...", ".....11.", ".......1"}},
        LineCase{
            "thick_just_above", -2, -2, 9, -2, kSolid, 3, {"........", "........", "........", "........", "........"}},
        LineCase{
            "thick_row_above", -2, -1, 9, -1, kSolid, 3, {"11111111", "........", "........", "........", "........"}},
        LineCase{"huge_horizontal",
                 INT_MIN,
                 2,
                 INT_MAX,
                 2,
                 kSolid,
                 1,
                 {"........", "........", "11111111", "........", "........"}},
        LineCase{"huge_diagonal",
                 INT_MIN,
                 INT_MIN,
                 INT_MAX,
                 INT_MAX,
                 kSolid,
                 1,
                 {"1.......", ".1......", "..1.....", "...1....", "....1..."}},
        // Steps 2^31 of 2^32-1 is just past half way, so the whole visible part is on x=6.
        LineCase{"huge_steep",
                 5,
                 INT_MIN,
                 6,
                 INT_MAX,
                 kSolid,
                 1,
                 {"......1.", "......1.", "......1.", "......1.", "......1."}},
        // x=0 is step 1000 = 62*16+8: the pattern keeps its phase through clipping.
        LineCase{"far_dashed_start",
                 -1000,
                 1,
                 1000,
                 1,
                 kDashed,
                 1,
                 {"........", "11111...", "........", "........", "........"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Line, ThicknessOtherThanThreeIsOnePixel) {
    // The line starts and ends outside the canvas and is dashed, so a thickness that altered the
    // clipping or the pattern phase would show up as well as one that altered the width.
    for (const int thickness : {-3, 0, 2, 4, 5}) {
        Canvas wide(16, 12), thin(16, 12);
        raster::line(wide, -2, 1, 14, 9, 1, kDashed, thickness);
        raster::line(thin, -2, 1, 14, 9, 1, kDashed, 1);
        EXPECT_EQ(picture(wide), picture(thin)) << "thickness " << thickness;
    }
}

struct PatternCase {
    int x1, y1, x2, y2;
    std::uint16_t pattern;
};

// Straight runs, where the i-th pixel from the first endpoint is known, must
// show exactly the pattern bits, high bit first and repeating every 16.
TEST(Line, PatternBitsFollowStepsFromTheFirstEndpoint) {
    // These cases are horizontal, vertical or at exactly 45 degrees, so no rounding is involved
    // and the loop below can name the pixel for every step. They are longer than 16 steps, so the
    // pattern has to wrap; 0x8000 over 22 pixels, for example, lights steps 0 and 16.
    const PatternCase cases[] = {
        {0, 1, 19, 1, kDashed},
        {19, 1, 0, 1, kDashed},
        {2, 0, 2, 21, kDashed},
        {21, 21, 0, 0, kDashed},
        {0, 0, 21, 21, 0xC001},
        {0, 5, 21, 5, 0x8000},
        {3, 21, 3, 0, 0x1234},
    };
    for (const auto& c : cases) {
        Canvas canvas(22, 22);
        raster::line(canvas, c.x1, c.y1, c.x2, c.y2, 1, c.pattern, 1);
        // Each comparison yields 0 or 1, so the difference is -1, 0 or 1: the direction of travel
        // along that axis.
        const int sx = (c.x2 > c.x1) - (c.x2 < c.x1);
        const int sy = (c.y2 > c.y1) - (c.y2 < c.y1);
        // The larger distance is the number of steps. Both endpoints are drawn, which is why the
        // loop runs up to and including this value.
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        int expected_count = 0;
        for (int i = 0; i <= steps; ++i) {
            // Step 0 reads bit 15, step 15 reads bit 0, and step 16 starts again at bit 15.
            const bool on = (c.pattern >> (15 - i % 16)) & 1;
            expected_count += on;
            EXPECT_EQ(canvas.at(c.x1 + sx * i, c.y1 + sy * i), on ? 1 : 0)
                << "pattern " << std::hex << c.pattern << std::dec << " from (" << c.x1 << "," << c.y1 << ") step "
                << i;
        }
        // The loop looks just at pixels on the line. Comparing the totals also catches pixels set
        // anywhere else.
        EXPECT_EQ(count_set(canvas), expected_count);
    }
}

TEST(Line, DashedTwentyPixels) {
    // With thickness 3 on a canvas of three rows and the line on the middle one, all rows must
    // show the same dashes.
    const std::pair<int, std::string> cases[] = {
        {0, "11111...11111...1111"},   // drawn left to right
        {19, "1111...11111...11111"},  // right to left: the pattern starts at x=19
    };
    for (const auto& [start, row] : cases) {
        Canvas canvas(20, 3);
        // The other end is 19 - start, so start 0 draws towards 19 and start 19 draws towards 0.
        raster::line(canvas, start, 1, 19 - start, 1, 1, kDashed, 3);
        EXPECT_EQ(picture(canvas), join({row, row, row})) << "from x=" << start;
    }
}

// Clipping must not change which pixels a line picks: the canvas has to look
// exactly like the same window of a canvas big enough to hold the whole line.
TEST(Line, ClippingKeepsTheUnclippedPixels) {
    // The margin must hold the longest ray: 15 - 384 is -369, which becomes 31 after adding 400,
    // and 6 + 384 becomes 790 on a canvas 812 rows high. A line that left the big canvas would be
    // clipped there too and no longer serve as a reference.
    constexpr int kW = 16, kH = 12, kMargin = 400;
    // The art stays empty because the expected picture is taken from the big canvas.
    const LineCase cases[] = {
        {"crossing", -10, -5, 25, 12, kSolid, 1, {}},
        {"crossing_dashed_thick", -30, 20, 30, -20, kDashed, 3, {}},
        {"steep_dashed_thick", 8, -40, 9, 45, kDashed, 3, {}},
        {"ray_from_corner", 15, 11, 15 - 384, 11 - 100, kDashed, 3, {}},
        {"ray_from_edge_steep", 0, 6, 0 - 90, 6 + 384, kDashed, 3, {}},
        {"ray_into_canvas", 200, -300, 3, 4, kDashed, 3, {}},
        {"along_left_edge_thick", -1, -30, -1, 40, kSolid, 3, {}},
    };
    for (const auto& c : cases) {
        Canvas small(kW, kH), big(kW + 2 * kMargin, kH + 2 * kMargin);
        raster::line(small, c.x1, c.y1, c.x2, c.y2, 1, c.pattern, c.thickness);
        raster::line(big, c.x1 + kMargin, c.y1 + kMargin, c.x2 + kMargin, c.y2 + kMargin, 1, c.pattern, c.thickness);
        // Copies the part of the big canvas that corresponds to the small one, shifting by the
        // same margin as the endpoints.
        Canvas window(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) window.put(x, y, big.at(x + kMargin, y + kMargin));
        // Two blank pictures would compare equal, so a case that misses the canvas must fail here.
        // Even along_left_edge_thick qualifies: centred on x = -1, its three-pixel width reaches
        // column 0.
        EXPECT_GT(count_set(window), 0) << c.name << " should cross the canvas";
        EXPECT_EQ(picture(small), picture(window)) << c.name;
    }
}

// --------------------------------------------------------------- ellipses

struct Radii {
    int rx, ry;
};

std::vector<Radii> radii_table() {
    std::vector<Radii> table;
    // Small radii are covered in every combination, zeros included, because that is where ellipses
    // degenerate into points and straight segments.
    for (int rx = 0; rx <= 20; ++rx)
        for (int ry = 0; ry <= 20; ++ry) table.push_back({rx, ry});
    // Very flat, very tall and very large shapes follow, where an error in the stepping has the
    // most room to build up.
    for (const Radii r : {Radii{1, 60},
                          {60, 1},
                          {2, 200},
                          {200, 3},
                          {307, 384},
                          {320, 384},
                          {800, 7},
                          {5, 800},
                          {800, 800},
                          {799, 640}})
        table.push_back(r);
    return table;
}

// The ellipse centred at the origin, in doubled coordinates so half-pixel
// positions stay integers: negative inside, zero on the curve.
std::int64_t doubled_f(const Radii& r, std::int64_t x2, std::int64_t y2) {
    // The radii are widened before multiplying because the products outgrow 32 bits: with both
    // radii at 800, 4 * a * b alone is about 1.6 * 10^12.
    const std::int64_t a = std::int64_t{r.rx} * r.rx, b = std::int64_t{r.ry} * r.ry;
    // This is b*x*x + a*y*y - a*b multiplied by 4, which absorbs the doubling. For radii 3 and 1
    // the point (3, 0) is passed as x2 = 6 and gives 36 - 36 = 0, on the curve.
    return b * x2 * x2 + a * y2 * y2 - 4 * a * b;
}

// Whether the curve passes through the closed unit square around pixel (x, y).
bool curve_crosses_pixel(const Radii& r, int x, int y) {
    // The ellipse is symmetric, so folding the pixel into one quadrant leaves a single case to
    // examine.
    const std::int64_t ax = std::abs(x), ay = std::abs(y);
    // In doubled units a pixel spans 2 * ax - 1 to 2 * ax + 1. A pixel on an axis straddles it, so
    // its nearest coordinate is 0 and not -1.
    const std::int64_t near_x = ax == 0 ? 0 : 2 * ax - 1, near_y = ay == 0 ? 0 : 2 * ay - 1;
    // The function never falls as either coordinate grows, so the curve meets the square when the
    // nearest corner is not outside and the farthest is not inside. For radius 1, pixel (1, 1)
    // gives -2 and 14 and passes although the outline skips it: the test rejects strays but does
    // not demand every crossed pixel.
    return doubled_f(r, near_x, near_y) <= 0 && doubled_f(r, 2 * ax + 1, 2 * ay + 1) >= 0;
}

bool eight_connected(const Canvas& canvas) {
    // Collects the set pixels, then floods from the first one through all eight neighbours; the
    // shape is in one piece if the flood reaches as many pixels as were collected.
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) != 0) set.emplace_back(x, y);
    // A blank canvas counts as a failure, and set.front() below needs at least one element.
    if (set.empty()) return false;
    std::vector<char> seen(static_cast<std::size_t>(canvas.width()) * canvas.height(), 0);
    auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * canvas.width() + x; };
    std::queue<std::pair<int, int>> todo;
    todo.push(set.front());
    // Pixels are marked when queued, not when taken out. Otherwise a pixel with several set
    // neighbours could be queued repeatedly and counted more than once in reached.
    seen[index(set.front().first, set.front().second)] = 1;
    std::size_t reached = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx) {
                // This must come before the next check, since index() would map an x just outside
                // the row to a pixel of a neighbouring row.
                if (nx < 0 || ny < 0 || nx >= canvas.width() || ny >= canvas.height()) continue;
                if (canvas.at(nx, ny) == 0 || seen[index(nx, ny)]) continue;
                seen[index(nx, ny)] = 1;
                ++reached;
                todo.emplace(nx, ny);
            }
    }
    return reached == set.size();
}

TEST(Ellipse, OutlineIsSymmetricClosedAndOnTheCurve) {
    for (const Radii& r : radii_table()) {
        // One blank pixel is left on every side, so an outline one pixel too large would still be
        // visible. The centring also keeps the mirrored coordinates 2 * xc - x and 2 * yc - y on
        // the canvas for every pixel.
        const int xc = r.rx + 1, yc = r.ry + 1;
        Canvas canvas(2 * r.rx + 3, 2 * r.ry + 3);
        raster::ellipse(canvas, xc, yc, r.rx, r.ry, 1, 1);
        SCOPED_TRACE(::testing::Message() << "rx " << r.rx << " ry " << r.ry);

        // The four extremes must be set exactly. With a zero radius some of them coincide, which
        // does no harm.
        for (const auto& [x, y] : {std::pair{xc - r.rx, yc}, {xc + r.rx, yc}, {xc, yc - r.ry}, {xc, yc + r.ry}})
            ASSERT_EQ(canvas.at(x, y), 1) << "extreme point (" << x << "," << y << ")";
        ASSERT_TRUE(eight_connected(canvas));
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const int set = canvas.at(x, y);
                ASSERT_EQ(set, canvas.at(2 * xc - x, y)) << "left/right mirror at (" << x << "," << y << ")";
                ASSERT_EQ(set, canvas.at(x, 2 * yc - y)) << "top/bottom mirror at (" << x << "," << y << ")";
                if (set == 0) continue;
                const int dx = x - xc, dy = y - yc;
                // These bounds matter most for zero radii. With rx = 0 the curve equation no
                // longer limits y, so curve_crosses_pixel alone would accept a segment of any
                // length.
                ASSERT_LE(std::abs(dx), r.rx);
                ASSERT_LE(std::abs(dy), r.ry);
                ASSERT_TRUE(curve_crosses_pixel(r, dx, dy)) << "stray pixel (" << dx << "," << dy << ")";
            }
    }
}

struct EllipseArt {
    const char* name;
    int rx, ry;
    // Shapes with a zero radius have no interior, so their filled picture contains no 2 and equals
    // the outline.
    std::vector<std::string> outline, filled;  // fill colour 2, outline 1
};

TEST(Ellipse, SmallShapesAreExact) {
    const EllipseArt cases[] = {
        {"circle_0", 0, 0, {"...", ".1.", "..."}, {"...", ".1.", "..."}},
        {"circle_1",
         1,
         1,
         {".....", "..1..", ".1.1.", "..1..", "....."},
         {".....", "..1..", ".121.", "..1..", "....."}},
        {"circle_2",
         2,
         2,
         {".111.", "1...1", "1...1", "1...1", ".111."},
         {".111.", "12221", "12221", "12221", ".111."}},
        {"flat_3x1", 3, 1, {".11111.", "1.....1", ".11111."}, {".11111.", "1222221", ".11111."}},
        {"tall_1x3",
         1,
         3,
         {".1.", "1.1", "1.1", "1.1", "1.1", "1.1", ".1."},
         {".1.", "121", "121", "121", "121", "121", ".1."}},
        {"segment_4x0", 4, 0, {"111111111"}, {"111111111"}},
        {"segment_0x2", 0, 2, {"1", "1", "1", "1", "1"}, {"1", "1", "1", "1", "1"}},
    };
    for (const auto& c : cases) {
        // The art has odd dimensions, so halving gives the middle pixel: 7 columns put the centre
        // at x = 3.
        const int xc = static_cast<int>(c.outline[0].size()) / 2, yc = static_cast<int>(c.outline.size()) / 2;
        Canvas outline = canvas_for(c.outline), filled = canvas_for(c.filled);
        raster::ellipse(outline, xc, yc, c.rx, c.ry, 1, 1);
        raster::fill_ellipse(filled, xc, yc, c.rx, c.ry, 2, 1, 1);
        EXPECT_EQ(picture(outline), join(c.outline)) << c.name;
        EXPECT_EQ(picture(filled), join(c.filled)) << c.name;
    }
}

TEST(Ellipse, ThickOutlineIsThreeNestedOutlines) {
    for (const Radii r : {Radii{0, 0}, {0, 3}, {5, 0}, {1, 1}, {6, 4}, {13, 21}, {40, 9}}) {
        // The outermost ring has radii one larger than asked for, and this size still leaves one
        // blank pixel around it.
        Canvas thick(2 * r.rx + 5, 2 * r.ry + 5), nested(2 * r.rx + 5, 2 * r.ry + 5);
        const int xc = r.rx + 2, yc = r.ry + 2;
        raster::ellipse(thick, xc, yc, r.rx, r.ry, 1, 3);
        // Rings whose radius would be negative are left out. For radii 0 and 3 the inner ring
        // would need rx = -1, so the thick outline is just the two rings with radii (0, 3) and (1,
        // 4).
        for (int grow = -1; grow <= 1; ++grow)
            if (r.rx + grow >= 0 && r.ry + grow >= 0) raster::ellipse(nested, xc, yc, r.rx + grow, r.ry + grow, 1, 1);
        EXPECT_EQ(picture(thick), picture(nested)) << "rx " << r.rx << " ry " << r.ry;
    }
}

TEST(FillEllipse, FillsTheInsideWithinTheOutline) {
    for (const Radii& r : radii_table()) {
        if (r.rx > 320 || r.ry > 320) continue;  // the big ones are covered below
        for (const int thickness : {1, 3}) {
            // The three-pixel margin leaves two blank columns beyond the widest ring of a thick
            // outline, where misplaced fill would show.
            const int xc = r.rx + 3, yc = r.ry + 3, w = 2 * r.rx + 7, h = 2 * r.ry + 7;
            Canvas filled(w, h), outline(w, h), middle(w, h);
            raster::fill_ellipse(filled, xc, yc, r.rx, r.ry, 2, 1, thickness);
            raster::ellipse(outline, xc, yc, r.rx, r.ry, 1, thickness);
            raster::ellipse(middle, xc, yc, r.rx, r.ry, 1, 1);
            SCOPED_TRACE(::testing::Message() << "rx " << r.rx << " ry " << r.ry << " thickness " << thickness);
            for (int y = 0; y < h; ++y) {
                // Extents of the whole outline and of its (rx, ry) ring on this row.
                int left = -1, right = -1, mid_left = -1, mid_right = -1;
                // The extents stay -1 on rows without outline pixels. Any fill on such a row then
                // fails the check below, since no x lies between -1 and -1.
                for (int x = 0; x < w; ++x) {
                    if (outline.at(x, y) != 0) {
                        if (left < 0) left = x;
                        right = x;
                    }
                    if (middle.at(x, y) != 0) {
                        if (mid_left < 0) mid_left = x;
                        mid_right = x;
                    }
                }
                for (int x = 0; x < w; ++x) {
                    const int c = filled.at(x, y);
                    // Compares in both directions: outline pixels must not be overpainted by the
                    // fill, and colour 1 must not appear off the outline.
                    ASSERT_EQ(c == 1, outline.at(x, y) == 1) << "outline differs at (" << x << "," << y << ")";
                    const std::int64_t dx = x - xc, dy = y - yc;
                    const bool in_box = std::abs(dx) <= r.rx && std::abs(dy) <= r.ry;
                    // Doubling dx and dy tests the pixel centre. The box is needed for zero radii,
                    // where the function is 0 along a whole axis and would demand pixels past the
                    // ends of the segment.
                    if (in_box && doubled_f(r, 2 * dx, 2 * dy) <= 0) {
                        ASSERT_NE(c, 0) << "inside left empty (" << x << "," << y << ")";
                    }
                    if (c == 2) {
                        ASSERT_TRUE(left < x && x < right) << "fill outside outline (" << x << "," << y << ")";
                    }
                }
                // Gaps are ruled out between the ends of the (rx, ry) ring, not out to the outer
                // ring of a thick outline. If the ring misses this row, mid_left is -1 and the
                // loop does not run.
                for (int x = mid_left; x >= 0 && x <= mid_right; ++x)
                    ASSERT_NE(filled.at(x, y), 0) << "gap at (" << x << "," << y << ")";
            }
        }
    }
}

// The rainbow band: a half ellipse standing on the bottom row.
TEST(FillEllipse, GiantBandOnTheBottomRow) {
    for (const int rx : {307, 320}) {
        Canvas canvas(640, 480);
        raster::fill_ellipse(canvas, 320, 480, rx, 384, 2, 1, 1);
        SCOPED_TRACE(::testing::Message() << "rx " << rx);
        // The top of the band is 480 - 384 = 96, so rows 0 to 95 must stay blank.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(canvas.at(x, y), 0) << "above the band (" << x << "," << y << ")";
        EXPECT_EQ(canvas.at(320, 96), 1);
        EXPECT_EQ(canvas.at(320, 97), 2);
        for (int y = 96; y < 480; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < 640; ++x)
                if (canvas.at(x, y) != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            ASSERT_GE(first, 0) << "row " << y;
            for (int x = first; x <= last; ++x) ASSERT_NE(canvas.at(x, y), 0) << "gap at (" << x << "," << y << ")";
            // The mirror of column 0 would be column 640, just outside the canvas, so the
            // comparison stops at a distance of 319.
            for (int d = 1; d < 320; ++d) ASSERT_EQ(canvas.at(320 - d, y), canvas.at(320 + d, y)) << "row " << y;
        }
        // The widest row that shows is one above the centre, at dx = +-rx.
        int bottom_set = 0;
        for (int x = 0; x < 640; ++x) bottom_set += canvas.at(x, 479) != 0;
        // For rx 307 the row has 2 * 307 + 1 = 615 pixels. For rx 320 it would have 641, of which
        // 640 fit.
        EXPECT_EQ(bottom_set, std::min(2 * rx + 1, 640));
    }
}

TEST(FillEllipse, ThickGiantBandReachesOneRowHigher) {
    Canvas canvas(640, 480);
    raster::fill_ellipse(canvas, 320, 480, 320, 384, 2, 1, 3);
    // The thick outline covers rows 95, 96 and 97 at the middle column, one above and one below
    // the thin one, so fill first appears on row 98.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(canvas.at(x, 94), 0);
    EXPECT_EQ(canvas.at(320, 95), 1);
    EXPECT_EQ(canvas.at(320, 97), 1);
    EXPECT_EQ(canvas.at(320, 98), 2);
}

struct OffCase {
    const char* name;
    int xc, yc, rx, ry;
};

TEST(FillEllipse, NothingDrawnOffCanvasOrForBadRadii) {
    // The near misses are off by a single pixel: just_below has its top at 864 - 384 = 480,
    // just_left ends at -321 + 320 = -1 and just_right begins at 960 - 320 = 640. The extreme
    // centres would overflow an int if a radius were simply added or subtracted. Radii that are
    // negative or above the limit must draw nothing, even with the centre in full view.
    const OffCase cases[] = {
        {"far_up_left", -1000, -1000, 300, 300},
        {"just_below", 320, 480 + 384, 320, 384},
        {"just_left", -321, 240, 320, 10},
        {"just_right", 640 + 320, 240, 320, 10},
        {"int_max_centre", INT_MAX, INT_MAX, 800, 800},
        {"int_min_centre", INT_MIN, 0, 800, 800},
        {"negative_radius", 320, 240, -1, 5},
        {"radius_over_limit", 320, 240, raster::kMaxEllipseRadius + 1, 5},
    };
    for (const auto& c : cases) {
        Canvas canvas(640, 480);
        raster::fill_ellipse(canvas, c.xc, c.yc, c.rx, c.ry, 2, 1, 1);
        raster::ellipse(canvas, c.xc, c.yc, c.rx, c.ry, 3, 1);
        EXPECT_EQ(count_set(canvas), 0) << c.name;
    }
}

TEST(FillEllipse, TopRowJustOnTheCanvas) {
    Canvas canvas(640, 480);
    // The centre is at row 863, so the topmost row of the shape falls exactly on 479, the last row
    // of the canvas.
    raster::fill_ellipse(canvas, 320, 479 + 384, 320, 384, 2, 1, 1);
    int on_bottom = 0;
    for (int x = 0; x < 640; ++x) on_bottom += canvas.at(x, 479) == 1;
    EXPECT_EQ(canvas.at(320, 479), 1);
    // The left side counts just outline pixels on the bottom row, so equality rules out both fill
    // colour there and pixels on other rows.
    EXPECT_EQ(on_bottom, count_set(canvas));  // the top run, and nothing else
}

TEST(FillEllipse, ClippedMatchesTheSameWindowUnclipped) {
    // The margin has to exceed the largest radius plus the extra ring: huge_around has its centre
    // at x = 840 on the big canvas and reaches from 39 to 1641 of 1680 columns.
    constexpr int kW = 40, kH = 30, kMargin = 820;
    const OffCase cases[] = {
        {"corner", 0, 0, 25, 17},
        {"bottom_edge", 20, 29, 300, 384},
        {"huge_around", 20, 15, 800, 790},
        {"right_edge_flat", 45, 10, 30, 0},
    };
    for (const auto& c : cases) {
        for (const int thickness : {1, 3}) {
            Canvas small(kW, kH), big(kW + 2 * kMargin, kH + 2 * kMargin);
            raster::fill_ellipse(small, c.xc, c.yc, c.rx, c.ry, 2, 1, thickness);
            raster::fill_ellipse(big, c.xc + kMargin, c.yc + kMargin, c.rx, c.ry, 2, 1, thickness);
            // As with lines, the big drawing supplies the expected window, and the count below
            // keeps a blank window from passing.
            Canvas window(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) window.put(x, y, big.at(x + kMargin, y + kMargin));
            EXPECT_GT(count_set(window), 0) << c.name;
            EXPECT_EQ(picture(small), picture(window)) << c.name << " thickness " << thickness;
        }
    }
}

// -------------------------------------------------------------------- bar

struct BarCase {
    int left, top, right, bottom;
    std::vector<std::string> art;
};

TEST(Bar, CornersInAnyOrderAndClipped) {
    // The first four cases name the same block by different pairs of opposite corners, so they
    // share one picture.
    const std::vector<std::string> block = {"......", ".111..", ".111..", "......"};
    const std::vector<std::string> empty = {"......", "......", "......", "......"};
    // On this 6 by 4 canvas the empty cases lie just outside: left edge at column 6, bottom edge
    // at row -1, top edge at row 4. Both corners are inclusive, so equal corners still draw one
    // pixel.
    const BarCase cases[] = {
        {1, 1, 3, 2, block},
        {3, 2, 1, 1, block},
        {3, 1, 1, 2, block},
        {1, 2, 3, 1, block},
        {4, 3, 4, 3, {"......", "......", "......", "....1."}},
        {-5, -5, 1, 20, {"11....", "11....", "11....", "11...."}},
        {4, 2, 99, 99, {"......", "......", "....11", "....11"}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"111111", "111111", "111111", "111111"}},
        {6, 0, 20, 3, empty},
        {0, -9, 5, -1, empty},
        {0, 4, 5, INT_MAX, empty},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_for(c.art);
        raster::bar(canvas, c.left, c.top, c.right, c.bottom, 1);
        EXPECT_EQ(picture(canvas), join(c.art)) << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    }
}

}  // namespace
