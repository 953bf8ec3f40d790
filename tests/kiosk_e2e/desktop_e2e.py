#!/usr/bin/env python3
"""End-to-end tests of the kiosk against the desktop's window manager: other
windows that try to take the focus or to get above the kiosk, the desktop key
bindings that the kiosk switches off while it runs and gives back when it
closes, and the window manager's own bindings on the kiosk window. The window
manager is the one that tests/support/with-x starts (WITH_X_WM: openbox, or
mutter in a desktop session whose settings the kiosk shares).

  desktop_e2e.py --program build/.../kiosk-linux CASE [CASE...]"""

import re
import subprocess
import sys
import time

import focus_trials
import kiosk_e2e
import xdesk
from kiosk_run import desktop_session
from xwatch import XWatch

# Tries of each kind per run; benchmarks/desktop/focus_steals.sh makes many
# more for the figures.
TRIES_PER_KIND = 5

# Key bindings of the desktop as the lockdown switches them off: each row's
# schema, key and the value the kiosk writes, as gsettings prints it.
SCHEMA_WM = "org.gnome.desktop.wm.keybindings"
SCHEMA_SHELL = "org.gnome.shell.keybindings"
SCHEMA_MEDIA = "org.gnome.settings-daemon.plugins.media-keys"
LOCKDOWN_ROWS = (
    [(SCHEMA_WM, key, "@as []") for key in (
        "close", "panel-run-dialog", "switch-applications",
        "switch-applications-backward", "cycle-windows",
        "cycle-windows-backward", "minimize", "switch-group",
        "switch-group-backward", "toggle-maximized", "unmaximize")] +
    [(SCHEMA_SHELL, key, "@as []") for key in (
        "show-screenshot-ui", "screenshot", "screenshot-window",
        "show-screen-recording-ui", "toggle-application-view")] +
    [(SCHEMA_SHELL, "switch-to-application-%d" % n, "@as []")
     for n in range(1, 10)] +
    [("org.gnome.mutter", "overlay-key", "''")] +
    [(SCHEMA_MEDIA, key, "@as []") for key in (
        "screensaver", "screensaver-static", "home-static", "www-static",
        "suspend-static", "hibernate-static")])

# Values of the user's own, so that a restore to the defaults would show.
CUSTOM = [
    (SCHEMA_WM, "close", "['<Super>q']"),
    (SCHEMA_WM, "toggle-maximized", "['<Super>m']"),
    ("org.gnome.mutter", "overlay-key", "'Super_R'"),
]

# Keys that mutter grabs for the rows, on the root window or on the frame of
# the focused window, with the custom values above.
ROOT_GRABS = ["alt+Tab", "super+Tab", "alt+F2", "alt+Escape", "Super_R"]
FRAME_GRABS = ["super+q", "super+h", "super+m", "alt+F5", "super+Down"]

# The window manager's bindings outside the lockdown rows that act on the
# focused window or the workspaces: each with the keys that finish it
# (a keyboard move or resize ends with Return).
WM_BINDINGS = [
    ["alt+space"],
    ["alt+F7", "Left", "Left", "Up", "Return"],
    ["alt+F8", "Left", "Left", "Up", "Return"],
    ["alt+F10"],
    ["super+Up"],
    ["super+Down"],
    ["alt+F5"],
    ["ctrl+alt+Down"],
    ["super+Page_Down"],
    ["super+Page_Up"],
    ["ctrl+alt+Right"],
    ["super+End"],
    ["super+shift+Page_Down"],
    ["ctrl+shift+alt+Down"],
    ["super+shift+End"],
    ["super+Left"],
    ["super+Right"],
    ["super+shift+Up"],
    ["alt+F6"],
    ["ctrl+alt+Tab"],
]

# How long the kiosk may take to come back after a binding acted.
SETTLE_SECONDS = 5


