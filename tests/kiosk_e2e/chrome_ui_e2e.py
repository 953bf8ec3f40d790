#!/usr/bin/env python3
"""End-to-end tests that no browser interface of Chromium's own shows over
or beside the kiosk, whatever the page asks for: no device chooser, no
permission bubble, no file dialog, no second browser window, and the kiosk
window stays full screen through the page's own full-screen requests.

  chrome_ui_e2e.py --program build/.../kiosk-linux CASE [CASE...]

Every action that needs a user gesture is started by a real click (xdotool)
on a cover that the test lays over the whole page in one flat colour. After
each action the test checks what a user would see: the same top-level
windows as before, the window still full screen over the whole screen, and
a screenshot in which the screen shows that one colour and nothing else.
The run ends with "N passed, N failed"."""

import os
import re
import subprocess
import sys

import kiosk_e2e
import xdesk
from kiosk_run import KioskError

COVER_RGB = (0, 170, 119)
# Arms the cover: a click on it runs `action` (an expression, evaluated in
# the click's user gesture) and keeps its outcome in window.__outcome:
# "ok <value>" or "error <name>". The cover is a link without a target, which
# Chromium treats as plain text.
ARM = r"""window.__outcome = null;
  cover.onclick = (event) => {
    event.preventDefault();
    Promise.resolve().then(() => (%s)).then(
        (value) => { window.__outcome = 'ok ' + String(value); },
        (error) => { window.__outcome = 'error ' + error.name; });
  };"""


def arm(action):
    return xdesk.cover_script(COVER_RGB, "a", ARM % action)


def top_level_windows():
    """The mapped children of the root window: managed windows (with
    their frames), menus, bubbles and dialogs alike."""
    out = subprocess.run(["xwininfo", "-root", "-children"],
                         capture_output=True, text=True, check=False).stdout
    found = set()
    for match in re.finditer(r"^\s+(0x[0-9a-fA-F]+)", out, re.M):
        window = int(match.group(1), 16)
        if xdesk.is_viewable(window):
            found.add(window)
    return found


def screen_colours(run, name):
    """The distinct colours of a screenshot of the whole screen."""
    return xdesk.screen_colours(os.path.join(run.root, name + ".png"))


def screen_size():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True,
                         check=False).stdout
    width = re.search(r"Width: (\d+)", out)
    height = re.search(r"Height: (\d+)", out)
    return (int(width.group(1)), int(height.group(1))) if width and height \
        else None


def window_size(window):
    return (xdesk.client_area(window) or ())[2:] or None


