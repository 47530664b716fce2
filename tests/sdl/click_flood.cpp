// A child hammering the mouse, for the window tests: COUNT clicks of the
// left button through XTest, as fast as the X server takes them.
// Usage: click_flood COUNT
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    long count = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "%s: no XTest\n", argv[0]);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        if (i % 500 == 499) XSync(d, False);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
