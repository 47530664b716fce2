/* Keys into a Wayland compositor the way a keyboard of its own seat sends
 * them, so that its shortcuts see them: the virtual keyboard protocol
 * (wlroots: sway) or KWin's fake input (run KWin with
 * KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), whichever the compositor offers.
 * Usage: tizzy_keys -   (a combo a line on stdin, "ok" on stdout after each)
 * A combo is X keysym names joined by "+": Super+Shift+q, space, Super.
 * Super, Alt, Ctrl and Shift are the left ones; keys are found in a us
 * keymap, and a key that needs Shift gets it. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

// Turns each line read from stdin into key presses and releases sent to the compositor over one of
// two protocols. main first waits for global to record what the compositor offers, then builds the
// keymap and its state, because looking up names and tracking modifiers depend on them. For each
// line, combo resolves the names through code_of before send_key sends anything. These variables
// are shared by all of that, and send_key picks the protocol by whether vkbd is set.
static struct wl_display *display;
static struct wl_seat *seat;
static struct zwp_virtual_keyboard_manager_v1 *manager;
static struct zwp_virtual_keyboard_v1 *vkbd;
static struct org_kde_kwin_fake_input *fake;
static struct xkb_keymap *keymap;
static struct xkb_state *state;
static xkb_mod_mask_t sent_mods;

static void global(void *data, struct wl_registry *r, uint32_t name, const char *iface, uint32_t version) {
    (void)data;
    if (strcmp(iface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(r, name, &wl_seat_interface, 1);
    else if (strcmp(iface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4);
}
static void global_remove(void *data, struct wl_registry *r, uint32_t name) {
    (void)data, (void)r, (void)name;
}
static const struct wl_registry_listener listener = {global, global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// sym goes in; code and shifted come out. A code of 0 means not found.
struct find {
    xkb_keysym_t sym;
    xkb_keycode_t code;
    int shifted;
};
// Called for each key of the map. The first match wins, since a code already set makes later calls
// skip the loop. Level 0 is the plain symbol and level 1 the one with Shift, so in the us map q
// gives shifted 0 and Q the same key with shifted 1.
static void find_key(struct xkb_keymap *map, xkb_keycode_t code, void *data) {
    struct find *f = data;
    for (int level = 0; level < 2 && !f->code; level++) {
        const xkb_keysym_t *syms;
        int n = xkb_keymap_key_get_syms_by_level(map, code, 0, (xkb_level_index_t)level, &syms);
        for (int i = 0; i < n; i++)
            if (syms[i] == f->sym) {
                f->code = code;
                f->shifted = level == 1;
                return;
            }
    }
}

static xkb_keycode_t code_of(const char *name, int *shifted) {
    const char *alias = !strcmp(name, "Super") ? "Super_L"
                        : !strcmp(name, "Alt")  ? "Alt_L"
                        : !strcmp(name, "Ctrl") ? "Control_L"
                        : !strcmp(name, "Shift") ? "Shift_L"
                                                 : name;
    struct find f = {xkb_keysym_from_name(alias, XKB_KEYSYM_NO_FLAGS), 0, 0};
    // The exact spelling is tried first so that q and Q stay different; only a name unknown as
    // written, such as escape, falls back to ignoring case.
    if (f.sym == XKB_KEY_NoSymbol) f.sym = xkb_keysym_from_name(alias, XKB_KEYSYM_CASE_INSENSITIVE);
    if (f.sym == XKB_KEY_NoSymbol) return 0;
    xkb_keymap_key_for_each(keymap, find_key, &f);
    *shifted = f.shifted;
    return f.code;
}

static void send_key(xkb_keycode_t code, int down) {
    // XKB keycodes are the evdev codes plus 8, and the evdev code is what goes out: q is 24 here
    // and is sent as 16.
    uint32_t key = code - 8, how = down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    if (vkbd) {
        zwp_virtual_keyboard_v1_key(vkbd, now_ms(), key, how);
        // A virtual keyboard tells its own modifier state.
        xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        xkb_mod_mask_t dep = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
        xkb_mod_mask_t lat = xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED);
        xkb_mod_mask_t lock = xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED);
        // Modifiers go out only when the mask has changed: in Super+q, pressing and releasing
        // Super each send them, q sends none.
        if ((dep | lat | lock) != sent_mods)
            zwp_virtual_keyboard_v1_modifiers(
                vkbd, dep, lat, lock, xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
        sent_mods = dep | lat | lock;
    } else {
        org_kde_kwin_fake_input_keyboard_key(fake, key, how);
    }
    // The round trip returns once the compositor has handled the request, and the pause spaces the
    // events: Super+q makes four of them, so at least 120 ms.
    wl_display_roundtrip(display);
    usleep(30 * 1000);
}

static int combo(char *spec) {
    // The loop below takes at most eight names, which leaves room for the Shift that may be added.
    xkb_keycode_t codes[10];
    int n = 0, need_shift = 0, has_shift = 0, shifted = 0;
    for (char *tok = strtok(spec, "+"); tok && n < 8; tok = strtok(NULL, "+")) {
        if (!(codes[n] = code_of(tok, &shifted))) {
            fprintf(stderr, "tizzy_keys: no key %s\n", tok);
            // Nothing has been pressed yet, so an unknown name leaves no key held down.
            return 1;
        }
        has_shift |= !strcmp(tok, "Shift");
        need_shift |= shifted;
        n++;
    }
    if (need_shift && !has_shift) {  // Shift goes down before the key that needs it
        // Super+Q gives Super and the q key with need_shift set; the q key moves up one slot and
        // Shift takes its place, making Super, Shift, q.
        codes[n] = codes[n - 1];
        codes[n - 1] = code_of("Shift", &shifted);
        n++;
    }
    for (int i = 0; i < n; i++) send_key(codes[i], 1);
    // Released in reverse, so modifiers are still held when the main key goes up.
    for (int i = n - 1; i >= 0; i--) send_key(codes[i], 0);
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 2 || strcmp(argv[1], "-") != 0) {
        fprintf(stderr, "usage: tizzy_keys -   (combos on stdin)\n");
        return 2;
    }
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "tizzy_keys: no Wayland display\n");
        return 2;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    struct xkb_context *ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        fprintf(stderr, "tizzy_keys: no us keymap\n");
        return 2;
    }
    state = xkb_state_new(keymap);
    if (seat && manager) {
        char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        size_t size = strlen(text) + 1;
        int fd = memfd_create("tizzy-keys-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
            perror("tizzy_keys: keymap");
            return 2;
        }
        vkbd = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
        zwp_virtual_keyboard_v1_keymap(vkbd, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
        // libwayland duplicates the descriptor when it queues the request, so this copy can be
        // closed at once.
        close(fd);
        free(text);
    } else if (fake) {
        org_kde_kwin_fake_input_authenticate(fake, "tizzy_keys", "the toy's desktop tests");
    } else {
        fprintf(stderr, "tizzy_keys: the compositor offers no virtual keyboard and no fake input\n");
        return 2;
    }
    wl_display_roundtrip(display);
    usleep(200 * 1000);  // the compositor sets the new keyboard up
    int status = 0;
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        if (*line) status |= combo(line);
        // Blank and failed lines get an ok too, so a program waiting for one after each line keeps
        // in step; a failure shows in the exit status.
        printf("ok\n");
        fflush(stdout);
    }
    if (vkbd) zwp_virtual_keyboard_v1_destroy(vkbd);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
