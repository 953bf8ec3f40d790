#!/usr/bin/env python3
"""End-to-end tests of the kiosk shell: the real program on the display that
DISPLAY names (tests/support/with-x gives each run a private Xvfb with
openbox), real Chromium, real gsettings on the keyfile backend, real eSpeak
on a null ALSA device.

  kiosk_e2e.py --program build/.../kiosk-linux CASE [CASE...]

Each case prints its checks; the run ends with "N passed, N failed" over
all checks and exits non-zero when one failed. A missing tool fails."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import traceback
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import xdesk
from kiosk_run import KioskError, KioskRun, desktop_session

VERSION = '"v3.55.12.200224"'
PLATFORM_VERSION = '"v3.55.12 #0b3c052 #224"'
ERROR_PAGE_TITLE = "No connection"

# Desktop settings that the lockdown switches off, with values of our own
# so that a restore to the schema defaults would be noticed.
CUSTOM_GSETTINGS = [
    ("org.gnome.desktop.wm.keybindings", "close", "['<Super>q']"),
    ("org.gnome.mutter", "overlay-key", "'Super_R'"),
    ("org.gnome.shell.keybindings", "screenshot", "['<Ctrl>Print']"),
]
BLANKED = {"close": "@as []", "overlay-key": "''", "screenshot": "@as []"}


class Checks:
    """Collects named checks of a case; a failed check does not stop the
    case, an exception does."""

    def __init__(self, case):
        self.case = case
        self.passed = 0
        self.failed = 0

    def check(self, name, condition, detail=""):
        if condition:
            self.passed += 1
            print("  ok   %s: %s" % (self.case, name))
        else:
            self.failed += 1
            print("  FAIL %s: %s %s" % (self.case, name, detail))
        sys.stdout.flush()
        return bool(condition)

    def equal(self, name, actual, expected):
        return self.check(name, actual == expected,
                          "(got %r, expected %r)" % (actual, expected))


def missing_requirements(*tools):
    """What a run needs and this machine lacks: the X tools, |tools| and a
    display."""
    missing = xdesk.missing_tools()
    missing += [tool for tool in tools if shutil.which(tool) is None]
    if not os.environ.get("DISPLAY"):
        missing.append("DISPLAY")
    return missing


def report_missing(missing):
    """Reports |missing| as a failure; the exit code."""
    print("FAIL: missing: %s" % ", ".join(missing))
    print("0 passed, 1 failed")
    return 1


def run_checked(c, make_run, body, keep=False):
    """Calls |body| with the run that |make_run| makes. An error counts as
    a failed check of |c|; after a failure the run folder is kept with a
    screenshot, and the end of the program's log is printed."""
    run = None
    try:
        run = make_run()
        body(run)
    except (KioskError, OSError, subprocess.SubprocessError) as error:
        c.check("the run goes to its end", False, str(error))
    except Exception:  # noqa: BLE001 - reported as a failed check
        c.check("the run goes to its end", False, traceback.format_exc())
    finally:
        if run is not None:
            if c.failed:
                xdesk.screenshot(os.path.join(run.root, "failure.png"))
                print("  run folder kept: %s" % run.root)
                print("  --- program log (last lines) ---")
                for line in run.log().splitlines()[-40:]:
                    print("  | " + line)
            run.cleanup(keep=keep or c.failed > 0)


def ok(reply, text):
    return (reply is not None and reply.get("ok") is True and
            reply.get("reply") == text)


def failure(reply, code, message):
    return (reply is not None and not reply.get("ok") and
            reply.get("code") == code and reply.get("message") == message)


def in_window(x, window):
    """The window or one of its descendants."""
    if x is None:
        return False
    if x == window:
        return True
    out = subprocess.run(["xwininfo", "-id", str(window), "-tree"],
                         capture_output=True, text=True, check=False).stdout
    return ("0x%x" % x) in out


# The cases.

