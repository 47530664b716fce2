/* For the toy's headless desktop test only, never a real session: on the
 * shell's own bus connection, org.tizzymop.TestProbe at
 * /org/tizzymop/TestProbe tells what the shell shows, closes it again and
 * takes screenshots. It runs nothing it is sent. */
const { Gio, GLib, Meta, Shell } = imports.gi;
const Main = imports.ui.main;

const IFACE = `<node><interface name="org.tizzymop.TestProbe">
<method name="State"><arg type="s" direction="out"/></method>
<method name="Events"><arg type="s" direction="out"/></method>
<method name="Reset"><arg type="i" direction="in"/><arg type="s" direction="out"/></method>
<method name="Screenshot"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
</interface></node>`;

let events = [];
function note(ev, extra) {
    events.push(Object.assign({ ev }, extra || {}));
    if (events.length > 200) events.shift();
}

function win(w) {
    if (!w) return null;
    const r = w.get_frame_rect();
    return {
        title: w.get_title(), pid: w.get_pid(), fullscreen: w.is_fullscreen(), minimized: w.minimized,
        rect: [r.x, r.y, r.width, r.height],
    };
}

function windowMenuOpen() {
    try { return !!Main.wm._windowMenuManager._manager.activeMenu; } catch (e) { return false; }
}

function state() {
    return {
        overview: Main.overview.visible,
        modalCount: Main.modalCount,
        focus: win(global.display.focus_window),
        windows: global.get_window_actors().map(a => win(a.meta_window)),
        workspace: global.workspace_manager.get_active_workspace_index(),
        windowMenu: windowMenuOpen(),
        screenshotUI: Main.screenshotUI ? Main.screenshotUI.visible : false,
    };
}

class Probe {
    State() { return JSON.stringify(state()); }
    Events() { const e = events; events = []; return JSON.stringify(e); }
    // Everything the shell opened closed again, the toy (pid) focused and
    // full screen on the first workspace; 0 for no window.
    Reset(pid) {
        try { if (Main.screenshotUI && Main.screenshotUI.visible) Main.screenshotUI.close(true); } catch (e) {}
        try { Main.wm._windowMenuManager._manager.activeMenu?.close(); } catch (e) {}
        for (const d of Main.layoutManager.modalDialogGroup.get_children()) {
            try { d.close(); } catch (e) {}
        }
        if (Main.overview.visible) Main.overview.hide();
        const time = global.get_current_time();
        const first = global.workspace_manager.get_workspace_by_index(0);
        if (first && global.workspace_manager.get_active_workspace_index() !== 0) first.activate(time);
        for (const a of global.get_window_actors()) {
            const w = a.meta_window;
            if (w.get_pid() !== pid) continue;
            if (w.minimized) w.unminimize();
            if (!w.is_fullscreen()) w.make_fullscreen();
            if (global.display.focus_window !== w) Main.activateWindow(w, time);
        }
        return JSON.stringify(state());
    }
    ScreenshotAsync([path], invocation) {
        try {
            const stream = Gio.File.new_for_path(path).replace(null, false, Gio.FileCreateFlags.NONE, null);
            new Shell.Screenshot().screenshot(false, stream, (o, res) => {
                let ok = false;
                try { o.screenshot_finish(res); ok = true; } catch (e) {}
                stream.close(null);
                invocation.return_value(new GLib.Variant('(b)', [ok]));
            });
        } catch (e) {
            invocation.return_value(new GLib.Variant('(b)', [false]));
        }
    }
}

class Extension {
    enable() {
        this._impl = Gio.DBusExportedObject.wrapJSObject(IFACE, new Probe());
        this._impl.export(Gio.DBus.session, '/org/tizzymop/TestProbe');
        const orig = this._pushModal = Main.pushModal;
        Main.pushModal = function (actor) {
            note('modal', { what: actor ? actor.constructor.name : null });
            return orig.apply(this, arguments);
        };
        this._ids = [
            [global.display, global.display.connect('notify::focus-window',
                () => note('focus', { w: win(global.display.focus_window) }))],
            [Main.overview, Main.overview.connect('showing', () => note('overview'))],
            [global.workspace_manager, global.workspace_manager.connect('active-workspace-changed',
                () => note('workspace'))],
        ];
    }
    disable() {
        for (const [o, id] of this._ids) o.disconnect(id);
        Main.pushModal = this._pushModal;
        this._impl.unexport();
    }
}

function init() { return new Extension(); }
