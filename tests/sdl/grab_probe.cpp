// Says whether some other client holds the keyboard grab: "held" when our
// own grab is refused, "free" when we get it (and let it go at once).
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "grab_probe: cannot open display\n");
        return 2;
    }
    int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    std::puts(result == AlreadyGrabbed ? "held" : result == GrabSuccess ? "free" : "other");
    return 0;
}
