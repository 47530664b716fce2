// The PC services the program uses: speaker, BIOS clock and keyboard, the
// console, the C library's generator and exit, under their usual names.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace pc {

void sound(int frequency);
void nosound();

std::int32_t biostime(int cmd, std::int32_t newtime);
int bioskey(int cmd);
int getch();
int kbhit();

enum TextMode : int { BW40 = 0, C40 = 1, BW80 = 2, C80 = 3, MONO = 7 };

struct text_info {
    unsigned char winleft = 1, wintop = 1, winright = 80, winbottom = 25;
    unsigned char attribute = 7, normattr = 7;
    unsigned char currmode = C80;
    unsigned char screenheight = 25, screenwidth = 80;
    unsigned char curx = 1, cury = 1;
};
void gettextinfo(text_info* info);
void textmode(int newmode);

// The console's switch between writing video memory and BIOS calls.
extern int directvideo;

using PrintArg = std::variant<long, const char*>;
void vprint(const char* format, const std::vector<PrintArg>& args);

// printf with the conversions the program uses: %s, %d and %u (16-bit int).
template <typename... Args>
void printf(const char* format, Args... args) {
    std::vector<PrintArg> list;
    (list.push_back([](auto a) -> PrintArg {
        if constexpr (std::is_convertible_v<decltype(a), const char*>)
            return static_cast<const char*>(a);
        else
            return static_cast<long>(a);
    }(args)),
     ...);
    vprint(format, list);
}

int rand();
void srand(unsigned seed);
std::int32_t time(std::int32_t* timer);

long double sin(long double x);
long double cos(long double x);

[[noreturn]] void exit(int status);

}  // namespace pc
