/*
 * Carries out graphics library calls on the emulated machine: the settings live in
 * machine().graphics and shapes are drawn into its canvas. initgraph() settles on a driver and
 * mode, checks that the driver is registered or its file can be opened, and starts the mode
 * through set_mode(), which setgraphmode() shares. Shapes need graphics both open and showing;
 * restorecrtmode() drops only the second, so setgraphmode() can come back, while closegraph()
 * drops both. Recorded errors wait in one field that graphresult() returns and resets.
 */
#include "platform/graphics.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace bgi {

using platform::machine;

namespace {

struct ModeInfo {
    int driver, mode, width, height, colors;
};

// The modes each driver offers, highest last.
// clang-format off
constexpr ModeInfo kModes[] = {
    {CGA, 0, 320, 200, 4},      {CGA, 1, 320, 200, 4},     {CGA, 2, 320, 200, 4},
    {CGA, 3, 320, 200, 4},      {CGA, 4, 640, 200, 2},     {MCGA, 0, 320, 200, 4},
    {MCGA, 1, 320, 200, 4},     {MCGA, 2, 320, 200, 4},    {MCGA, 3, 320, 200, 4},
    {MCGA, 4, 640, 200, 2},     {MCGA, 5, 640, 480, 2},    {EGA, 0, 640, 200, 16},
    {EGA, 1, 640, 350, 16},     {EGA64, 0, 640, 200, 16},  {EGA64, 1, 640, 350, 4},
    {EGAMONO, 3, 640, 350, 2},  {IBM8514, 0, 640, 480, 256}, {IBM8514, 1, 1024, 768, 256},
    {HERCMONO, 0, 720, 348, 2}, {ATT400, 0, 320, 200, 4},  {ATT400, 1, 320, 200, 4},
    {ATT400, 2, 320, 200, 4},   {ATT400, 3, 320, 200, 4},  {ATT400, 4, 640, 200, 2},
    {ATT400, 5, 640, 400, 2},   {VGA, 0, 640, 200, 16},    {VGA, 1, 640, 350, 16},
    {VGA, 2, 640, 480, 16},     {PC3270, 0, 720, 350, 2},
};
// clang-format on

const ModeInfo* find_mode(int driver, int mode) {
    // Mode numbers are not positions in the table: EGAMONO has only mode 3. So the pair is
    // searched for, and null means the driver lacks that mode.
    for (const auto& m : kModes)
        if (m.driver == driver && m.mode == mode) return &m;
    return nullptr;
}

// The driver file that serves each driver number, and the driver's name.
const char* driver_file(int driver) {
    // Null doubles as the test for a bad driver number, which initgraph() reports as
    // grInvalidDriver.
    switch (driver) {
        case CGA:
        case MCGA: return "CGA";
        case EGA:
        case EGA64:
        case EGAMONO:
        case VGA: return "EGAVGA";
        case IBM8514: return "IBM8514";
        case HERCMONO: return "HERC";
        case ATT400: return "ATT";
        case PC3270: return "PC3270";
        default: return nullptr;
    }
}

// Gives the slot in the registered flags that initgraph() looks at. With -1 there is no slot, so
// IBM8514, HERCMONO and PC3270 need their driver file.
int builtin_of(int driver) {
    switch (driver) {
        case CGA:
        case MCGA: return CGA_driver;
        case EGA:
        case EGA64:
        case EGAMONO:
        case VGA: return EGAVGA_driver;
        case ATT400: return ATT_driver;
        default: return -1;
    }
}

// What the adapter says when asked: driver and its highest mode. An 8514
// sits beside a VGA; an AT&T answers as a CGA.
struct Detected {
    platform::Adapter adapter;
    int driver, mode;
};
// clang-format off
constexpr Detected kDetected[] = {
    {platform::Adapter::Vga, VGA, 2},           {platform::Adapter::Ibm8514, VGA, 2},
    {platform::Adapter::Ega, EGA, 1},           {platform::Adapter::Ega64, EGA64, 1},
    {platform::Adapter::EgaMono, EGAMONO, 3},   {platform::Adapter::Cga, CGA, 4},
    {platform::Adapter::Att, CGA, 4},           {platform::Adapter::Mcga, MCGA, 5},
    {platform::Adapter::Herc, HERCMONO, 0},     {platform::Adapter::Pc3270, PC3270, 0},
};
// clang-format on

void detect(platform::Adapter adapter, int& driver, int& mode) {
    // The driver starts as a negative error code, so an adapter absent from the table is reported
    // through the driver number itself.
    driver = grNotDetected;
    mode = 0;
    for (const auto& d : kDetected)
        if (d.adapter == adapter) driver = d.driver, mode = d.mode;
}

// Height to width ratio in ten-thousandths, used by circle(). At 640 x 200 the ratio is 4500, so a
// radius of 100 across becomes 45 down.
int aspect_of(const ModeInfo& m) {
    if (m.height == 200) return m.width == 320 ? 8333 : 4500;
    if (m.height == 348 || m.height == 350) return 7750;
    return 10000;
}

// The CGA's 320 x 200 palettes, colours 1 to 3, high intensity.
constexpr int kCgaPalettes[4][3] = {{10, 12, 14}, {11, 13, 15}, {3, 5, 7}, {11, 12, 15}};

void set_mode(const ModeInfo& m) {
    auto& g = machine().graphics;
    g.driver = m.driver;
    g.mode = m.mode;
    g.maxcolor = m.colors - 1;
    g.aspect = aspect_of(m);
    g.showing = true;
    g.canvas.resize(m.width, m.height);
    g.canvas.clear(0);
    // All sixteen entries are reloaded first, because the smaller modes below replace only a few
    // and would otherwise inherit the rest from the previous mode.
    for (int i = 0; i < 16; ++i) g.colors[i] = host::kEgaColors[i];
    if (m.colors == 4) {
        // The low two bits of the mode pick the palette: CGA mode 1 shows colours 1 to 3 as EGA
        // colours 11, 13 and 15. EGA64 has its four colours in mode 1 but takes palette 0.
        const int* p = kCgaPalettes[m.driver == EGA64 ? 0 : m.mode & 3];
        for (int i = 0; i < 3; ++i) g.colors[i + 1] = host::kEgaColors[p[i]];
    } else if (m.colors == 2) {
        g.colors[1] = host::kEgaColors[15];
    }
    // the settings a mode start resets
    g.bkcolor = 0;
    g.color = g.maxcolor;
    g.fillpattern = SOLID_FILL;
    g.fillcolor = g.maxcolor;
    g.linestyle = SOLID_LINE;
    g.linepattern = raster::kSolidPattern;
    g.linethickness = NORM_WIDTH;
    machine().screen_changed();
}

// Colour numbers as the mode can show them.
std::uint8_t mode_color(int color) {
    const auto& g = machine().graphics;
    // Cutting to 16 bits first turns -1 into 65535, which comes out as the highest colour in every
    // mode. With 16 colours 17 wraps to 1, while with four colours 5 is held at 3.
    auto c = static_cast<unsigned>(color) & 0xFFFF;
    if (g.maxcolor == 15) return static_cast<std::uint8_t>(c & 15);
    if (g.maxcolor == 255) return static_cast<std::uint8_t>(c & 255);
    return static_cast<std::uint8_t>(c > static_cast<unsigned>(g.maxcolor) ? g.maxcolor : c);
}

std::uint8_t fill_color() {
    const auto& g = machine().graphics;
    // The empty pattern paints colour 0 and ignores the fill colour, which stays stored.
    return g.fillpattern == EMPTY_FILL ? 0 : mode_color(g.fillcolor);
}

bool drawable() {
    const auto& g = machine().graphics;
    return g.open && g.showing;
}

void drawn() {
    machine().activity();
    machine().screen_changed();
}

void text_screen_back() {
    auto& pc = machine().pc;
    // Resetting to the console's own size keeps its columns and rows but blanks the text and homes
    // the cursor.
    pc.console.reset(pc.console.columns(), pc.console.rows());
    machine().screen_changed();
}

}  // namespace

