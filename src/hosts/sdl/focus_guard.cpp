#include "hosts/sdl/focus_guard.h"

#include <SDL_syswm.h>

#include "hosts/sdl/x_focus_guard.h"

namespace sdlhost {

FocusGuard::FocusGuard() : guard_(std::make_unique<XFocusGuard>()) {}

bool FocusGuard::screen_resized(int& w, int& h) {
    return guard_->screen_resized(w, h);
}

std::int64_t FocusGuard::due_us() const {
    return guard_->due_us();
}

void FocusGuard::act_if_due(std::int64_t now_us) {
    guard_->act_if_due(now_us);
}

FocusGuard::~FocusGuard() {
    if (guard_->wanted_at_all()) SDL_SetEventFilter(nullptr, nullptr);
}

void FocusGuard::enable(bool on, bool screen) {
    guard_->enable(on, screen);
    if (guard_->wanted_at_all()) SDL_SetEventFilter(&FocusGuard::filter, this);
}

const XEvent* FocusGuard::x_event(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &e.syswm.msg->msg.x11.event;
}

// Of X's own events only those the guard acts on may wake the program:
// with every X event queued, a waved mouse would.
int FocusGuard::filter(void* self, SDL_Event* e) {
    if (e->type != SDL_SYSWMEVENT) return 1;
    const auto* guard = static_cast<FocusGuard*>(self);
    const XEvent* x = x_event(*e);
    return x && guard->guard_->wanted(*x);
}

void FocusGuard::attach(SDL_Window* window, std::int64_t now_us) {
    attached_ = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* d = info.info.x11.display;
    // What SDL asked of the root for itself stays.
    XWindowAttributes root{};
    XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    guard_->attach(d, info.info.x11.window, root.width, root.height, root.your_event_mask, now_us);
    // X's own focus events, so the focus is taken back before SDL lets the grab go.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void FocusGuard::handle(const SDL_Event& e, std::int64_t now_us) {
    if (!guard_->wanted_at_all()) return;
    if (!attached_ && e.type == SDL_WINDOWEVENT) attach(SDL_GetWindowFromID(e.window.windowID), now_us);
    if (!guard_->attached()) return;
    if (const XEvent* x = x_event(e)) return guard_->handle(*x, now_us);
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) guard_->focus_lost(now_us);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) guard_->focus_gained();
    }
}

}  // namespace sdlhost
