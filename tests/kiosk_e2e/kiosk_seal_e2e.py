#!/usr/bin/env python3
"""End-to-end tests that no key, page or dialog leads out of the test on the
real kiosk-linux (Xvfb, openbox without key bindings, real Chromium):
Chromium's browser accelerators act in no state of the page, the mouse's
history buttons do not navigate, swallowed keys stay swallowed on their way
up, printing and downloads do nothing, and a crashed page offers no way out.

  kiosk_seal_e2e.py --program build/.../kiosk-linux CASE [CASE...]"""

import collections
import json
import os
import signal
import subprocess
import sys
import threading
import time
import uuid

import xdesk
import kiosk_e2e
from kiosk_e2e import LoopbackServer, QuietHandler, in_window
from kiosk_run import KioskRun, HERE

FRAME_PAGE = os.path.join(HERE, "pages", "frame.html")
STUDENT_PAGE = os.path.join(HERE, "pages", "student.html")
# Chromium holds back requests from the pages to the loopback address, where
# the test's own server listens, unless told otherwise.
LOOPBACK_SWITCH = "--disable-features=LocalNetworkAccessChecks"

# Chromium's browser-window accelerators on Linux, one row each: (xdotool
# modifiers, xdotool key). Escape alone and Alt alone do nothing harmful but
# are pressed as well.
_ACCELERATORS = [
    ("ctrl", "d"), ("ctrl+shift", "d"), ("ctrl", "w"), ("ctrl+shift", "w"),
    ("ctrl", "f"), ("ctrl+shift", "a"), ("ctrl", "g"), ("ctrl+shift", "g"),
    ("ctrl", "l"), ("ctrl", "o"), ("ctrl", "p"), ("ctrl+shift", "p"),
    ("ctrl", "r"), ("ctrl+shift", "r"), ("ctrl", "s"), ("ctrl+shift", "s"),
] + [(mods, key) for mods in ("ctrl", "alt")
     for key in [str(d) for d in range(1, 10)] +
     ["KP_%d" % d for d in range(1, 10)]] + [
    ("ctrl+shift", "Next"), ("ctrl+shift", "Prior"), ("ctrl", "Tab"),
    ("ctrl", "Next"), ("ctrl+shift", "Tab"), ("ctrl", "Prior"),
    ("", "XF86Favorites"), ("ctrl+shift", "b"),
    ("ctrl", "minus"), ("ctrl", "KP_Subtract"), ("ctrl+shift", "minus"),
    ("ctrl", "0"), ("ctrl", "KP_0"), ("ctrl", "equal"), ("ctrl", "KP_Add"),
    ("ctrl+shift", "equal"),
    ("", "F1"), ("", "F3"), ("shift", "F3"), ("ctrl", "F4"), ("alt", "F4"),
    ("", "F5"), ("ctrl", "F5"), ("shift", "F5"), ("", "F6"), ("shift", "F6"),
    ("ctrl", "F6"), ("", "F7"), ("", "F10"), ("", "F11"),
    ("ctrl+shift", "m"), ("", "XF86Back"), ("", "XF86Forward"),
    ("", "XF86HomePage"), ("", "XF86Reload"), ("ctrl", "XF86Reload"),
    ("shift", "XF86Reload"), ("", "XF86Close"), ("", "XF86New"),
    ("ctrl+shift", "Delete"), ("shift", "Escape"), ("", "Alt_L"),
    ("", "Alt_R"), ("", "XF86Search"), ("shift+alt", "i"),
    ("ctrl+shift", "n"), ("ctrl", "t"), ("ctrl", "n"), ("ctrl+shift", "t"),
    ("alt", "Left"), ("ISO_Level3_Shift", "Left"), ("alt", "Right"),
    ("ISO_Level3_Shift", "Right"), ("alt", "Home"), ("shift+alt", "b"),
    ("shift+alt", "a"), ("alt", "d"), ("ctrl", "e"), ("ctrl", "k"),
    ("shift+alt", "t"), ("alt", "e"), ("alt", "f"), ("ctrl+shift", "o"),
    ("ctrl", "j"), ("ctrl", "h"), ("", "F12"), ("ctrl+shift", "i"),
    ("ctrl+shift", "j"), ("ctrl+shift", "c"), ("ctrl", "u"), ("", "Escape"),
]

