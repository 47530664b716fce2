// Switches the keyboard to one of its layouts (an XKB group), as a desktop's
// layout switcher does, and types keys to a window as a keyboard on that
// layout does: each key carries the group in its state. Xvfb's own keys
// (XTEST) keep the first group whatever is locked, so the window tests type
// through this.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID GROUP [KEYCODE...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 1;
    }
    Window window = std::strtoul(argv[1], nullptr, 0);
    int group = std::atoi(argv[2]);
    if (!XkbLockGroup(display, XkbUseCoreKbd, group)) return 1;
    XSync(display, False);
    for (int i = 3; i < argc; ++i) {
        XEvent event{};
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.keycode = std::atoi(argv[i]);
        event.xkey.state = static_cast<unsigned>(group) << 13;
        event.xkey.time = CurrentTime;
        for (int type : {KeyPress, KeyRelease}) {
            event.type = type;
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XSync(display, False);
        // The toy drains the keyboard while it draws a key's balloon: keys
        // come as a quick hand types them.
        usleep(100000);
    }
    XCloseDisplay(display);
    return 0;
}