def case_window(run, c):
    """Full screen, framed, not minimisable, keeps the focus."""
    run.start()
    window = run.main_window()
    run.wait_ready()
    state = xdesk.wait_for(
        lambda: "_NET_WM_STATE_FULLSCREEN" in xdesk.wm_state(window) and
        xdesk.wm_state(window), 20)
    c.check("the window is full screen", state, repr(xdesk.wm_state(window)))
    decorations = xdesk.motif_decorations(window)
    c.check("the window keeps the window manager's frame",
            decorations is None or decorations != 0,
            "(_MOTIF_WM_HINTS decorations %r)" % decorations)
    name = os.path.basename(run.program)
    c.equal("the window's class is the program's name",
            xdesk._prop(window, "WM_CLASS"),
            'WM_CLASS(STRING) = "%s", "%s"' % (name, name))

    xdesk.minimize_window(window)
    time.sleep(1.5)
    c.check("a minimise request leaves the window shown",
            xdesk.wait_for(lambda: xdesk.is_viewable(window), 5) and
            "_NET_WM_STATE_HIDDEN" not in xdesk.wm_state(window),
            repr(xdesk.attributes(window).get("Map State")))

    xdesk.activate_window(window)
    c.check("the kiosk window has the focus",
            xdesk.wait_for(lambda: in_window(xdesk.focused_window(), window), 10),
            "(focus on %r)" % xdesk.focused_window())

    other = subprocess.Popen(["xmessage", "-geometry", "+10+10", "another window"],
                             env=os.environ, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        message = xdesk.wait_for(
            lambda: [w for w in xdesk.client_windows()
                     if w not in run.kiosk_windows()], 20)
        c.check("another window appears", message)
        if message:
            for attempt in range(3):
                xdesk.focus_window(message[0])
                time.sleep(0.3)
                xdesk.activate_window(message[0])
                time.sleep(1.0)
                c.check("the focus comes back to the kiosk window (%d)" %
                        (attempt + 1),
                        xdesk.wait_for(
                            lambda: in_window(xdesk.focused_window(), window), 5),
                        "(focus on %r)" % xdesk.focused_window())
    finally:
        other.kill()
        other.wait()
    c.check("the page is still the same and answers",
            ok(run.query("kiosk.isKioskEnabled"), "true"))
    maximized, state = maximized_under_full_screen(window)
    c.check("no maximise request without --start-maximized", not maximized,
            repr(state))


MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def maximized_under_full_screen(window):
    """Whether the window manager holds the window maximised. openbox lists
    only the full-screen state while a window is full screen, so the test
    leaves full screen, as a user with a task bar could, and looks."""
    xdesk.change_wm_state(window, False, "_NET_WM_STATE_FULLSCREEN")
    xdesk.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in
                   xdesk.wm_state(window), 5)
    # The window manager may list the states one after the other.
    xdesk.wait_for(lambda: MAXIMIZED <= xdesk.wm_state(window), 3)
    state = xdesk.wm_state(window)
    return MAXIMIZED <= state, state


def case_start_maximized(run, c):
    run.start("--start-maximized")
    window = run.main_window()
    run.wait_ready()
    c.check("the window is full screen",
            xdesk.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in
                           xdesk.wm_state(window), 20),
            repr(xdesk.wm_state(window)))
    maximized, state = maximized_under_full_screen(window)
    c.check("--start-maximized has the window maximised", maximized,
            repr(state))


