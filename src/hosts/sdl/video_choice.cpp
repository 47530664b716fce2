#include "hosts/sdl/video_choice.h"

#include <dlfcn.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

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

namespace {

// libwayland-client, loaded only when there is a compositor to ask: the
// program links it not, as it costs every start (--version, headless) a
// third of a millisecond. The registry's calls are the header's inline ones,
// made here through the library's own.
struct WaylandClient {
    wl_display* (*display_connect)(const char*);
    int (*display_roundtrip)(wl_display*);
    void (*display_disconnect)(wl_display*);
    wl_proxy* (*proxy_marshal_flags)(wl_proxy*, std::uint32_t, const wl_interface*, std::uint32_t, std::uint32_t, ...);
    std::uint32_t (*proxy_get_version)(wl_proxy*);
    int (*proxy_add_listener)(wl_proxy*, void (**)(void), void*);
    void (*proxy_destroy)(wl_proxy*);
    const wl_interface* registry_interface;
};

template <typename F>
bool look_up(void* library, const char* name, F& to) {
    to = reinterpret_cast<F>(::dlsym(library, name));
    return to != nullptr;
}

// Once, and kept: SDL opens the same library for its Wayland driver.
const WaylandClient* wayland_client() {
    static const std::optional<WaylandClient> client = []() -> std::optional<WaylandClient> {
        void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        WaylandClient c{};
        bool all = look_up(library, "wl_display_connect", c.display_connect) &&
                   look_up(library, "wl_display_roundtrip", c.display_roundtrip) &&
                   look_up(library, "wl_display_disconnect", c.display_disconnect) &&
                   look_up(library, "wl_proxy_marshal_flags", c.proxy_marshal_flags) &&
                   look_up(library, "wl_proxy_get_version", c.proxy_get_version) &&
                   look_up(library, "wl_proxy_add_listener", c.proxy_add_listener) &&
                   look_up(library, "wl_proxy_destroy", c.proxy_destroy) &&
                   look_up(library, "wl_registry_interface", c.registry_interface);
        if (!all) return std::nullopt;
        return c;
    }();
    return client ? &*client : nullptr;
}

}  // namespace

Session this_session() {
    Session s;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    s.driver_named = driver && *driver;
    const char* display = std::getenv("DISPLAY");
    s.x11 = display && *display;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland) return s;
    const WaylandClient* wl = wayland_client();
    if (!wl) return s;
    wl_display* d = wl->display_connect(nullptr);
    if (!d) return s;
    std::vector<std::string> globals;
    auto* display_proxy = reinterpret_cast<wl_proxy*>(d);
    wl_proxy* registry = wl->proxy_marshal_flags(display_proxy,
                                                 WL_DISPLAY_GET_REGISTRY,
                                                 wl->registry_interface,
                                                 wl->proxy_get_version(display_proxy),
                                                 0,
                                                 nullptr);
    static const wl_registry_listener listener = {
        [](void* out, wl_registry*, std::uint32_t, const char* name, std::uint32_t) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    if (registry) {
        wl->proxy_add_listener(
            registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)), &globals);
        if (wl->display_roundtrip(d) >= 0) s.wayland_globals = std::move(globals);
        wl->proxy_destroy(registry);
    }
    wl->display_disconnect(d);
    return s;
}

}  // namespace sdlhost
