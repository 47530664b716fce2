#include "hosts/x11/window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/x11_sink.h"
#include "hosts/sdl/xwayland_grab.h"

namespace x11host {

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;
constexpr int kMinWidth = 320, kMinHeight = 240;

constexpr long kEvents =
    KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask | LeaveWindowMask;

}  // namespace

XWindow::~XWindow() {
    close();
}

std::string XWindow::connect() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        const char* name = XDisplayName(nullptr);
        return std::string("no X display at \"") + (name ? name : "") + "\"";
    }
    // Every name the toy needs, in one round trip.
    static const char* names[] = {"WM_PROTOCOLS",
                                  "WM_DELETE_WINDOW",
                                  "_NET_WM_STATE",
                                  "_NET_WM_STATE_FULLSCREEN",
                                  "_NET_WM_NAME",
                                  "UTF8_STRING",
                                  "_NET_WM_ICON",
                                  "_NET_WM_PID",
                                  "_NET_SUPPORTING_WM_CHECK",
                                  "_NET_ACTIVE_WINDOW",
                                  "_XWAYLAND_MAY_GRAB_KEYBOARD"};
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(sizeof(Atoms) == count * sizeof(Atom));
    Atom got[count] = {};
    if (!XInternAtoms(display_, const_cast<char**>(names), count, False, got)) return "the X server named no atoms";
    Atom* out = &atoms_.wm_protocols;
    for (int i = 0; i < count; ++i) out[i] = got[i];
    return {};
}

int XWindow::screen_width() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}

int XWindow::screen_height() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

std::string XWindow::open(bool windowed, bool grab) {
    grab_ = grab && !windowed;
    const int screen = DefaultScreen(display_);
    const int sw = screen_width(), sh = screen_height();
    // Full screen is the window manager's to give; with none (a bare X
    // session) the window takes the whole screen itself, and any window is
    // there to draw into as soon as it is mapped.
    unmanaged_ = !sdlhost::window_manager_running(display_, atoms_.net_supporting_wm_check);
    no_wm_ = !windowed && unmanaged_;
    int x = 0, y = 0;
    width_ = sw, height_ = sh;
    if (windowed) {
        width_ = kWindowWidth, height_ = kWindowHeight;
        x = (sw - width_) / 2, y = (sh - height_) / 2;
    }
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(display_, screen);
    a.event_mask = kEvents;
    events_ = kEvents;
    window_ = XCreateWindow(display_,
                            root(),
                            x,
                            y,
                            static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_),
                            0,
                            CopyFromParent,
                            InputOutput,
                            CopyFromParent,
                            CWBackPixel | CWEventMask,
                            &a);
    if (!window_) return "the X server made no window";
    set_identity();
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | (windowed ? PPosition : USPosition);
        hints->min_width = kMinWidth, hints->min_height = kMinHeight;
        hints->x = x, hints->y = y;
        XSetWMNormalHints(display_, window_, hints);
        XFree(hints);
    }
    if (!windowed && !no_wm_) {
        // Asked before the window is mapped: it is shown full screen at once.
        XChangeProperty(display_,
                        window_,
                        atoms_.net_wm_state,
                        XA_ATOM,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&atoms_.net_wm_state_fullscreen),
                        1);
    }
    Atom protocols[] = {atoms_.wm_delete_window};
    XSetWMProtocols(display_, window_, protocols, 1);
    if (grab_) xwayland_ = sdlhost::is_xwayland(display_);
    return {};
}

void XWindow::set_identity() {
    XClassHint klass;
    klass.res_name = const_cast<char*>(sdlhost::kWindowInstance);
    klass.res_class = const_cast<char*>(sdlhost::kWindowClass);
    XSetClassHint(display_, window_, &klass);
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(display_, window_, &wm);
    static const char kName[] = "Tizzymop";
    XStoreName(display_, window_, kName);
    XChangeProperty(display_,
                    window_,
                    atoms_.net_wm_name,
                    atoms_.utf8_string,
                    8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kName),
                    sizeof kName - 1);
    // The process, so a desktop can tell whose window it is.
    long pid = static_cast<long>(getpid());
    XChangeProperty(display_,
                    window_,
                    atoms_.net_wm_pid,
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid),
                    1);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty text{};
        char* list[] = {host};
        if (XStringListToTextProperty(list, 1, &text)) {
            XSetWMClientMachine(display_, window_, &text);
            XFree(text.value);
        }
    }
    // The balloon: width, height, then each pixel as ARGB (a long each, as
    // Xlib wants 32-bit properties).
    sdlhost::IconPixels icon = sdlhost::window_icon();
    if (icon.rgba.empty()) return;
    std::vector<unsigned long> data;
    data.reserve(2 + icon.rgba.size() / 4);
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4)
        data.push_back(static_cast<unsigned long>(icon.rgba[i + 3]) << 24 |
                       static_cast<unsigned long>(icon.rgba[i]) << 16 |
                       static_cast<unsigned long>(icon.rgba[i + 1]) << 8 | icon.rgba[i + 2]);
    XChangeProperty(display_,
                    window_,
                    atoms_.net_wm_icon,
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

// A cursor of no pixels: a child's pointer has nothing to show in the toy.
// Xlib loads libXcursor for it, which reads the resources and the cursor
// theme: after the first picture, not before.
void XWindow::hide_pointer() {
    static const char none[1] = {0};
    Pixmap empty = XCreateBitmapFromData(display_, window_, none, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
    XDefineCursor(display_, window_, cursor);
    XFreeCursor(display_, cursor);
    XFreePixmap(display_, empty);
}

void XWindow::add_events(long mask) {
    if ((events_ | mask) == events_) return;
    events_ |= mask;
    XSelectInput(display_, window_, events_);
}

bool XWindow::show() {
    if (!shown_) {
        shown_ = true;
        XMapRaised(display_, window_);
        // Nobody else will give it the keyboard.
        if (no_wm_) XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        // Mapped in the server's order of requests, it is there for what follows.
        if (unmanaged_) viewable_ = true;
        XFlush(display_);
    }
    return viewable_;
}

void XWindow::follow_screen(int w, int h) {
    // A window manager fits a full-screen window to the new size itself.
    if (!window_ || !no_wm_) return;
    XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(display_);
}

void XWindow::regrab() {
    if (!window_ || !grab_) return;
    // The window is mapped by now, so the compositor knows whom it is about.
    if (xwayland_) sdlhost::allow_keyboard_grab(display_, window_);
    XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XGrabPointer(display_, window_, True, 0, GrabModeAsync, GrabModeAsync, window_, None, CurrentTime);
}

bool XWindow::grab_again() {
    if (!window_ || !grab_ || !xwayland_) return false;
    XUngrabKeyboard(display_, CurrentTime);
    regrab();
    return true;
}

void XWindow::release_grab() {
    if (!window_ || !grab_) return;
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

void XWindow::close() {
    if (!display_) return;
    release_grab();
    if (window_) XDestroyWindow(display_, window_);
    window_ = 0;
    XCloseDisplay(display_);
    display_ = nullptr;
}

}  // namespace x11host