KIOSK_COMMANDS = [
    # (request, expected outcome: ("ok", reply) or (code, message))
    ("kiosk.version", ("ok", VERSION)),
    ("kiosk.version:{}", ("ok", VERSION)),
    ("kiosk.platformVersion", ("ok", PLATFORM_VERSION)),
    ("kiosk.isKioskEnabled", ("ok", "true")),
    ("kiosk.accessibilityMode:1", (1101, "Invalid parameter: 1")),
    ("kiosk.challengeKiosk:{\"challenge\":\"AAAA\"}",
     (1101, 'Invalid parameter: {"challenge":"AAAA"}')),
    ("kiosk.challengeKiosk:[1]", (1101, "Invalid parameter: [1]")),
    ("kiosk.testMonitor", (1101, "Invalid parameter: null")),
    ("kiosk.logTestMonitorEvent:{\"testMonitorUrl\":\"x\"}",
     (1101, 'Invalid parameter: {"testMonitorUrl":"x"}')),
    ("kiosk.loggedTestMonitorEvent:{\"query_id\":5.0,\"success\":true}",
     (1101, 'Invalid parameter: {"query_id":5.0,"success":true}')),
    ("kiosk.loggedTestMonitorEvent:{\"query_id\":987654,\"success\":true}",
     (4003, "Callback could not be found")),
    ("kiosk.version:", (1101, "Unable to parse parameter: ")),
    ("a:1:2", (1101, "Unable to parse parameter: 1:2")),
    ("Kiosk.version", (-1, "The query has been canceled")),
    ("nosuch.command", (-1, "The query has been canceled")),
    ("nosuch.command:{}", (-1, "The query has been canceled")),
    ("storage.setItem:{\"key\":\"e2e-key\",\"value\":\"caf\\u00e9 1\"}",
     ("ok", "true")),
    ("storage.getItem:\"e2e-key\"", ("ok", '"caf\u00e9 1"')),
    ("storage.getItem:\"e2e-missing\"", (1201, None)),
    ("storage.setItem:{\"key\":\"a/b\",\"value\":\"x\"}",
     (1101, 'Invalid parameter: {"key":"a/b","value":"x"}')),
    ("storage.getItem:\"..\"", (1101, 'Invalid parameter: ".."')),
    ("storage.key:1000000", (1202, "Index out of bounds: 1000000")),
    ("storage.key:-1", (1202, "Index out of bounds: 18446744073709551615")),
    ("storage.removeItem:\"e2e-key\"", ("ok", "true")),
    ("storage.removeItem:\"e2e-key\"", ("ok", "false")),
    ("tts.setRate:150", ("ok", "true")),
    ("tts.setRate:150.0", (1101, "Invalid parameter: 150.0")),
    ("tts.setVolume:-5", ("ok", "true")),
    ("tts.setLanguage:1", (3101, "false")),
    ("tts.setVoiceName:\"no such voice\"", (3100, "false")),
    ("tts.startSpeaking:\"Hello from the kiosk\"", ("ok", "true")),
    ("tts.waitUntilDone:30000000", ("ok", "true")),
    ("tts.startSpeaking:null", (1101, "Invalid parameter: null")),
    ("tts.stop", ("ok", "true")),
    ("zoom.reset", ("ok", "0.0")),
    ("zoom.zoomIn", ("ok", "0.5")),
    ("zoom.zoomLevel", ("ok", "0.5")),
    ("zoom.zoomOut:0.25", ("ok", "0.25")),
    ("zoom.zoomOut:1", ("ok", "-0.75")),
    ("zoom.zoomOut", ("ok", "-0.75")),
    ("zoom.zoomIn:\"x\"", (1101, 'Invalid parameter: "x"')),
    ("zoom.reset:\"anything\"", ("ok", "0.0")),
]


