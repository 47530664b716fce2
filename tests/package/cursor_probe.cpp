// Says whether the pointer can be seen where it is now: "hidden" when the
// cursor the X server shows there has no visible pixel, "shown" otherwise.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cursor_probe: cannot open display\n");
        return 2;
    }
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) {
        std::fprintf(stderr, "cursor_probe: no cursor image (XFixes missing?)\n");
        return 2;
    }
    bool visible = false;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        if ((cursor->pixels[i] >> 24) & 0xFF) visible = true;
    std::puts(visible ? "shown" : "hidden");
    XFree(cursor);
    XCloseDisplay(display);
    return 0;
}