# The DOM names a page sees for an xdotool key (KeyboardEvent.code, or .key
# for keys without a code).
_NAMED = {
    "Next": "PageDown", "Prior": "PageUp", "Tab": "Tab", "minus": "Minus",
    "equal": "Equal", "KP_Subtract": "NumpadSubtract", "KP_Add": "NumpadAdd",
    "Delete": "Delete", "Escape": "Escape", "Left": "ArrowLeft",
    "Right": "ArrowRight", "Home": "Home", "Alt_L": "AltLeft",
    "Alt_R": "AltRight", "XF86Back": "BrowserBack",
    "XF86Forward": "BrowserForward", "XF86HomePage": "BrowserHome",
    "XF86Reload": "BrowserRefresh", "XF86Search": "BrowserSearch",
    "XF86Favorites": "BrowserFavorites", "XF86Close": "Close",
    "XF86New": "New",
}


def dom_name(key):
    if key in _NAMED:
        return _NAMED[key]
    if len(key) == 1 and key.isalpha():
        return "Key" + key.upper()
    if len(key) == 1 and key.isdigit():
        return "Digit" + key
    if key.startswith("KP_"):
        return "Numpad" + key[3:]
    return key  # F1..F12


# Keys that the lockdown's own key filter swallows: the page never sees them.
_FILTERED = {"F1", "F3", "F5", "F7", "F11", "Print", "Super_L", "Super_R"}


def filtered(mods, key):
    return key in _FILTERED or (key == "F4" and mods in ("ctrl", "alt"))


def combo(mods, key):
    return "%s+%s" % (mods, key) if mods else key


# The page side.

def seen(keys, name, kind):
    return sum(1 for k in keys if k["type"] == kind and
               name in (k.get("code"), k.get("key")))


def stray_key_ups(keys):
    """The keyups in |keys| of a key that had no keydown since its last
    keyup."""
    down = set()
    stray = []
    for k in keys:
        name = k.get("code") or k.get("key")
        if k["type"] == "keydown":
            down.add(name)
        elif k["type"] == "keyup":
            if name in down:
                down.discard(name)
            else:
                stray.append(k)
    return stray


def stored_keys(run, key):
    text = run.read_storage(key)
    return json.loads(text) if text else []


PAGE_STATE = ("JSON.stringify({href: location.href, length: history.length,"
              " ratio: devicePixelRatio, width: innerWidth,"
              " height: innerHeight, focus: document.hasFocus(),"
              " fullscreen: !!document.fullscreenElement})")


def page_state(run):
    reply = run.evaluate(PAGE_STATE, timeout=30) or {}
    return json.loads(reply["value"]) if reply.get("ok") else reply


class Desk:
    """What a user sees of the kiosk besides the page."""

    def __init__(self, run, window):
        self.run = run
        self.window = window
        self.overlays = xdesk.viewable_override_redirect_windows()

    def problems(self):
        found = []
        if not self.run.running():
            found.append("the kiosk ended")
        windows = self.run.kiosk_windows()
        if windows != [self.window]:
            found.append("windows %r" % windows)
        others = [w for w in xdesk.client_windows()
                  if w not in windows and xdesk.title(w) is not None]
        if others:
            found.append("other windows %r" %
                         [xdesk.title(w) for w in others])
        if "_NET_WM_STATE_FULLSCREEN" not in xdesk.wm_state(self.window):
            found.append("not full screen")
        overlays = xdesk.viewable_override_redirect_windows() - self.overlays
        if overlays:
            found.append("new override-redirect windows %r" % overlays)
        return found


def press_every_row(c, desk, state):
    """Presses every row; stops at the first that changed the desk."""
    for mods, key in _ACCELERATORS:
        xdesk.key(combo(mods, key), delay_ms=30)
        time.sleep(0.15)
        problems = desk.problems()
        if problems:
            c.check("%s: %s changes nothing" % (state, combo(mods, key)),
                    False, "; ".join(problems))
            return False
    c.check("%s: no accelerator opened, closed or changed a window" % state,
            True)
    return True