def case_commands(run, c):
    """Every command family answers from the page."""
    run.start()
    run.main_window()
    run.wait_ready()
    for request, (kind, expected) in KIOSK_COMMANDS:
        reply = run.query(request, timeout=90)
        if kind == "ok":
            c.check("%s answers %s" % (request, expected), ok(reply, expected),
                    "(got %r)" % reply)
        elif expected is None:
            c.check("%s fails with %d" % (request, kind),
                    reply is not None and reply.get("code") == kind,
                    "(got %r)" % reply)
        else:
            c.check("%s fails with %d %r" % (request, kind, expected),
                    failure(reply, kind, expected), "(got %r)" % reply)

    # A FIFO whose reader would wait for a writer forever.
    os.mkfifo(os.path.join(run.storage, "e2e-fifo"))
    fifo = run.query("storage.getItem:\"e2e-fifo\"")
    c.check("storage.getItem of a FIFO fails with 1201",
            fifo is not None and fifo.get("code") == 1201, "(got %r)" % fifo)
    os.unlink(os.path.join(run.storage, "e2e-fifo"))
    c.check("the kiosk answers on after it",
            ok(run.query("kiosk.version"), VERSION))

    reply = run.query("storage.setItem:{\"key\":\"on-disk\",\"value\":\"line\"}")
    c.check("storage.setItem writes one file per key",
            ok(reply, "true") and run.read_storage("on-disk") == "line",
            "(file holds %r)" % run.read_storage("on-disk"))
    length = run.query("storage.length")
    keys = sorted(os.listdir(run.storage))
    c.check("storage.length counts the files of the store",
            length and length.get("ok") and
            abs(int(length["reply"]) - len(keys)) <= 2,
            "(got %r for %r)" % (length, keys))
    first = run.query("storage.key:0")
    c.check("storage.key names a file of the store",
            first and first.get("ok") and
            json.loads(first["reply"]) in os.listdir(run.storage) +
            ["cmd"], "(got %r)" % first)

    ps = run.query("kiosk.ps")
    names = json.loads(ps["reply"]) if ps and ps.get("ok") else None
    c.check("kiosk.ps lists the kiosk among the processes",
            isinstance(names, list) and os.path.basename(run.program) in names,
            "(got %r)" % (names if names is None else names[:20]))
    network = run.query("kiosk.networkInfo")
    text = json.loads(network["reply"]) if network and network.get("ok") else ""
    c.check("kiosk.networkInfo gives the host name and the loopback address",
            text.startswith("Hostname: ") and "IP Address: 127.0.0.1\r\n" in text,
            "(got %r)" % text)

    zoom = run.query("zoom.zoomIn:1")
    ratio = xdesk.wait_for(
        lambda: (run.evaluate("window.devicePixelRatio") or {}).get("value") == 2
        and 2, 10)
    c.check("zoom.zoomIn:1 doubles the page's scale", ok(zoom, "1.0") and ratio,
            "(got %r, devicePixelRatio %r)" %
            (zoom, run.evaluate("window.devicePixelRatio")))
    run.query("zoom.reset")

    c.check("every page has registerTestMonitorEventHandler",
            (run.evaluate("typeof registerTestMonitorEventHandler") or {})
            .get("value") == "function")
    c.check("registerTestMonitorEventHandler takes a string without throwing",
            (run.evaluate("(function () { try {"
                          " registerTestMonitorEventHandler('x');"
                          " registerTestMonitorEventHandler();"
                          " return 'quiet'; } catch (e) { return String(e); }"
                          "})()") or {}).get("value") == "quiet")

    log = run.log()
    c.check("an unclaimed query is logged as unhandled",
            "UnhandledMessage: nosuch.command" in log)
    c.check("a claimed query is not logged as unhandled",
            "UnhandledMessage: kiosk.version" not in log and
            "UnhandledMessage: storage." not in log and
            "UnhandledMessage: zoom." not in log)
    c.check("the storage commands log no key or value",
            "Handled message: storage.setItem\n" in log.replace("\r", "") and
            "e2e-key\",\"value" not in log)


class QuietHandler(BaseHTTPRequestHandler):
    """A request handler that logs nothing and answers with whole bodies."""

    def log_message(self, *args):
        pass

    def send_body(self, data, content_type, headers=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in dict(headers).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)


class LoopbackServer:
    """An HTTP server on a free loopback port that answers in its own
    thread with |handler|; |url| has no final slash."""

    def __init__(self, handler):
        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()


class MonitorServer(LoopbackServer):
    """A stand-in for the test monitor: records what it is sent. Posts to
    /probe, which only show that the shell page listens, are kept apart."""

    def __init__(self):
        self.posts = []
        self.probes = []
        self.lock = threading.Lock()
        server = self

        class Handler(QuietHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length).decode("utf-8", "replace")
                with server.lock:
                    (server.probes if self.path == "/probe" else
                     server.posts).append({"path": self.path, "body": body,
                                           "origin": self.headers.get("Origin")})
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

            def do_GET(self):
                if self.path == "/missing":
                    self.send_response(404)
                    self.end_headers()
                    return
                with server.lock:
                    body = server.posts[-1]["body"] if server.posts else ""
                self.send_body(body.encode(), "text/plain")

        super().__init__(Handler)

    def wait_shell_listening(self, run, timeout=60):
        """Waits until the hidden browser's shell page has registered its
        event function. An event that comes before that finds no function
        and is dropped, so probes are logged until one comes through."""
        probe = {"testMonitorUrl": self.url + "/probe", "event": "probe"}
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            run.send("kiosk.logTestMonitorEvent:" + json.dumps(probe))
            if xdesk.wait_for(lambda: list(self.probes), 1):
                return True
        raise KioskError("the shell page did not take test-monitor events "
                         "within %ds" % timeout)