int registerbgidriver(BuiltinDriver driver) {
    auto& g = machine().graphics;
    machine().trace("registerbgidriver", {static_cast<long long>(driver)}, driver);
    // The enum value is the index, so the flags must reach at least 8. Register before initgraph()
    // to spare it the file check.
    g.registered[driver] = true;
    return driver;
}

void detectgraph(std::int16_t* graphdriver, std::int16_t* graphmode) {
    int driver = 0, mode = 0;
    detect(machine().config().adapter, driver, mode);
    *graphdriver = static_cast<std::int16_t>(driver);
    *graphmode = static_cast<std::int16_t>(mode);
    machine().graphics.result = driver < 0 ? driver : grOk;
    machine().trace("detectgraph", {static_cast<long long>(driver), static_cast<long long>(mode)}, driver);
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver) {
    auto& g = machine().graphics;
    // A std::string must not be built from null, so a null path counts as empty and selects the
    // configured driver directory.
    std::string path = pathtodriver ? pathtodriver : "";
    int driver = *graphdriver, mode = *graphmode;
    // Puts the error in both the result and the caller's driver variable, leaving the caller's
    // mode alone. The captures are references, so the trace shows a detected driver and mode, not
    // the DETECT request.
    auto fail = [&](int error) {
        g.result = error;
        *graphdriver = static_cast<std::int16_t>(error);
        machine().trace("initgraph", {static_cast<long long>(driver), static_cast<long long>(mode), path}, error);
    };
    if (driver == DETECT) {
        // Detection replaces the caller's mode as well as the driver; a VGA gives mode 2, 640 x
        // 480.
        detect(machine().config().adapter, driver, mode);
        if (driver < 0) return fail(grNotDetected);
    }
    const char* file = driver_file(driver);
    if (!file) return fail(grInvalidDriver);
    int builtin = builtin_of(driver);
    if (builtin < 0 || !g.registered[builtin]) {
        // Not built in: the driver file must be in the driver path.
        auto dir = path.empty() ? machine().config().driver_dir : std::filesystem::path(path);
        auto name = dir / (std::string(file) + ".BGI");
        // With an error code the check does not throw; a path that cannot be examined counts as
        // file not found.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(name, ec)) return fail(grFileNotFound);
        // Opening only proves the file can be read; its contents are not used.
        std::FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) return fail(grIOerror);
        std::fclose(f);
    }
    // The mode is checked last, so a missing driver file is reported ahead of a bad mode. No
    // drawing state has changed yet, and a failure leaves graphics that were already open as they
    // were.
    const ModeInfo* m = find_mode(driver, mode);
    if (!m) return fail(grInvalidMode);
    *graphdriver = static_cast<std::int16_t>(driver);
    *graphmode = static_cast<std::int16_t>(mode);
    g.open = true;
    g.result = grOk;
    set_mode(*m);
    machine().activity();
    machine().trace("initgraph", {static_cast<long long>(*graphdriver), static_cast<long long>(mode), path}, driver);
}