def kiosk_shape(window, watch):
    """What a user sees of the kiosk window: its frame's place and size, its
    map state, its workspace against the current one, its full-screen and
    hidden states, the focus and whether it is on top."""
    frame = watch.top_level(window)
    info = xdesk.attributes(frame)
    geometry = "%sx%s+%s+%s" % (info.get("Width"), info.get("Height"),
                                info.get("Absolute upper-left X"),
                                info.get("Absolute upper-left Y"))
    state = xdesk.wm_state(window)
    return {
        "frame": geometry,
        "viewable": xdesk.is_viewable(window),
        "shown on this workspace": on_current_workspace(window),
        "full screen": "_NET_WM_STATE_FULLSCREEN" in state,
        "hidden": "_NET_WM_STATE_HIDDEN" in state,
        "focus": watch.kiosk_has_focus(window),
        "on top": watch.on_top(window),
    }


def _cardinal(window, name):
    args = ["xprop", "-root"] if window is None else ["xprop", "-id",
                                                      str(window)]
    out = subprocess.run(args + [name], capture_output=True, text=True,
                         check=False).stdout
    match = re.search(r"= (\d+)", out)
    return int(match.group(1)) if match else None


def on_current_workspace(window):
    mine = _cardinal(window, "_NET_WM_DESKTOP")
    current = _cardinal(None, "_NET_CURRENT_DESKTOP")
    return mine is None or current is None or mine in (current, 0xFFFFFFFF)


def start_kiosk(run):
    run.start()
    window = run.main_window()
    run.wait_ready()
    xdesk.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in
                   xdesk.wm_state(window), 20)
    return window


def case_focus(run, c):
    """Steals of the focus of each kind; after each, the kiosk has the
    focus and is on top again."""
    window = start_kiosk(run)
    trials = focus_trials.Trials(run, window)
    try:
        for kind in focus_trials.KINDS:
            outcomes = [trials.run_kind(kind) for _ in range(TRIES_PER_KIND)]
            for number, outcome in enumerate(outcomes, 1):
                c.check("%s %d: the kiosk has the focus and is on top "
                        "again" % (kind, number),
                        outcome.back and outcome.on_top, repr(outcome))
            print("  note: %s: longest time away %.3f s" %
                  (kind, max(o.away for o in outcomes)))
            if kind == "refused_popup":
                c.check("the popup button was clicked every time",
                        all(getattr(o, "clicked", False) for o in outcomes),
                        repr(outcomes))
    finally:
        trials.close()
    c.equal("no popup and no other kiosk window opened",
            run.kiosk_windows(), [window])
    c.check("the page answers on",
            kiosk_e2e.ok(run.query("kiosk.isKioskEnabled"), "true"))


def gsettings_rows(run):
    return {(schema, key): run.gsettings("get", schema, key)
            for schema, key, _ in LOCKDOWN_ROWS}


def grabs(watch, window=None):
    """The key grabs of the window manager: on the root window, and on the
    frame of |window| when given."""
    held = {combo: watch.key_grabbed(combo) for combo in ROOT_GRABS}
    if window is not None:
        frame = watch.top_level(window)
        held.update({"frame " + combo: watch.key_grabbed(combo, frame)
                     for combo in FRAME_GRABS})
    return held


