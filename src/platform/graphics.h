// The graphics library as the program knows it: drivers, modes, palette,
// drawing state and the shapes it draws, under the library's own names.
#pragma once

#include <cstdint>

namespace bgi {

enum Driver : int {
    DETECT = 0,
    CGA = 1,
    MCGA = 2,
    EGA = 3,
    EGA64 = 4,
    EGAMONO = 5,
    IBM8514 = 6,
    HERCMONO = 7,
    ATT400 = 8,
    VGA = 9,
    PC3270 = 10,
};

enum Error : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grError = -11,
    grInvalidFont = -13,
    grIOerror = -12,
};

enum LineStyle : int { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3 };
enum Thickness : int { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum FillPattern : int { EMPTY_FILL = 0, SOLID_FILL = 1 };

// The drivers linked into the program; any other is loaded from its file.
enum BuiltinDriver : int { CGA_driver = 1, EGAVGA_driver = 3, ATT_driver = 8 };

// Makes a built-in driver available; returns its number.
int registerbgidriver(BuiltinDriver driver);
void detectgraph(std::int16_t* graphdriver, std::int16_t* graphmode);
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);
void closegraph();
int graphresult();

int getgraphmode();
void restorecrtmode();
void setgraphmode(int mode);
const char* getdrivername();

int getmaxx();
int getmaxy();
int getmaxcolor();

void cleardevice();
void setbkcolor(int color);
void setcolor(int color);
void setfillstyle(int pattern, int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);

void fillellipse(int x, int y, int xradius, int yradius);
void bar(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void circle(int x, int y, int radius);

}  // namespace bgi