void closegraph() {
    auto& g = machine().graphics;
    machine().trace("closegraph");
    // Without this return, a close with nothing open would blank the text screen.
    if (!g.open) return;
    g.open = false;
    g.showing = false;
    text_screen_back();
}

int graphresult() {
    auto& g = machine().graphics;
    int result = g.result;
    // Reading consumes the error: a second call in a row gives grOk.
    g.result = grOk;
    return result;
}

int getgraphmode() {
    machine().trace("getgraphmode", {}, machine().graphics.mode);
    return machine().graphics.mode;
}

void restorecrtmode() {
    auto& g = machine().graphics;
    machine().trace("restorecrtmode");
    if (!g.open) return;
    // The driver stays open and the canvas keeps its size, so getmaxx() still answers for the
    // graphics mode.
    g.showing = false;
    text_screen_back();
}

void setgraphmode(int mode) {
    auto& g = machine().graphics;
    machine().trace("setgraphmode", {static_cast<long long>(mode)});
    // Null covers two failures, and the open flag tells them apart below. On success the result is
    // not touched, so an earlier error still waits for graphresult().
    const ModeInfo* m = g.open ? find_mode(g.driver, mode) : nullptr;
    if (!m) {
        g.result = g.open ? grInvalidMode : grNoInitGraph;
        return;
    }
    set_mode(*m);
    machine().activity();
}

const char* getdrivername() {
    // A driver is named after the file it comes in.
    const char* name = driver_file(machine().graphics.driver);
    // Callers get an empty string, not null, and the trace can build its std::string.
    if (!name) name = "";
    machine().trace("getdrivername", {std::string(name)});
    return name;
}

int getmaxx() {
    // The last valid coordinate, not the size: 639 on a canvas 640 wide.
    int v = machine().graphics.canvas.width() - 1;
    machine().trace("getmaxx", {}, v);
    return v;
}

int getmaxy() {
    int v = machine().graphics.canvas.height() - 1;
    machine().trace("getmaxy", {}, v);
    return v;
}

