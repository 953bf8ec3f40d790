#!/usr/bin/env python3
"""End-to-end run of one kiosk program against the build settings that tell
the four programs apart: the real program on the display that DISPLAY names
(tests/support/with-x), real Chromium, gsettings on the keyfile backend
behind a recording stand-in that stands first on PATH, eSpeak on a null
ALSA device.

  variant_e2e.py --program build/.../kiosk-build-a
                 --origin https://app.tarnwell.test/
                 --startup-url https://uat.customer.test/student

The test page of tests/kiosk_e2e/pages drives the page bridge. It is put in
the run's own resource folder both as the start page ("student") and as the
error page: a program whose start URL lies on the kiosk origin opens it as
its start page; the start host of any other program is made unreachable
(Chromium's host resolver rules on the command line), so the program shows
its error page, which the resource folder answers with the test page.

Prints its checks and ends with "N passed, N failed"; exits non-zero when a
check failed. A missing tool is a failure."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kiosk_e2e"))

import xdesk  # noqa: E402
from kiosk_e2e import (Checks, failure, in_window,  # noqa: E402
                       missing_requirements, ok, run_checked)
from kiosk_run import TEST_PAGE, KioskError, KioskRun  # noqa: E402

FAKE_BIN = os.path.join(HERE, "fake_bin")
DEBUGGING_PORT = 9222
CLIPBOARD_TEXT = "copied before the close"


class Column:
    """What one program must show, by its build settings."""

    def __init__(self, **settings):
        self.__dict__.update(settings)


# kiosk-build-a and kiosk-build-b differ only in start URL and data folder.
_DEPLOYMENT = dict(
    version="v3.57.1.200215",
    platform_version="v3.57.1 #0145f1e #215",
    kiosk_enabled="true",
    process_listing=True,
    lockdown=False,
    keeps_focus=False,
    key_filter="none",
    fullscreen=True,
    minimizable=False,
    clears_clipboard=True,
    debugging_port=False,
    unknown_voice_accepted=True,
)

COLUMNS = {
    "kiosk-linux": Column(
        data_folder="Harrowby",
        version="v3.55.12.200224",
        platform_version="v3.55.12 #0b3c052 #224",
        kiosk_enabled="true",
        process_listing=True,
        lockdown=True,
        keeps_focus=True,
        key_filter="lockdown",
        fullscreen=True,
        minimizable=False,
        clears_clipboard=True,
        debugging_port=False,
        unknown_voice_accepted=False),
    "kiosk-build-a": Column(
        data_folder="Corvale Zozovu Vuzoridar Adizuruzaz Uriduruzive",
        **_DEPLOYMENT),
    "kiosk-build-b": Column(data_folder="Pellmoor", **_DEPLOYMENT),
    "kiosk-build-c": Column(
        data_folder="Velmora Core",
        version="v3.55.12.200227",
        platform_version="v3.55.12 #e7639b8 #227",
        kiosk_enabled="false",
        process_listing=False,
        lockdown=False,
        keeps_focus=False,
        key_filter="developer tools",
        fullscreen=False,
        minimizable=True,
        clears_clipboard=False,
        debugging_port=True,
        unknown_voice_accepted=True),
}

# Keys of the lockdown filter that change nothing else when they pass:
# (xdotool combination, the page's KeyboardEvent.key).
LOCKDOWN_KEYS = [("alt+Tab", "Tab"), ("alt+F4", "F4"), ("Super_L", "Meta"),
                 ("Super_R", "Meta"), ("Print", "PrintScreen"), ("F11", "F11")]


class VariantRun(KioskRun):
    """A KioskRun of any of the four programs: the data folder of its
    settings column, the test page as start page and as error page,
    gsettings recorded."""

    def __init__(self, program, column, args):
        self.column = column
        self.args = args
        super().__init__(program)
        shutil.copy(TEST_PAGE, os.path.join(self.files, "error.html"))
        real = shutil.which("gsettings")
        if real is None:
            raise KioskError("gsettings is not installed")
        self.gsettings_calls = os.path.join(self.root, "gsettings-calls")
        self.env["PATH"] = FAKE_BIN + os.pathsep + self.env.get("PATH", "")
        self.env["KIOSK_GSETTINGS_REAL"] = real
        self.env["KIOSK_GSETTINGS_CALLS"] = self.gsettings_calls

    @property
    def app_data(self):
        return os.path.join(self.home, "Tarnwell", self.column.data_folder)

    def recorded_gsettings(self):
        try:
            with open(self.gsettings_calls) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


def page_keydowns(run):
    text = run.read_storage("keys")
    keys = json.loads(text) if text else []
    return [k for k in keys if k["type"] == "keydown"]


def page_saw(run, key, ctrl=None):
    return any(k["key"] == key and (ctrl is None or k["ctrl"] == ctrl)
               for k in page_keydowns(run))


def click_page():
    """A click into the page, so that it has the keyboard focus. (Without
    --sync: xdotool waits for ever when the pointer is there already.)"""
    subprocess.run(["xdotool", "mousemove", "600", "380", "click", "1"],
                   capture_output=True, timeout=10, check=False)


def focus_page(window):
    for _ in range(3):
        xdesk.activate_window(window)
        if xdesk.wait_for(lambda: in_window(xdesk.focused_window(), window),
                          5):
            break
    click_page()
    time.sleep(0.5)


def listening_sockets(port):
    """Inodes of the TCP sockets that listen on |port|."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                lines = f.read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            local_port = int(fields[1].rsplit(":", 1)[1], 16)
            if local_port == port and fields[3] == "0A":  # LISTEN
                inodes.add(fields[9])
    return inodes


