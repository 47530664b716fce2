// Which way to the screen a session gets. Through Xwayland where the
// compositor honours an X client's keyboard grab (GNOME's mutter when asked,
// KDE's KWin), natively where it does not but lets a Wayland client hold the
// keys (sway and the other wlroots compositors), or has no Xwayland at all
// (cage, a session without DISPLAY). Decided by what the compositor offers,
// not by what the session's variables claim.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sdlhost {

enum class Video { Auto, X11, Wayland };

struct Session {
    bool driver_named = false;  // SDL_VIDEODRIVER set: the user's word
    bool x11 = false;           // DISPLAY set
    // The compositor's globals; none when no Wayland compositor answered.
    std::optional<std::vector<std::string>> wayland_globals;
};

struct VideoChoice {
    std::string driver;  // SDL's name, or empty: SDL's own choice
    std::string why;
};

VideoChoice choose_video(Video asked, const Session& session);

// Whether the compositor is GNOME's mutter, whose Super+Escape ends an X
// client's grab without a word to it.
bool is_mutter(const Session& session);

// The session as it is: its variables, and the globals of the compositor
// WAYLAND_DISPLAY names (asked only when that is set).
Session this_session();

}  // namespace sdlhost