int getmaxcolor() {
    int v = machine().graphics.maxcolor;
    machine().trace("getmaxcolor", {}, v);
    return v;
}

void cleardevice() {
    machine().trace("cleardevice");
    if (!drawable()) return;
    machine().graphics.canvas.clear(0);
    drawn();
}

void setbkcolor(int color) {
    machine().trace("setbkcolor", {static_cast<long long>(color)});
    // Out-of-range colours are dropped without recording an error.
    if (color < 0 || color > 15) return;
    machine().graphics.bkcolor = color;
    drawn();
}

void setcolor(int color) {
    machine().trace("setcolor", {static_cast<long long>(color)});
    // Stored as given; mode_color() fits it to the mode at each draw. A mode start overwrites it.
    machine().graphics.color = color;
}

void setfillstyle(int pattern, int color) {
    machine().trace("setfillstyle", {static_cast<long long>(pattern), static_cast<long long>(color)});
    auto& g = machine().graphics;
    // Only the empty and solid patterns are kept; the program fills solid.
    if (pattern < EMPTY_FILL || pattern > SOLID_FILL) {
        // A refused pattern leaves the previous pattern and colour in force.
        g.result = grError;
        return;
    }
    g.fillpattern = pattern;
    g.fillcolor = color;
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
    machine().trace(
        "setlinestyle",
        {static_cast<long long>(linestyle), static_cast<long long>(upattern), static_cast<long long>(thickness)});
    auto& g = machine().graphics;
    // Indexed by line styles 0 to 3, so the range check must come before the lookup.
    static constexpr std::uint16_t kPatterns[] = {raster::kSolidPattern, 0xCCCC, 0xFC78, raster::kDashedPattern};
    if (linestyle < 0 || linestyle > 4 || (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        g.result = grError;
        return;
    }
    g.linestyle = linestyle;
    // Style 4 has no table entry and uses the low 16 bits of the caller's pattern.
    g.linepattern = linestyle == 4 ? static_cast<std::uint16_t>(upattern) : kPatterns[linestyle];
    g.linethickness = thickness;
}

void fillellipse(int x, int y, int xradius, int yradius) {
    machine().trace("fillellipse",
                    {static_cast<long long>(x),
                     static_cast<long long>(y),
                     static_cast<long long>(xradius),
                     static_cast<long long>(yradius)});
    // Tracing comes before this test, so calls that draw nothing are traced too.
    if (!drawable()) return;
    auto& g = machine().graphics;
    // The inside takes the fill colour and the outline the drawing colour.
    raster::fill_ellipse(g.canvas, x, y, xradius, yradius, fill_color(), mode_color(g.color), g.linethickness);
    drawn();
}

void bar(int left, int top, int right, int bottom) {
    machine().trace("bar",
                    {static_cast<long long>(left),
                     static_cast<long long>(top),
                     static_cast<long long>(right),
                     static_cast<long long>(bottom)});
    if (!drawable()) return;
    raster::bar(machine().graphics.canvas, left, top, right, bottom, fill_color());
    drawn();
}

void line(int x1, int y1, int x2, int y2) {
    machine().trace("line",
                    {static_cast<long long>(x1),
                     static_cast<long long>(y1),
                     static_cast<long long>(x2),
                     static_cast<long long>(y2)});
    if (!drawable()) return;
    auto& g = machine().graphics;
    // Of the shapes here, only line() passes on the line pattern; the ellipses take just the
    // thickness.
    raster::line(g.canvas, x1, y1, x2, y2, mode_color(g.color), g.linepattern, g.linethickness);
    drawn();
}

void circle(int x, int y, int radius) {
    machine().trace("circle", {static_cast<long long>(x), static_cast<long long>(y), static_cast<long long>(radius)});
    if (!drawable()) return;
    auto& g = machine().graphics;
    // The radius is kept across and scaled down the screen, truncating: 100 at 640 x 350 gives 100
    // * 7750 / 10000 = 77.
    int yradius = static_cast<int>(static_cast<long>(radius) * g.aspect / 10000);
    raster::ellipse(g.canvas, x, y, radius, yradius, mode_color(g.color), g.linethickness);
    drawn();
}

}  // namespace bgi

namespace platform {
host::Rgb ega_color(int index) {
    // The mask keeps any index inside the sixteen entries: 17 gives colour 1.
    return host::kEgaColors[static_cast<std::size_t>(index & 15)];
}
}  // namespace platform