def case_test_monitor(run, c):
    """The test-monitor round trip through the hidden browser."""
    monitor = MonitorServer()
    try:
        # Chromium's Local Network Access checks hold back requests from the
        # pages to the loopback address, where the stand-in monitor listens.
        run.start("--disable-features=LocalNetworkAccessChecks")
        run.main_window()
        run.wait_ready()
        monitor.wait_shell_listening(run)
        event = {"testMonitorUrl": monitor.url + "/event", "event": "started"}
        logged = run.send("kiosk.logTestMonitorEvent:" + json.dumps(event))
        post = xdesk.wait_for(lambda: list(monitor.posts), 30)
        c.check("the hidden browser's shell page passes the event on",
                post and post[0]["path"] == "/event", "(got %r)" % post)
        if not post:
            return
        c.check("the event comes from the test-monitor origin",
                post[0]["origin"] == "http://testmonitor", "(got %r)" % post[0])
        body = json.loads(post[0]["body"])
        c.check("the shell page gets the event and a query id",
                body.get("event") == "started" and
                isinstance(body.get("query_id"), int), "(got %r)" % body)
        c.check("the logged event stays open meanwhile",
                run.read_storage("reply.%d" % logged) is None)

        # The shipped shell page answers nothing. The test page closes the
        # exchange, as a deployment's does: it learns from the test monitor
        # (here through kiosk.testMonitor) which query id arrived, and
        # answers that id with kiosk.loggedTestMonitorEvent.
        fetched = run.query("kiosk.testMonitor:" +
                            json.dumps(monitor.url + "/last"))
        c.check("kiosk.testMonitor answers with the response body",
                ok(fetched, post[0]["body"]), "(got %r)" % fetched)
        missing = run.query("kiosk.testMonitor:" +
                            json.dumps(monitor.url + "/missing"))
        c.check("kiosk.testMonitor fails a 404 with 1300",
                failure(missing, 1300, "Request failed"), "(got %r)" % missing)
        c.check("the logged event is still open when the shell page is done",
                run.read_storage("reply.%d" % logged) is None)

        def answer_from_monitor(success):
            last = run.query("kiosk.testMonitor:" +
                             json.dumps(monitor.url + "/last"))
            query_id = json.loads(last["reply"])["query_id"]
            return run.query("kiosk.loggedTestMonitorEvent:" +
                             json.dumps({"query_id": query_id,
                                         "success": success}))

        answered = answer_from_monitor(True)
        c.check("kiosk.loggedTestMonitorEvent answers true",
                ok(answered, "true"), "(got %r)" % answered)
        c.check("the logged event's query is answered true",
                ok(run.reply(logged), "true"), "(got %r)" % run.reply(logged, 1))
        again = answer_from_monitor(True)
        c.check("a second answer finds no callback",
                failure(again, 4003, "Callback could not be found"),
                "(got %r)" % again)

        failing = run.send("kiosk.logTestMonitorEvent:" + json.dumps(event))
        if xdesk.wait_for(lambda: monitor.posts[1:], 30):
            answer_from_monitor(False)
        c.check("a failed delivery fails the logged event with 4002",
                failure(run.reply(failing), 4002,
                        "No connection could be made to TestMonitor"),
                "(got %r)" % run.reply(failing, 1))
        log = run.log()
        c.check("the relay is logged",
                "kiosk.logTestMonitorEvent" in log and
                "g_testmonitor_client exists" in log)
        # The hidden browser has no X window for its title.
        c.check("no X error is logged", "X error received" not in log,
                "(log has %r)" % [line for line in log.splitlines()
                                  if "X error received" in line][:4])

        c.check("the kiosk answers on", ok(run.query("kiosk.version"), VERSION))
    finally:
        monitor.stop()


def page_keys(run):
    text = run.read_storage("keys")
    return json.loads(text) if text else []


