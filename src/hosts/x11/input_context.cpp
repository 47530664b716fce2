#include "hosts/x11/input_context.h"

#include <X11/Xutil.h>

#include <clocale>
#include <string>

#include "hosts/common/cp437.h"
#include "hosts/sdl/compose_table.h"

namespace x11host {

InputContext::~InputContext() {
    close();
}

long InputContext::open(::Display* display, Window window) {
    sdlhost::use_own_compose_table();
    // The input method reads the locale when it opens; the program itself
    // keeps the C locale it runs in.
    std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        im_ = XOpenIM(display, nullptr, nullptr, nullptr);
        // A server named but not there: the local one, with the compose table.
        if (!im_ && XSetLocaleModifiers("@im=none")) im_ = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    std::setlocale(LC_ALL, before.c_str());
    if (!im_) return 0;
    ic_ = XCreateIC(im_,
                    XNInputStyle,
                    XIMPreeditNothing | XIMStatusNothing,
                    XNClientWindow,
                    window,
                    XNFocusWindow,
                    window,
                    nullptr);
    if (!ic_) {
        XCloseIM(im_);
        im_ = nullptr;
        return 0;
    }
    long events = 0;
    XGetICValues(ic_, XNFilterEvents, &events, nullptr);
    XSetICFocus(ic_);
    return events;
}

void InputContext::close() {
    if (ic_) XDestroyIC(ic_);
    if (im_) XCloseIM(im_);
    ic_ = nullptr;
    im_ = nullptr;
}

bool InputContext::filter(XEvent& event) {
    return im_ && XFilterEvent(&event, None);
}

std::string InputContext::text(XKeyEvent& key, KeySym& keysym) {
    char buffer[64];
    Status status = 0;
    keysym = NoSymbol;
    if (ic_) {
        int n = Xutf8LookupString(ic_, &key, buffer, sizeof buffer, &keysym, &status);
        if (status == XBufferOverflow) {
            std::string big(static_cast<std::size_t>(n), '\0');
            n = Xutf8LookupString(ic_, &key, big.data(), n, &keysym, &status);
            return status == XLookupChars || status == XLookupBoth ? big.substr(0, static_cast<std::size_t>(n)) : "";
        }
        return status == XLookupChars || status == XLookupBoth ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    }
    // No input method: Latin-1, as Xlib gives it in the C locale.
    int n = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    std::string out;
    for (int i = 0; i < n; ++i) hosts::append_utf8(out, static_cast<unsigned char>(buffer[i]));
    return out;
}

}  // namespace x11host
