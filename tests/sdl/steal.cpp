// Another program going for the keyboard, for the window tests: it maps a
// window of its own and then asks the window manager to activate it
// (_NET_ACTIVE_WINDOW, as a chat program or a pager does) or sets the focus
// on it itself (XSetInputFocus). The window stays until the process is
// killed. "cover" maps an override-redirect window, which no window manager
// places (as a menu, a tooltip or a notification bubble is), over the toy
// with the pointer in it, and raises it again on each SIGUSR1. "tick" only
// makes the window manager's idea of the time current, as the events of a
// live desktop do. "hold" holds the keyboard grab until killed, as a window
// manager or a screen lock busy with its own grab does when the toy starts,
// and on SIGUSR1 shows such a window over the toy, as a screen lock does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t raise_again = 0;

// A fresh server timestamp: the time of a property change we make.
Time server_time(Display* d, Window w) {
    Atom a = XInternAtom(d, "TIZZY_STEAL_TIME", False);
    XSelectInput(d, w, PropertyChangeMask | StructureNotifyMask);
    XChangeProperty(d, w, a, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XEvent e;
    for (;;) {
        XWindowEvent(d, w, PropertyChangeMask, &e);
        if (e.xproperty.atom == a) return e.xproperty.time;
    }
}

// Override-redirect, in the corner where the toy never centres a balloon,
// so that a balloon drawn while it stays on top still shows.
Window corner_window(Display* d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 20, 16, 0, 0, 0xff8800);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
    return w;
}

// Until killed: on each SIGUSR1 the window is mapped if it is not, and raised.
[[noreturn]] void raise_when_told(Display* d, Window w) {
    std::signal(SIGUSR1, [](int) { raise_again = 1; });
    for (;;) {
        pause();
        if (!raise_again) continue;
        raise_again = 0;
        XMapRaised(d, w);
        XSync(d, False);
    }
}

void tick(Display* d) {
    Atom a = XInternAtom(d, "TIZZY_STEAL_TICK", False);
    XChangeProperty(d, DefaultRootWindow(d), a, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
    const char* kind = argc == 2 ? argv[1] : "";
    bool activate = std::strcmp(kind, "activate") == 0, set_focus = std::strcmp(kind, "set-focus") == 0;
    bool cover = std::strcmp(kind, "cover") == 0, hold = std::strcmp(kind, "hold") == 0;
    if (!activate && !set_focus && !cover && !hold && std::strcmp(kind, "tick") != 0) {
        std::fprintf(stderr, "usage: %s activate|set-focus|cover|hold|tick\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 1;
    }
    if (hold) {
        if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
            std::fprintf(stderr, "%s: the keyboard is grabbed already\n", argv[0]);
            return 1;
        }
        Window lock = corner_window(d);
        XSync(d, False);
        std::puts("grabbed");
        std::fflush(stdout);
        raise_when_told(d, lock);  // the grab goes with the connection
    }
    if (!activate && !set_focus && !cover) {
        tick(d);
        XCloseDisplay(d);
        return 0;
    }
    Window root = DefaultRootWindow(d);
    Window w = cover ? corner_window(d) : XCreateSimpleWindow(d, root, 10, 10, 300, 200, 0, 0, 0xff8800);
    XStoreName(d, w, "tizzy-stealer");
    XClassHint cls{const_cast<char*>("tizzy-stealer"), const_cast<char*>("TizzyStealer")};
    XSetClassHint(d, w, &cls);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(d, w, &hints);
    if (activate) {
        // mapped without the focus; the request is what takes it
        long zero = 0;
        XChangeProperty(d,
                        w,
                        XInternAtom(d, "_NET_WM_USER_TIME", False),
                        XA_CARDINAL,
                        32,
                        PropModeReplace,
                        reinterpret_cast<unsigned char*>(&zero),
                        1);
    }
    XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, w);
    XEvent e;
    do XWindowEvent(d, w, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    if (activate) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;  // from an application
        ev.xclient.data.l[1] = static_cast<long>(server_time(d, w));
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else if (set_focus) {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
    } else {
        XRaiseWindow(d, w);
        XWarpPointer(d, None, w, 0, 0, 0, 0, 10, 8);
    }
    XSync(d, False);
    std::puts("mapped");
    std::fflush(stdout);
    raise_when_told(d, w);
}