def case_keys(run, c):
    """Swallowed keys, keys that reach the page, no menu, no popup."""
    run.start()
    window = run.main_window()
    instance = run.wait_ready()
    xdesk.activate_window(window)
    xdesk.wait_for(lambda: in_window(xdesk.focused_window(), window), 10)
    xdesk.click(640, 400)
    time.sleep(0.5)

    def keydowns():
        return [k for k in page_keys(run) if k["type"] == "keydown"]

    xdesk.key("a")
    c.check("a plain key reaches the page",
            xdesk.wait_for(lambda: any(k["key"] == "a" for k in keydowns()), 10),
            "(keys %r)" % page_keys(run))

    swallowed = [("F5", "F5"), ("alt+F4", "F4"), ("alt+Tab", "Tab"),
                 ("Super_L", "Meta"), ("Super_R", "Meta"), ("ctrl+F5", "F5"),
                 ("Print", "PrintScreen"), ("F11", "F11")]
    for combo, _ in swallowed:
        xdesk.key(combo)
        time.sleep(0.3)
    passing = [("ctrl+w", "w"), ("ctrl+n", "n"), ("F6", "F6")]
    for combo, _ in passing:
        xdesk.key(combo)
        time.sleep(0.3)
    xdesk.key("z")
    xdesk.wait_for(lambda: any(k["key"] == "z" for k in keydowns()), 10)
    seen = keydowns()
    seen_keys = [k["key"] for k in seen]
    for combo, name in swallowed:
        c.check("%s is swallowed" % combo, name not in seen_keys,
                "(page saw %r)" % seen_keys)
    for combo, name in passing:
        c.check("%s reaches the page" % combo,
                any(k["key"].lower() == name.lower() for k in seen),
                "(page saw %r)" % seen_keys)
    time.sleep(1.5)
    c.check("the window is still open and alone",
            run.running() and run.kiosk_windows() == [window],
            "(windows %r)" % run.kiosk_windows())
    current = (run.evaluate("document.title") or {}).get("value", "")
    c.check("the page was not reloaded", current.endswith(instance),
            "(title %r)" % current)

    menus_before = xdesk.viewable_override_redirect_windows()
    xdesk.click(640, 400, button=3)
    time.sleep(1.5)
    menus = xdesk.viewable_override_redirect_windows() - menus_before
    c.check("a right click shows no context menu", not menus,
            "(new windows %r)" % menus)
    xdesk.key("Escape")

    popup = run.evaluate("String(window.open('https://app.tarnwell.test/popup'))")
    time.sleep(2)
    c.check("window.open opens no window",
            run.kiosk_windows() == [window] and popup is not None,
            "(windows %r, result %r)" % (run.kiosk_windows(), popup))


def case_error_page(run, c):
    """The start host is dead: the error page shows."""
    run.start()
    run.main_window()
    c.check("a dead start host shows the error page",
            run.wait_title(lambda t: t == ERROR_PAGE_TITLE, 60),
            "(titles %r)" % [xdesk.title(w) for w in run.kiosk_windows()])


def case_error_page_missing(run, c):
    """Neither the start page nor the error page exists: no loop."""
    run.start()
    window = run.main_window()
    time.sleep(15)
    # The runtime logs every failed load with its URL.
    # (Lines after CEF's start reach both the log file and standard error.)
    failed = {line for line in run.log().splitlines()
              if "Load error" in line and line.endswith("/error.html")}
    c.check("the start page's failure leads to the error page",
            any("Load error" in line and line.endswith("/student")
                for line in run.log().splitlines()))
    c.equal("the missing error page is tried once, not again and again",
            len(failed), 1)
    c.check("the kiosk stays up", run.running() and xdesk.is_viewable(window))
    code = run.close()
    c.equal("the kiosk still closes cleanly", code, 0)


def gsettings_values(run):
    return {key: run.gsettings("get", schema, key)
            for schema, key, _ in CUSTOM_GSETTINGS}


def case_close(run, c):
    """Closing the window restores the desktop and empties the clipboard."""
    original = gsettings_values(run)
    run.start()
    window = run.main_window()
    run.wait_ready()
    c.equal("the key bindings are switched off while the kiosk runs",
            gsettings_values(run), BLANKED)
    xdesk.clipboard_set("secret answer")
    xdesk.clipboard_set("primary text", selection="primary")
    c.equal("the clipboard holds text before the close",
            xdesk.clipboard_get(), "secret answer")
    # Nothing is spoken, so this wait would last its whole limit (10 min).
    run.send("tts.waitUntilDone:600000000")
    code = run.close(timeout=60)
    c.equal("closing the window ends the kiosk with exit code 0", code, 0)
    c.check("the window is gone", window not in xdesk.client_windows())
    c.equal("the key bindings are restored", gsettings_values(run), original)
    if desktop_session():
        # mutter keeps a copy of the clipboard's text: a moment after the
        # owner has gone it offers that copy as the clipboard's new owner.
        xdesk.wait_for(lambda: xdesk.clipboard_get() is not None, 10)
    c.check("the clipboard is empty", not xdesk.clipboard_get(),
            "(holds %r)" % xdesk.clipboard_get())
    c.check("the primary selection is empty",
            not xdesk.clipboard_get("primary"),
            "(holds %r)" % xdesk.clipboard_get("primary"))
    time.sleep(2)
    c.check("no process of the kiosk is left", not run.session_pids(),
            "(left %r)" % run.session_pids())