class Desk:
    """The kiosk as the user sees it, for one case."""

    def __init__(self, run, c):
        self.run = run
        self.c = c
        run.start()
        self.window = run.main_window()
        run.wait_ready()
        if not xdesk.wait_for(self.full_screen, 30):
            raise KioskError("the kiosk window did not become full screen")
        self.baseline = None

    def full_screen(self):
        return ("_NET_WM_STATE_FULLSCREEN" in xdesk.wm_state(self.window) and
                window_size(self.window) == screen_size())

    def click(self, action):
        """Arms the cover with `action`, clicks it; returns its outcome,
        or None when the action never settles."""
        self.run.value(arm(action))
        xdesk.wait_for(lambda: screen_colours(self.run, "armed") ==
                       {COVER_RGB}, 20, interval=0.5)
        if self.baseline is None:
            self.baseline = top_level_windows()
        xdesk.activate_window(self.window)
        width, height = screen_size()
        xdesk.click(width // 2, height // 2)
        return xdesk.wait_for(lambda: self.run.value("window.__outcome"), 20,
                              interval=0.3)

    def middle_click(self):
        """A middle click on the cover made a link to the page itself."""
        self.run.value(arm("0"))
        if self.baseline is None:
            self.baseline = top_level_windows()
        self.run.value("document.getElementById('e2e-cover').href ="
                   " location.href.split('#')[0] + '#second'")
        width, height = screen_size()
        xdesk.click(width // 2, height // 2, button=2)
        # Off the link again: Chromium shows the target of the link under
        # the pointer until the pointer moves.
        self.run.value("document.getElementById('e2e-cover')"
                   ".removeAttribute('href')")
        xdesk.move_pointer(width // 2 + 5, height // 2 + 5)

    def check_nothing_else(self, what):
        """No new window, still full screen, the screen shows the page
        alone."""
        c = self.c
        shot = re.sub(r"\W+", "_", what)
        c.check("%s: no window or bubble appears" % what,
                xdesk.wait_for(lambda: top_level_windows() <= self.baseline,
                               15, interval=0.5),
                "(new windows %s)" % sorted(
                    hex(w) for w in top_level_windows() - self.baseline))
        c.check("%s: the kiosk window is full screen" % what,
                xdesk.wait_for(self.full_screen, 15),
                "(state %r, size %r)" % (xdesk.wm_state(self.window),
                                         window_size(self.window)))
        c.check("%s: the screen shows the page alone" % what,
                xdesk.wait_for(lambda: screen_colours(self.run, shot) ==
                               {COVER_RGB}, 15, interval=0.5),
                "(colours %r, see %s.png)" % (
                    sorted(screen_colours(self.run, shot))[:8], shot))


# The cases.

DEVICE_REQUESTS = [
    # (device kind, request, outcomes that a request without chooser gives)
    ("serial", "navigator.serial.requestPort()", {"error NotFoundError"}),
    ("USB", "navigator.usb.requestDevice({filters: []})",
     {"error NotFoundError"}),
    ("HID", "navigator.hid.requestDevice({filters: []})"
     ".then((devices) => devices.length)", {"ok 0"}),
    # Chromium on Linux offers no Web Bluetooth to pages: the request throws.
    ("Bluetooth", "navigator.bluetooth.requestDevice({acceptAllDevices: true})",
     {"error NotFoundError", "error TypeError"}),
]


def case_device_choosers(run, c):
    """A device request shows no chooser and fails."""
    desk = Desk(run, c)
    for kind, request, outcomes in DEVICE_REQUESTS:
        outcome = desk.click(request)
        c.check("a %s request fails without a chooser" % kind,
                outcome in outcomes, "(got %r)" % outcome)
        desk.check_nothing_else("%s request" % kind)


PERMISSION_REQUESTS = [
    ("notifications", "Notification.requestPermission()", "ok denied"),
    ("geolocation",
     "new Promise((resolve, reject) => navigator.geolocation"
     ".getCurrentPosition(() => resolve('position'),"
     " (error) => resolve('code ' + error.code)))", "ok code 1"),
    ("clipboard read", "navigator.clipboard.readText()",
     "error NotAllowedError"),
]


def case_permissions(run, c):
    """Permission requests show no bubble and are denied."""
    desk = Desk(run, c)
    for kind, request, expected in PERMISSION_REQUESTS:
        outcome = desk.click(request)
        c.equal("the %s request is denied" % kind, outcome, expected)
        desk.check_nothing_else("%s request" % kind)
    c.equal("the page may not show notifications",
            run.value("Notification.permission"), "denied")


def case_new_window(run, c):
    """A tab that Chromium opens by itself (a middle click on a link) is
    closed at once."""
    desk = Desk(run, c)
    desk.middle_click()
    c.check("the tab is closed and logged",
            xdesk.wait_for(lambda: "no browser of the program opened" in
                           run.log(), 30))
    desk.check_nothing_else("middle click on a link")
    c.equal("one kiosk window", run.kiosk_windows(), [desk.window])
    c.equal("the page runs on", run.value("1 + 1"), 2)


# How the page leaves element full screen; each is tried again while the
# page stays in full screen (a busy Chromium may take a key before it has
# finished entering full screen).
EXITS = [
    ("document.exitFullscreen",
     lambda run: run.value("document.exitFullscreen().then(() => 'out')")),
    ("Escape", lambda run: xdesk.key("Escape")),
]


def case_page_fullscreen(run, c):
    """The page enters and leaves element full screen; the window stays
    full screen."""
    desk = Desk(run, c)
    for name, leave in EXITS:
        outcome = desk.click(
            "document.getElementById('e2e-cover').requestFullscreen()"
            ".then(() => !!document.fullscreenElement)")
        c.equal("the page enters element full screen (%s)" % name, outcome,
                "ok true")

        def left():
            if run.value("document.fullscreenElement === null"):
                return True
            leave(run)
            return False

        c.check("the page leaves element full screen by %s" % name,
                xdesk.wait_for(left, 30, interval=1))
        desk.check_nothing_else("after %s" % name)


PICKERS = [
    ("<input type=file>",
     "new Promise((resolve) => { const input = document.createElement('input');"
     " input.type = 'file'; document.body.appendChild(input);"
     " input.addEventListener('cancel', () => resolve('cancel'));"
     " input.addEventListener('change', () => resolve('change'));"
     " input.click(); })", "ok cancel"),
    ("showOpenFilePicker", "showOpenFilePicker()", "error AbortError"),
    ("showSaveFilePicker", "showSaveFilePicker()", "error AbortError"),
    ("showDirectoryPicker", "showDirectoryPicker()", "error AbortError"),
]


def case_file_pickers(run, c):
    """In the lockdown build every file picker is cancelled, unseen."""
    desk = Desk(run, c)
    for name, request, expected in PICKERS:
        outcome = desk.click(request)
        c.equal("%s is cancelled" % name, outcome, expected)
        desk.check_nothing_else(name)


def case_blank_title(run, c):
    """A page that goes to about:blank is titled as CEF reports it."""
    desk = Desk(run, c)
    run.send(js="setTimeout(() => { location.href = 'about:blank'; }, 0)")
    title = run.wait_title(lambda t: not t.startswith("student"), 30)
    c.equal("the window's title is the page's", title, "about:blank")


def case_back_from_first_page(run, c):
    """Going back from the first page goes nowhere: the page Chromium
    showed before it never shows through."""
    desk = Desk(run, c)
    instance = run.value("instance")
    before = xdesk.title(desk.window)
    c.check("the first page has no history behind it",
            xdesk.wait_for(lambda: run.value("history.length") == 1, 20),
            "(history.length %r)" % run.value("history.length"))
    run.send(js="setTimeout(() => { history.back(); }, 0)")
    c.check("the page stays and answers",
            run.value("instance") == instance, "(instance %r)" % instance)
    c.equal("the title stays the page's", xdesk.title(desk.window), before)


CASES = {
    "device_choosers": case_device_choosers,
    "permissions": case_permissions,
    "new_window": case_new_window,
    "page_fullscreen": case_page_fullscreen,
    "file_pickers": case_file_pickers,
    "blank_title": case_blank_title,
    "back_from_first_page": case_back_from_first_page,
}


def main():
    return kiosk_e2e.main({name: (case, {}) for name, case in CASES.items()},
                          __doc__, tools=("convert",))


if __name__ == "__main__":
    sys.exit(main())