def case_lockdown(run, c):
    """Every row goes blank while the kiosk runs, and the window manager lets
    go of its keys; after the close every row holds the user's value again
    and its keys act again."""
    if not c.check("the desktop session shares its settings with the kiosk",
                   desktop_session()):
        return
    for schema, key, value in CUSTOM:
        run.gsettings("set", schema, key, value)
    before = gsettings_rows(run)
    watch = XWatch()
    try:
        held_before = xdesk.wait_for(
            lambda: all(grabs(watch).values()) and grabs(watch), 10)
        c.check("before the kiosk, the window manager holds its keys",
                held_before, repr(grabs(watch)))

        window = start_kiosk(run)
        now = gsettings_rows(run)
        for schema, key, blank in LOCKDOWN_ROWS:
            c.equal("%s %s is blank while the kiosk runs" % (schema, key),
                    now[(schema, key)], blank)
        released = xdesk.wait_for(
            lambda: not any(grabs(watch, window).values()), 10)
        c.check("the window manager lets go of every key of the rows",
                released, repr(grabs(watch, window)))

        shape = kiosk_shape(window, watch)
        for combo in ("super+h", "super+q", "super+m", "alt+F5", "alt+F4"):
            xdesk.key(combo)
        time.sleep(1.5)
        xdesk.wait_for(lambda: kiosk_shape(window, watch) == shape,
                       SETTLE_SECONDS)
        c.check("the keys of the rows no longer act on the kiosk",
                run.running() and kiosk_shape(window, watch) == shape,
                "(%r, was %r)" % (kiosk_shape(window, watch), shape))

        code = run.close(timeout=60)
        c.equal("the kiosk closes normally", code, 0)
        c.equal("every row holds the user's value again", gsettings_rows(run),
                before)
        c.check("the window manager holds its keys again",
                xdesk.wait_for(lambda: all(grabs(watch).values()), 10),
                repr(grabs(watch)))

        other = subprocess.Popen(["xmessage", "-geometry", "+50+50",
                                  "after the kiosk"],
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            found = xdesk.wait_for(lambda: xdesk.client_windows(), 20)
            if found:
                xdesk.activate_window(found[0])
                xdesk.wait_for(lambda: watch.kiosk_has_focus(found[0]), 10)
            xdesk.key("super+q")
            c.check("the user's own close key closes a window again",
                    xdesk.wait_for(lambda: other.poll() is not None, 10))
        finally:
            other.kill()
            other.wait()
    finally:
        watch.close()


def case_wm_bindings(run, c):
    """None of the window manager's bindings on the focused window or on the
    workspaces, nor a minimise request, closes, moves, shrinks or hides the
    kiosk window."""
    window = start_kiosk(run)
    watch = XWatch()
    try:
        xdesk.activate_window(window)
        xdesk.wait_for(lambda: watch.kiosk_has_focus(window), 10)
        time.sleep(1)
        shape = kiosk_shape(window, watch)
        c.check("the kiosk covers the screen, shown and focused",
                shape["frame"] and shape["frame"].endswith("+0+0") and
                shape["viewable"] and shape["full screen"] and
                shape["focus"] and shape["on top"], repr(shape))
        for combo in WM_BINDINGS:
            xdesk.key(*combo, delay_ms=120)
            time.sleep(0.5)
            xdesk.wait_for(lambda: kiosk_shape(window, watch) == shape,
                           SETTLE_SECONDS, interval=0.25)
            after = kiosk_shape(window, watch)
            c.check("%s leaves the kiosk window as it was" % " ".join(combo),
                    run.running() and after == shape,
                    "(%r, was %r)" % (after, shape))
            # Ends a window menu or a keyboard move that stayed open.
            xdesk.key("Escape")
        # A task bar's minimise request.
        xdesk.minimize_window(window)
        time.sleep(0.5)
        xdesk.wait_for(lambda: kiosk_shape(window, watch) == shape,
                       SETTLE_SECONDS, interval=0.25)
        c.check("a minimise request leaves the kiosk window as it was",
                kiosk_shape(window, watch) == shape,
                "(%r, was %r)" % (kiosk_shape(window, watch), shape))
    finally:
        watch.close()
    c.check("the page answers on",
            kiosk_e2e.ok(run.query("kiosk.isKioskEnabled"), "true"))


CASES = {
    "focus": (case_focus, {}),
    "lockdown": (case_lockdown, {}),
    "wm_bindings": (case_wm_bindings, {}),
}


if __name__ == "__main__":
    sys.exit(kiosk_e2e.main(CASES, __doc__))
