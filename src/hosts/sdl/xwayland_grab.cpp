#include "hosts/sdl/xwayland_grab.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace sdlhost {

bool is_xwayland(void* display) {
    static void* asked = nullptr;
    static bool answer = false;
    if (!display) return false;
    if (display != asked) {
        // Xwayland names itself from version 23 on; before that, an X
        // display in a Wayland session is as good as a name.
        int opcode = 0, event = 0, error = 0;
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        answer = XQueryExtension(static_cast<::Display*>(display), "XWAYLAND", &opcode, &event, &error) ||
                 (wayland && *wayland);
        asked = display;
    }
    return answer;
}

void allow_keyboard_grab(void* display, unsigned long window) {
    auto* d = static_cast<::Display*>(display);
    if (!d || !window) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "_XWAYLAND_MAY_GRAB_KEYBOARD", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    // The compositor reads it on its own X connection: let it arrive before
    // the grab that asks on the Wayland one.
    XSync(d, False);
}

}  // namespace sdlhost