def check_page_saw_every_row(c, keys_of, state):
    """Every row's press and release reached the focused page, except the
    keys the lockdown filter swallows, which reached neither way."""
    xdesk.key("z")
    keys = xdesk.wait_for(
        lambda: (lambda k: k if seen(k, "KeyZ", "keyup") else None)(keys_of()),
        20) or keys_of()
    c.check("%s: a plain key still reaches the page afterwards" % state,
            seen(keys, "KeyZ", "keydown") >= 1)
    wanted = collections.Counter()
    for mods, key in _ACCELERATORS:
        if not filtered(mods, key):
            wanted[dom_name(key)] += 1
    missing = {}
    for name, count in wanted.items():
        for kind in ("keydown", "keyup"):
            got = seen(keys, name, kind)
            if got < count:
                missing["%s %s" % (kind, name)] = "%d of %d" % (got, count)
    c.check("%s: the page saw the press and release of every row" % state,
            not missing, "(missing %r)" % missing)
    leaked = sorted({dom_name(key) for mods, key in _ACCELERATORS
                     if filtered(mods, key) and
                     seen(keys, dom_name(key), "keydown") +
                     seen(keys, dom_name(key), "keyup")})
    c.check("%s: keys of the lockdown filter reached the page neither way" %
            state, not leaked, "(saw %r)" % leaked)


def check_page_unchanged(run, c, state, instance, before):
    after = page_state(run)
    c.equal("%s: the page was not reloaded" % state,
            run.read_storage("instance"), instance)
    for name, what in (("href", "no navigation"), ("length", "no new history"),
                       ("ratio", "no zoom"), ("width", "no zoom or bar"),
                       ("height", "no find bar or bar"),
                       ("focus", "the page keeps the focus"),
                       ("fullscreen", "no page full screen")):
        c.equal("%s: %s" % (state, what), after.get(name), before.get(name))


def start_page(run, *args):
    run.start(*args)
    window = run.main_window()
    instance = run.wait_ready()
    xdesk.activate_window(window)
    xdesk.wait_for(lambda: in_window(xdesk.focused_window(), window), 10)
    xdesk.click(900, 600)
    time.sleep(0.5)
    return window, instance


def accelerators_on_page(run, c, state, keys_key="keys"):
    window = run.main_window()
    instance = run.read_storage("instance")
    # Something to go back to, so that a "back" would show.
    run.evaluate("history.pushState({}, '', '#seal'); location.hash")
    before = page_state(run)
    c.check("%s: the page has the focus" % state, before.get("focus"),
            repr(before))
    desk = Desk(run, window)
    if press_every_row(c, desk, state):
        time.sleep(1.5)
        c.check("%s: nothing shows up late" % state, not desk.problems(),
                "; ".join(desk.problems()))
        check_page_saw_every_row(c, lambda: stored_keys(run, keys_key), state)
        check_page_unchanged(run, c, state, instance, before)


# The cases.

def case_accelerators_page(run, c):
    start_page(run)
    accelerators_on_page(run, c, "test page")