def case_restart(run, c):
    """kiosk.restart and kiosk.clearcache come back as a new process image."""
    original = gsettings_values(run)
    run.start()
    run.main_window()
    first = run.wait_ready()
    c.equal("the kiosk starts with its program name alone",
            run.cmdline(), [run.program])

    run.send("kiosk.restart")
    second = run.wait_ready(timeout=90, not_instance=first)
    # With no argument at all, the kernel gives the new image an empty
    # program name.
    c.check("kiosk.restart runs the program again with no argument",
            run.cmdline() in ([], [""]), "(got %r)" % run.cmdline())
    c.check("the restarted kiosk is the same process", run.running())
    c.equal("the key bindings stay off after the restart",
            gsettings_values(run), BLANKED)
    c.equal("one kiosk window", len(run.kiosk_windows()), 1)

    marker = os.path.join(run.cache, "e2e-marker")
    os.makedirs(run.cache, exist_ok=True)
    with open(marker, "w") as f:
        f.write("x")
    run.send("kiosk.clearcache")
    third = run.wait_ready(timeout=90, not_instance=second)
    c.equal("kiosk.clearcache runs the program again with --clearcache",
            run.cmdline(), ["--clearcache"])
    c.check("kiosk.clearcache empties the cache", not os.path.exists(marker))
    c.check("the clear-cache start is logged", "Clear cache folder." in run.log())
    c.equal("one kiosk window", len(run.kiosk_windows()), 1)

    run.send("kiosk.home")
    c.check("kiosk.home loads the start page again",
            run.wait_ready(timeout=60, not_instance=third))
    run.send("kiosk.exit")
    code = run.wait_exit(60)
    c.equal("kiosk.exit ends the kiosk with exit code 0", code, 0)
    c.equal("the desktop gets the user's own key bindings back",
            gsettings_values(run), original)


def case_second_start(run, c):
    """A second start while one runs opens no second window."""
    run.start()
    window = run.main_window()
    run.wait_ready()
    second = run.start()
    code = run.wait_exit(60, process=second)
    c.check("the second start ends", code is not None, "(still running)")
    time.sleep(2)
    c.equal("no second window opens", run.kiosk_windows(), [window])
    c.check("the first kiosk runs on and answers",
            ok(run.query("kiosk.version"), VERSION))


CASES = {
    "window": (case_window, {}),
    "start_maximized": (case_start_maximized, {}),
    "commands": (case_commands, {}),
    "test_monitor": (case_test_monitor, {}),
    "keys": (case_keys, {}),
    "error_page": (case_error_page, {"student_page": False}),
    "error_page_missing": (case_error_page_missing,
                           {"student_page": False, "error_page": False}),
    "close": (case_close, {"gsettings": CUSTOM_GSETTINGS}),
    "restart": (case_restart, {"gsettings": CUSTOM_GSETTINGS}),
    "second_start": (case_second_start, {}),
}


def run_of_program(args, **options):
    return KioskRun(args.program, **options)


def main(cases=None, description=None, tools=("gsettings", "xmessage"),
         make_run=run_of_program, arguments=None):
    """Runs the named cases of |cases| (this file's own by default), each
    a (function, options) pair whose run is make_run(args, **options), args
    being the parsed command line; |arguments|, when given, adds options of
    its own to the command line. |tools| are the programs the cases need
    besides the X tools."""
    cases = cases or CASES
    parser = argparse.ArgumentParser(
        description=(description or __doc__).split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--keep", action="store_true",
                        help="keep the run folders")
    if arguments:
        arguments(parser)
    parser.add_argument("cases", nargs="+", choices=sorted(cases) + ["all"])
    args = parser.parse_args()
    names = sorted(cases) if "all" in args.cases else args.cases

    missing = missing_requirements(*tools)
    if missing:
        return report_missing(missing)

    passed = failed = 0
    for name in names:
        function, options = cases[name]
        print("case %s" % name)
        c = Checks(name)
        run_checked(c, lambda: make_run(args, **options),
                    lambda run: function(run, c), keep=args.keep)
        passed += c.passed
        failed += c.failed
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