def sockets_of(pids):
    inodes = set()
    for pid in pids:
        try:
            fds = os.listdir("/proc/%d/fd" % pid)
        except OSError:
            continue
        for fd in fds:
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[len("socket:["):-1])
    return inodes


def json_version():
    """The JSON object that 127.0.0.1:9222/json/version answers, or None."""
    url = "http://127.0.0.1:%d/json/version" % DEBUGGING_PORT
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return json.loads(response.read().decode("utf-8", "replace"))
    except (urllib.error.URLError, OSError, ValueError):
        return None


# The checks, in the order of one run.

def check_start(run, column, startup_url, expected_url, c):
    c.check("the program opens its start URL %s" % startup_url,
            "Load startup url: %s\n" % startup_url in run.log())
    href = (run.evaluate("location.href") or {}).get("value")
    c.equal("the test page runs at", href, expected_url)
    c.check("the app-data folder is HOME/Tarnwell/%s with cache and storage" %
            column.data_folder,
            os.path.isdir(run.cache) and os.path.isdir(run.storage),
            "(folders %r)" % os.listdir(os.path.join(run.home, "Tarnwell")))


def check_replies(run, column, c):
    for request, expected in (
            ("kiosk.version", json.dumps(column.version)),
            ("kiosk.platformVersion", json.dumps(column.platform_version)),
            ("kiosk.isKioskEnabled", column.kiosk_enabled),
            ("kiosk.isKioskEnabled:[1]", column.kiosk_enabled)):
        reply = run.query(request)
        c.check("%s answers %s" % (request, expected), ok(reply, expected),
                "(got %r)" % reply)

    ps = run.query("kiosk.ps")
    if column.process_listing:
        names = json.loads(ps["reply"]) if ps and ps.get("ok") else None
        c.check("kiosk.ps lists the program among the processes",
                isinstance(names, list) and
                os.path.basename(run.program) in names,
                "(got %r)" % (names[:20] if names else ps))
    else:
        c.check("kiosk.ps answers []", ok(ps, "[]"), "(got %r)" % ps)
        c.check("kiosk.ps writes no log line of its own",
                "+ Request kiosk.ps" not in run.log())

    voice = run.query('tts.setVoiceName:"No Such Voice"')
    if column.unknown_voice_accepted:
        c.check("an unknown voice name is accepted", ok(voice, "true"),
                "(got %r)" % voice)
    else:
        c.check("an unknown voice name is refused with 3100",
                failure(voice, 3100, "false"), "(got %r)" % voice)


def check_full_screen(window, column, c):
    if column.fullscreen:
        c.check("the window is full screen",
                xdesk.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in
                               xdesk.wm_state(window), 20),
                repr(xdesk.wm_state(window)))
    else:
        # Give a full-screen request the time it would take to show.
        time.sleep(3)
        c.check("the window is not full screen",
                "_NET_WM_STATE_FULLSCREEN" not in xdesk.wm_state(window),
                repr(xdesk.wm_state(window)))