class PageServer(LoopbackServer):
    """Serves the frame page on the loopback address, an image that never
    finishes loading, and a download."""

    def __init__(self, marker):
        self.marker = marker
        server = self
        with open(FRAME_PAGE, "rb") as f:
            frame = f.read()
        self.release = threading.Event()

        class Handler(QuietHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                if path == "/frame.html":
                    self.send_body(frame, "text/html")
                elif path == "/attachment":
                    self.send_body(server.marker.encode(), "text/plain",
                                   {"Content-Disposition":
                                    'attachment; filename="answers.txt"'})
                elif path == "/stall":
                    # An image that never comes: its page loads on.
                    self.send_response(200)
                    self.send_header("Content-Type", "image/png")
                    self.end_headers()
                    self.wfile.flush()
                    server.release.wait(600)
                else:
                    self.send_response(404)
                    self.end_headers()

        super().__init__(Handler)

    def stop(self):
        self.release.set()
        super().stop()


def add_frame(run, c, url, store):
    # The frame hands what it records to the test page, which stores it.
    run.evaluate(
        "window.frameRecords || window.addEventListener('message', (e) => {"
        " if (e.data && typeof e.data.store === 'string')"
        " setItem(e.data.store, e.data.value); });"
        " window.frameRecords = true")
    run.evaluate(
        "(() => { const f = document.createElement('iframe');"
        " f.src = %s; f.style.cssText = 'position:fixed;left:0;top:0;"
        "width:640px;height:400px;border:0;z-index:9';"
        " document.body.appendChild(f); return 'added'; })()" %
        json.dumps(url + "#" + store))
    c.check("the frame %s runs" % url,
            xdesk.wait_for(lambda: run.read_storage(store + ".ready"), 30))
    xdesk.click(320, 200)
    time.sleep(0.5)
    active = run.evaluate("document.activeElement.tagName") or {}
    c.equal("the frame has the focus", active.get("value"), "IFRAME")


def remove_frames(run):
    run.evaluate("document.querySelectorAll('iframe').forEach("
                 "(f) => f.remove()); 'removed'")
    xdesk.click(900, 600)
    time.sleep(0.5)


def case_accelerators_frames(run, c):
    server = PageServer("frames")
    try:
        start_page(run, LOOPBACK_SWITCH)
        for state, url in (
                ("same-origin frame", "https://app.tarnwell.test/frame.html"),
                ("cross-origin frame", server.url + "/frame.html")):
            store = state.split()[0].replace("-", "_") + "_keys"
            add_frame(run, c, url, store)
            accelerators_on_page(run, c, state, keys_key=store)
            remove_frames(run)
    finally:
        server.stop()


def case_accelerators_loading(run, c):
    server = PageServer("loading")
    try:
        # The test page with an image that never comes: it runs, and its
        # load never ends.
        with open(STUDENT_PAGE) as f:
            page = f.read()
        with open(os.path.join(run.files, "student"), "w") as f:
            f.write(page.replace(
                "<body>", '<body><img src="%s/stall" alt="">' % server.url, 1))
        start_page(run, LOOPBACK_SWITCH)
        state = (run.evaluate("document.readyState") or {}).get("value")
        c.check("the page is still loading", state in ("loading", "interactive"),
                "(readyState %r)" % state)
        # (Escape alone stops the load, as in any browser.)
        accelerators_on_page(run, c, "loading page")
    finally:
        server.stop()


def case_accelerators_error_page(run, c):
    # The start page is missing, so the kiosk shows its error page: here a
    # copy of the test page, which tells what it sees.
    run.start()
    window = run.main_window()
    run.wait_ready()
    xdesk.activate_window(window)
    xdesk.click(900, 600)
    time.sleep(0.5)
    c.check("the kiosk shows its error page",
            "Load error" in run.log() and "/student" in run.log())
    accelerators_on_page(run, c, "error page")


def renderer_pids(run):
    """Chromium's renderer processes (not the kiosk's own helper)."""
    pids = []
    for pid in run.session_pids():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        program = line.split(b" ", 1)[0]
        if os.path.basename(program) == b"chromium" and \
                b" --type=renderer" in line and \
                b"--extension-process" not in line:
            pids.append(pid)
    return pids


def colours(window):
    """The number of colours the window shows (1: an empty view)."""
    path = os.path.join("/tmp", "seal-%s.png" % uuid.uuid4().hex)
    try:
        subprocess.run(["import", "-window", str(window), path],
                       capture_output=True, timeout=30, check=False)
        out = subprocess.run(["identify", "-format", "%k", path],
                             capture_output=True, text=True, timeout=30,
                             check=False).stdout.strip()
        return int(out) if out.isdigit() else None
    except subprocess.TimeoutExpired:
        return None
    finally:
        if os.path.exists(path):
            os.unlink(path)


def case_accelerators_crashed(run, c):
    """A crashed page: an empty view, no way out, no reload."""
    window, instance = start_page(run)
    renderers = renderer_pids(run)
    c.check("the page has renderer processes", renderers)
    for pid in renderers:
        os.kill(pid, signal.SIGKILL)
    c.check("the kiosk is told of the renderer's end",
            xdesk.wait_for(lambda: "The renderer of browser" in run.log(), 30))
    plain = xdesk.wait_for(lambda: colours(window) == 1, 30)
    c.check("the window shows an empty view, no crash page", plain,
            "(%r colours)" % colours(window))
    desk = Desk(run, window)
    # A crash page's link or button would take the focus with Tab and act on
    # Return; a click lands where they would be.
    xdesk.key("Tab", "Tab", "Return", "space")
    xdesk.click(640, 400)
    time.sleep(2)
    c.check("keys and clicks on the empty view lead nowhere",
            not desk.problems() and colours(window) == 1,
            "; ".join(desk.problems()))
    if press_every_row(c, desk, "crashed page"):
        time.sleep(2)
        c.check("crashed page: nothing shows up late", not desk.problems(),
                "; ".join(desk.problems()))
    c.equal("the page is not reloaded", run.read_storage("instance"), instance)
    c.check("the view stays empty", colours(window) == 1)


def case_history(run, c):
    """The start page is the first history entry; the mouse's back and
    forward buttons and keys do not navigate, and the page sees them."""
    start_page(run)
    state = page_state(run)
    c.equal("the start page is the only history entry", state.get("length"),
            1)
    run.evaluate("window.buttons = []; window.addEventListener('mouseup',"
                 " (e) => window.buttons.push(e.button), true); 'ok'")
    for button, key in ((8, "XF86Back"), (9, "XF86Forward")):
        xdesk.click(900, 600, button=button)
        xdesk.key(key)
    time.sleep(1.5)
    c.equal("with nothing to go back to, the page stays",
            page_state(run).get("href"), state.get("href"))
    run.evaluate("history.pushState({}, '', '#one');"
                 " history.pushState({}, '', '#two'); 'ok'")
    run.evaluate("history.back(); 'ok'")
    xdesk.wait_for(lambda: (run.evaluate("location.hash") or {})
                   .get("value") == "#one", 10)
    for button, key in ((8, "XF86Back"), (9, "XF86Forward")):
        xdesk.click(900, 600, button=button)
        time.sleep(0.5)
        xdesk.key(key)
        time.sleep(0.5)
        c.equal("mouse button %d and %s do not navigate" % (button, key),
                (run.evaluate("location.hash") or {}).get("value"), "#one")
    buttons = (run.evaluate("JSON.stringify(window.buttons)") or {}).get(
        "value")
    c.equal("the page saw the buttons", json.loads(buttons or "[]"),
            [3, 4, 3, 4])


def case_key_ups(run, c):
    """A swallowed key stays swallowed on its way up, whichever key goes up
    first (the key that started the hold included); a modifier let go first
    still reaches the page."""
    start_page(run)
    sequences = [
        ("alt", "Tab"), ("alt", "F4"), ("ctrl", "F5"), ("shift", "Print"),
        ("shift", "F11"), ("super", "Tab"),
    ]
    for modifier, key in sequences:
        # The modifier goes up first.
        xdesk.key("%s+%s" % (modifier, key))  # settles the keyboard
        subprocess.run(["xdotool", "keydown", modifier, "keydown", key,
                        "keyup", modifier, "keyup", key], check=False)
        time.sleep(0.3)
    # The key that started the hold goes up before a key pressed during it.
    for first, second in [("super", "F5"), ("F11", "Print"), ("F11", "Tab")]:
        xdesk.key("%s+%s" % (first, second))  # settles the keyboard
        subprocess.run(["xdotool", "keydown", first, "keydown", second,
                        "keyup", first, "keyup", second], check=False)
        time.sleep(0.3)
    xdesk.key("Super_L")
    xdesk.key("z")
    keys = xdesk.wait_for(
        lambda: (lambda k: k if seen(k, "KeyZ", "keyup") else None)(
            stored_keys(run, "keys")), 20) or stored_keys(run, "keys")
    for name in ("F4", "F5", "PrintScreen", "F11", "MetaLeft"):
        c.check("no press or release of %s reached the page" % name,
                not seen(keys, name, "keydown") and not seen(keys, name,
                                                             "keyup"),
                "(keys %r)" % [k for k in keys if name in (k["code"], k["key"])])
    tabs = [k for k in keys if k["code"] == "Tab"]
    # Super+Tab reaches the page (both ways); Alt+Tab neither way.
    c.check("Alt+Tab reached the page neither way",
            not any(k["alt"] for k in tabs) and
            seen(tabs, "Tab", "keyup") == seen(tabs, "Tab", "keydown"),
            "(tabs %r)" % tabs)
    for name in ("AltLeft", "ControlLeft", "ShiftLeft"):
        c.check("the page saw %s go up" % name, seen(keys, name, "keyup"))
    stray = stray_key_ups(keys)
    c.check("no key went up for the page that it had not seen go down",
            not stray, "(stray %r)" % stray)
    last = [k for k in keys if k["code"] == "KeyZ" and k["type"] == "keydown"]
    c.check("no modifier is left held for the page",
            last and not (last[-1]["alt"] or last[-1]["ctrl"] or
                          last[-1]["shift"] or last[-1]["meta"]),
            "(z %r)" % last)


def downloaded_files(folder, marker):
    """Files that a download would leave: the names it would get, Chromium's
    partial downloads, and any file that holds just the downloaded text."""
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name in ("answers.txt", "notes.txt") or \
                    name.endswith(".crdownload"):
                found.append(path)
                continue
            try:
                if os.path.getsize(path) <= len(marker) + 16:
                    with open(path, "rb") as f:
                        if f.read().strip() == marker.encode():
                            found.append(path)
            except OSError:
                pass
    return found


def case_print(run, c):
    """window.print() shows nothing: no preview, no dialog."""
    window, instance = start_page(run)
    before = page_state(run)
    desk = Desk(run, window)
    run.evaluate("setTimeout(() => window.print(), 0); 'asked'")
    time.sleep(3)
    c.check("window.print() shows no window", not desk.problems(),
            "; ".join(desk.problems()))
    check_page_unchanged(run, c, "after window.print()", instance, before)


def case_downloads(run, c):
    """Downloads are cancelled: nothing shown, no file written anywhere."""
    marker = "DOWNLOAD-" + uuid.uuid4().hex
    server = PageServer(marker)
    try:
        window, instance = start_page(run, LOOPBACK_SWITCH)
        before = page_state(run)
        desk = Desk(run, window)
        run.evaluate(
            "(() => { const a = document.createElement('a');"
            " a.href = 'data:text/plain,' + %s; a.download = 'notes.txt';"
            " document.body.appendChild(a); a.click(); return 'clicked'; })()"
            % json.dumps(marker))
        run.evaluate(
            "(() => { const f = document.createElement('iframe');"
            " f.src = %s; document.body.appendChild(f); return 'added'; })()"
            % json.dumps(server.url + "/attachment"))
        run.send(js="location.href = %s" %
                 json.dumps(server.url + "/attachment"))
        time.sleep(5)
        c.check("downloads show no window", not desk.problems(),
                "; ".join(desk.problems()))
        c.check("no Downloads folder gets made",
                not os.path.exists(os.path.join(run.home, "Downloads")))
        found = downloaded_files(run.root, marker)
        c.check("no downloaded file is written anywhere", not found,
                "(found %r)" % found)
        check_page_unchanged(run, c, "after the downloads", instance, before)
    finally:
        server.stop()


CASES = {
    "accelerators_page": (case_accelerators_page, {}),
    "accelerators_frames": (case_accelerators_frames, {"frame_page": True}),
    "accelerators_loading": (case_accelerators_loading, {}),
    "accelerators_error_page": (case_accelerators_error_page,
                                {"student_page": False,
                                 "test_page_as_error_page": True}),
    "accelerators_crashed": (case_accelerators_crashed, {}),
    "history": (case_history, {}),
    "key_ups": (case_key_ups, {}),
    "print": (case_print, {}),
    "downloads": (case_downloads, {}),
}


def make_run(args, frame_page=False, test_page_as_error_page=False,
             **options):
    run = KioskRun(args.program, **options)
    if frame_page:
        with open(FRAME_PAGE, "rb") as source, \
                open(os.path.join(run.files, "frame.html"), "wb") as target:
            target.write(source.read())
    if test_page_as_error_page:
        with open(STUDENT_PAGE, "rb") as source, \
                open(os.path.join(run.files, "error.html"), "wb") as target:
            target.write(source.read())
    return run


def main():
    return kiosk_e2e.main(CASES, __doc__, tools=("identify", "gsettings"),
                          make_run=make_run)


if __name__ == "__main__":
    sys.exit(main())
