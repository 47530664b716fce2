#include "hosts/sdl/video_choice.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>

namespace sdlhost {

namespace {

bool offers(const std::vector<std::string>& globals, const std::string& prefix) {
    return std::any_of(
        globals.begin(), globals.end(), [&](const std::string& g) { return g.compare(0, prefix.size(), prefix) == 0; });
}

}  // namespace

VideoChoice choose_video(Video asked, const Session& s) {
    if (asked == Video::X11) return {"x11", "asked for"};
    if (asked == Video::Wayland) return {"wayland", "asked for"};
    if (s.driver_named) return {"", "SDL_VIDEODRIVER names it"};
    if (!s.wayland_globals) return {s.x11 ? "x11" : "", "no Wayland compositor"};
    if (!s.x11) return {"wayland", "no Xwayland"};
    const auto& g = *s.wayland_globals;
    // GNOME's mutter: an X client's grab holds every key but its Super+Escape.
    if (is_mutter(s)) return {"x11", "GNOME: Xwayland holds the keys"};
    // KDE's KWin honours an X client's grab. (wlroots offers some of KDE's
    // older protocols too, so those tell nothing.)
    if (offers(g, "org_kde_plasma_") || offers(g, "kde_output_device") || offers(g, "org_kde_kwin_outputdevice"))
        return {"x11", "KDE: Xwayland holds the keys"};
    // wlroots and the rest: through Xwayland the keys go to the compositor;
    // natively SDL asks for them (zwp_keyboard_shortcuts_inhibit_manager_v1).
    return {"wayland",
            offers(g, "zwp_keyboard_shortcuts_inhibit_manager_v1") ? "the compositor lets a window hold the keys"
                                                                   : "neither GNOME nor KDE"};
}

bool is_mutter(const Session& s) {
    return s.wayland_globals && offers(*s.wayland_globals, "gtk_shell1");
}

Session this_session() {
    Session s;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    s.driver_named = driver && *driver;
    const char* display = std::getenv("DISPLAY");
    s.x11 = display && *display;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland) return s;
    wl_display* d = wl_display_connect(nullptr);
    if (!d) return s;
    std::vector<std::string> globals;
    wl_registry* registry = wl_display_get_registry(d);
    static const wl_registry_listener listener = {
        [](void* out, wl_registry*, std::uint32_t, const char* name, std::uint32_t) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &globals);
    if (wl_display_roundtrip(d) >= 0) s.wayland_globals = std::move(globals);
    wl_registry_destroy(registry);
    wl_display_disconnect(d);
    return s;
}

}  // namespace sdlhost