def check_debugging_port(run, column, c):
    if column.debugging_port:
        version = xdesk.wait_for(json_version, 20)
        c.check("127.0.0.1:9222 answers /json/version",
                isinstance(version, dict) and "Browser" in version,
                "(got %r)" % version)
        ours = listening_sockets(DEBUGGING_PORT) & sockets_of(
            run.session_pids())
        c.check("the program's own processes listen on port 9222", ours)
    else:
        ours = listening_sockets(DEBUGGING_PORT) & sockets_of(
            run.session_pids())
        c.check("no process of the program listens on port 9222", not ours,
                "(sockets %r)" % ours)
        c.check("no process of the program has a remote-debugging port",
                not any("--remote-debugging-port" in arg
                        for arg in command_lines(run)))


def command_lines(run):
    args = []
    for pid in run.session_pids():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                args += f.read().decode(errors="replace").split("\0")
        except OSError:
            continue
    return args


def check_focus(run, window, column, c):
    """Whether the kiosk takes the focus back from another window."""
    focus_page(window)
    before = set(xdesk.client_windows())
    other = subprocess.Popen(["xmessage", "-geometry", "+10+10", "other"],
                             stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        message = xdesk.wait_for(
            lambda: list(set(xdesk.client_windows()) - before), 20)
        if not c.check("another window appears", message):
            return
        xdesk.activate_window(message[0])
        time.sleep(2)
        focus = xdesk.focused_window()
        if column.keeps_focus:
            c.check("the focus comes back to the kiosk window",
                    xdesk.wait_for(
                        lambda: in_window(xdesk.focused_window(), window), 5),
                    "(focus on %r)" % focus)
        else:
            c.check("the other window keeps the focus",
                    in_window(focus, message[0]), "(focus on %r)" % focus)
    finally:
        other.kill()
        other.wait()


def check_keys(run, window, column, c):
    focus_page(window)
    xdesk.key("a")
    c.check("a plain key reaches the page",
            xdesk.wait_for(lambda: page_saw(run, "a"), 10),
            "(keys %r)" % page_keydowns(run))
    for combo, _ in LOCKDOWN_KEYS:
        xdesk.key(combo)
        time.sleep(0.3)
    xdesk.key("z")
    xdesk.wait_for(lambda: page_saw(run, "z"), 10)
    seen = [k["key"] for k in page_keydowns(run)]
    for combo, name in LOCKDOWN_KEYS:
        if column.key_filter == "lockdown":
            c.check("%s is swallowed" % combo, name not in seen,
                    "(page saw %r)" % seen)
        else:
            c.check("%s passes the key filter" % combo, name in seen,
                    "(page saw %r)" % seen)


def check_developer_tools_key(run, window, column, c):
    """Ctrl+Shift+I opens the developer tools in a window of their own in
    the program with that key filter, and nowhere else."""
    before = set(xdesk.client_windows())

    def devtools_windows():
        return [w for w in set(xdesk.client_windows()) - before
                if "DevTools" in (xdesk.title(w) or "")]

    def new_titles():
        return [xdesk.title(w) for w in set(xdesk.client_windows()) - before]

    focus_page(window)
    xdesk.key("ctrl+shift+i")
    if column.key_filter == "developer tools":
        found = xdesk.wait_for(devtools_windows, 20)
        c.check("Ctrl+Shift+I opens the developer tools in a window", found,
                "(new windows %r)" % new_titles())
        c.check("the page does not see the key-down of Ctrl+Shift+I",
                not any(k["key"] in ("I", "i") and k["ctrl"]
                        for k in page_keydowns(run)),
                "(page saw %r)" % page_keydowns(run))
        # Closed again, so that they take no key meant for the page.
        for devtools in found or []:
            xdesk.close_window(devtools)
        xdesk.wait_for(lambda: not devtools_windows(), 20)
    else:
        time.sleep(3)
        c.check("Ctrl+Shift+I opens no developer tools",
                not devtools_windows(), "(new windows %r)" % new_titles())


def check_reload_keys(run, window, instance, column, c):
    """F5 and Ctrl+F5, last of the keys: a browser may load the page again
    on them, which counts as passing the filter too."""
    focus_page(window)
    for combo, ctrl in (("F5", False), ("ctrl+F5", True)):
        def arrived():
            title = xdesk.title(window) or ""
            reloaded = (title.startswith("student ready ") and
                        not title.endswith(instance))
            return reloaded or page_saw(run, "F5", ctrl)
        xdesk.key(combo)
        if column.key_filter == "lockdown":
            time.sleep(2)
            c.check("%s is swallowed" % combo, not arrived(),
                    "(page saw %r, title %r)" % (
                        [k["key"] for k in page_keydowns(run)],
                        xdesk.title(window)))
        else:
            c.check("%s passes the key filter" % combo,
                    xdesk.wait_for(arrived, 10),
                    "(page saw %r)" % [k["key"] for k in page_keydowns(run)])


def check_minimize(window, column, c):
    xdesk.minimize_window(window)
    time.sleep(1.5)
    shown = (xdesk.is_viewable(window) and
             "_NET_WM_STATE_HIDDEN" not in xdesk.wm_state(window))
    if column.minimizable:
        c.check("the window can be minimised", not shown,
                repr(xdesk.wm_state(window)))
        xdesk.activate_window(window)
        xdesk.wait_for(lambda: xdesk.is_viewable(window), 10)
    else:
        c.check("a minimise request leaves the window shown", shown,
                repr(xdesk.wm_state(window)))


def check_close(run, column, c):
    xdesk.clipboard_set(CLIPBOARD_TEXT)
    c.equal("the clipboard holds text before the close",
            xdesk.clipboard_get(), CLIPBOARD_TEXT)
    code = run.close(timeout=60)
    c.equal("closing the window ends the program with exit code 0", code, 0)
    left = xdesk.clipboard_get()
    if column.clears_clipboard:
        c.check("the clipboard is empty after the exit", not left,
                "(holds %r)" % left)
    else:
        c.equal("the clipboard keeps its text after the exit", left,
                CLIPBOARD_TEXT)

    calls = run.recorded_gsettings()
    if column.lockdown:
        c.check("gsettings was run to read and switch off key bindings",
                any(call.startswith("get ") for call in calls) and
                any(call.startswith("set ") for call in calls),
                "(calls %r)" % calls[:5])
    else:
        c.equal("gsettings was never run", calls, [])


def run_column(run, column, startup_url, expected_url, c):
    run.start(*run.args)
    window = run.main_window()
    instance = run.wait_ready(timeout=90)
    check_start(run, column, startup_url, expected_url, c)
    check_replies(run, column, c)
    check_full_screen(window, column, c)
    check_debugging_port(run, column, c)
    check_focus(run, window, column, c)
    check_keys(run, window, column, c)
    check_developer_tools_key(run, window, column, c)
    check_reload_keys(run, window, instance, column, c)
    check_minimize(window, column, c)
    check_close(run, column, c)


def start_arguments(parser):
    """Adds the options that name a program's web origin and start URL."""
    parser.add_argument("--origin", required=True,
                        help="the kiosk web origin, with its final slash")
    parser.add_argument("--startup-url", required=True,
                        help="the program's start URL")


def parse_arguments(description):
    """The command line of a program's run: the program, its web origin and
    start URL, and whether to keep the run folder."""
    parser = argparse.ArgumentParser(
        description=description.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    start_arguments(parser)
    parser.add_argument("--keep", action="store_true",
                        help="keep the run folder")
    return parser.parse_args()


def unreachable_start(args):
    """The switches that make a start URL outside the kiosk origin
    unreachable, so that the program shows its error page (which the run's
    resource folder answers with the test page), and the URL the program
    then shows."""
    if args.startup_url.startswith(args.origin):
        return [], args.startup_url
    host = args.startup_url.split("/")[2]
    return (["--host-resolver-rules=MAP %s ~NOTFOUND" % host],
            args.origin + "error.html")


def main():
    args = parse_arguments(__doc__)

    name = os.path.basename(args.program)
    column = COLUMNS.get(name)
    missing = missing_requirements("gsettings", "xmessage")
    if column is None or missing:
        print("FAIL: %s" % ("missing: " + ", ".join(missing) if missing else
                            "no settings column for " + name))
        print("0 passed, 1 failed")
        return 1

    program_args, expected_url = unreachable_start(args)

    print("program %s" % name)
    c = Checks(name)
    run_checked(c, lambda: VariantRun(args.program, column, program_args),
                lambda run: run_column(run, column, args.startup_url,
                                       expected_url, c), keep=args.keep)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
