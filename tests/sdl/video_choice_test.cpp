/*
 * Checks the choice of SDL video driver against sessions described by hand, so no display is
 * needed to run it. A session here is two flags, whether SDL_VIDEODRIVER is set and whether an X
 * display is there, and the list of globals the Wayland compositor announces, or nullopt where
 * there is no Wayland. The lists below feed both tests: one follows them through to a driver name,
 * the other asks whether they are Mutter's.
 */
#include "hosts/sdl/video_choice.h"

#include <gtest/gtest.h>

namespace {

using sdlhost::Session;
using sdlhost::Video;

// What each compositor offers, in part: enough to tell them apart, with
// the KDE protocols that wlroots offers too.
const std::vector<std::string> kMutter = {"wl_compositor",
                                          "wl_shm",
                                          "xdg_wm_base",
                                          "gtk_shell1",
                                          "zwp_keyboard_shortcuts_inhibit_manager_v1",
                                          "zwp_xwayland_keyboard_grab_manager_v1"};
// Two of these org_kde names stand in the sway and cage lists too, so a match on that prefix alone
// would send sway to x11. The plasma shell and the output device are in this list only.
const std::vector<std::string> kKwin = {"kde_output_device_v2",
                                        "org_kde_kwin_idle",
                                        "org_kde_kwin_server_decoration_manager",
                                        "org_kde_plasma_shell",
                                        "wl_compositor",
                                        "wl_shm",
                                        "xdg_wm_base",
                                        "zwlr_layer_shell_v1",
                                        "zwp_keyboard_shortcuts_inhibit_manager_v1"};
// Shares no KDE name with the newer list, yet must lead to the same driver.
const std::vector<std::string> kOldKwin = {"org_kde_kwin_outputdevice", "wl_compositor", "wl_shm"};
const std::vector<std::string> kSway = {"org_kde_kwin_idle",
                                        "org_kde_kwin_server_decoration_manager",
                                        "wl_compositor",
                                        "wl_shm",
                                        "xdg_wm_base",
                                        "zwlr_layer_shell_v1",
                                        "zwp_keyboard_shortcuts_inhibit_manager_v1",
                                        "zwp_virtual_keyboard_manager_v1"};
// Has no shortcuts inhibitor, unlike sway, and still expects wayland.
const std::vector<std::string> kCage = {"org_kde_kwin_idle",
                                        "org_kde_kwin_server_decoration_manager",
                                        "wl_compositor",
                                        "wl_shm",
                                        "xdg_wm_base",
                                        "zwlr_screencopy_manager_v1",
                                        "zxdg_decoration_manager_v1"};

// An empty driver leaves the choice to SDL. SDL_VIDEODRIVER brings that about only under Auto; a
// forced choice wins over it.
TEST(VideoChoice, EachDesktopGetsTheWayThatHoldsItsKeys) {
    struct Case {
        const char* what;
        Video asked;
        Session session;
        const char* driver;
    } cases[] = {
        {"GNOME with Xwayland", Video::Auto, {false, true, kMutter}, "x11"},
        {"GNOME without Xwayland", Video::Auto, {false, false, kMutter}, "wayland"},
        {"KDE with Xwayland", Video::Auto, {false, true, kKwin}, "x11"},
        {"an older KDE with Xwayland", Video::Auto, {false, true, kOldKwin}, "x11"},
        {"sway with Xwayland", Video::Auto, {false, true, kSway}, "wayland"},
        {"cage with Xwayland", Video::Auto, {false, true, kCage}, "wayland"},
        {"an X11 desktop", Video::Auto, {false, true, std::nullopt}, "x11"},
        {"nothing at all: SDL's own", Video::Auto, {false, false, std::nullopt}, ""},
        {"SDL_VIDEODRIVER on sway", Video::Auto, {true, true, kSway}, ""},
        {"forced X11 on sway", Video::X11, {false, true, kSway}, "x11"},
        {"forced X11 over SDL_VIDEODRIVER", Video::X11, {true, true, kSway}, "x11"},
        {"forced Wayland on GNOME", Video::Wayland, {false, true, kMutter}, "wayland"},
        {"forced Wayland on an X11 desktop", Video::Wayland, {false, true, std::nullopt}, "wayland"},
    };
    for (const auto& c : cases) {
        auto choice = sdlhost::choose_video(c.asked, c.session);
        EXPECT_EQ(choice.driver, c.driver) << c.what;
        // A reason is due even when the driver is left empty.
        EXPECT_FALSE(choice.why.empty()) << c.what;
    }
}

TEST(VideoChoice, OnlyMutterEndsAGrabUnseen) {
    EXPECT_TRUE(sdlhost::is_mutter({false, true, kMutter}));
    for (const auto& g : {kKwin, kSway, kCage}) EXPECT_FALSE(sdlhost::is_mutter({false, true, g}));
    // Without Wayland there is no list to look through, and the answer must be no.
    EXPECT_FALSE(sdlhost::is_mutter({false, true, std::nullopt}));
}

}  // namespace
