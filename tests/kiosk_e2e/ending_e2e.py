#!/usr/bin/env python3
"""End-to-end tests of the ways a kiosk program ends other than the close of
its window: a browser engine that cannot start, and signals to the whole
running kiosk-linux. The real program on the display that DISPLAY names
(tests/support/with-x), gsettings on the keyfile backend.

  ending_e2e.py --program build/.../kiosk-linux CASE [CASE...]

Prints its checks and ends with "N passed, N failed"; exits non-zero when a
check failed. A missing tool is a failure."""

import os
import shutil
import signal
import sys
import time

import kiosk_e2e
import xdesk
from kiosk_e2e import (BLANKED, CUSTOM_GSETTINGS, VERSION, gsettings_values,
                       ok)

SAVED_KEYBINDINGS = "saved-keybindings"
# Generous: restoring 30 settings runs 30 gsettings children, and the
# machine may be busy.
EXIT_TIMEOUT = 90
FAKE_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                        "variants", "fake_bin")


def saved_keybindings(run):
    try:
        with open(os.path.join(run.app_data, SAVED_KEYBINDINGS)) as f:
            return f.read()
    except OSError:
        return None


def no_process_left(run):
    return xdesk.wait_for(lambda: not run.session_pids(), 30)


def case_engine_fails(run, c):
    """CefInitialize fails (no browser engine where the runtime looks for
    one): the program ends with exit code 1 after its clean-up; kiosk-linux
    writes the key bindings back and stops its listener thread first."""
    original = gsettings_values(run)
    run.env["CEF_RUNTIME_CHROMIUM"] = os.path.join(run.root, "no-such-engine")
    run.start()
    code = run.wait_exit(EXIT_TIMEOUT)
    c.equal("the program ends with exit code 1", code, 1)
    c.check("it ended because the engine could not start",
            "Cannot start Chromium" in run.log(), run.log()[-2000:])
    c.equal("no window was opened", run.kiosk_windows(), [])
    c.check("no process of the program is left", no_process_left(run),
            "(left %r)" % run.session_pids())
    c.equal("the key bindings are the user's own", gsettings_values(run),
            original)
    c.equal("no saved key bindings are left for the next start",
            saved_keybindings(run), None)


def start_locked_down(run, c):
    original = gsettings_values(run)
    run.start()
    run.main_window()
    run.wait_ready()
    c.equal("the key bindings are switched off while the kiosk runs",
            gsettings_values(run), BLANKED)
    return original


def signal_session(run, number):
    for pid in run.session_pids():
        try:
            os.kill(pid, number)
        except OSError:
            pass


def check_ended_by_sigterm(run, c, original):
    """The kiosk ends by SIGTERM with everything written back: the key
    bindings as they were, no saved values left, no process of its own."""
    code = run.wait_exit(EXIT_TIMEOUT)
    c.equal("the kiosk ends by SIGTERM", code, -signal.SIGTERM)
    c.equal("the key bindings are restored", gsettings_values(run), original)
    c.equal("no saved key bindings are left for the next start",
            saved_keybindings(run), None)
    c.check("no process of the kiosk is left", no_process_left(run),
            "(left %r)" % run.session_pids())


def case_sigterm(run, c):
    """SIGTERM to every process of the kiosk, as a service manager stops
    it: the key bindings are written back before the kiosk ends."""
    original = start_locked_down(run, c)
    signal_session(run, signal.SIGTERM)
    check_ended_by_sigterm(run, c, original)


def case_sigterm_main(run, c):
    """SIGTERM to the kiosk's own process alone."""
    original = start_locked_down(run, c)
    os.kill(run.pid, signal.SIGTERM)
    code = run.wait_exit(EXIT_TIMEOUT)
    c.equal("the kiosk ends by SIGTERM", code, -signal.SIGTERM)
    c.equal("the key bindings are restored", gsettings_values(run), original)
    c.check("no process of the kiosk is left", no_process_left(run),
            "(left %r)" % run.session_pids())


def case_sigkill(run, c):
    """SIGKILL to every process of the kiosk: nothing can be written back
    then, so the next start writes the saved key bindings back."""
    original = start_locked_down(run, c)
    signal_session(run, signal.SIGKILL)
    code = run.wait_exit(EXIT_TIMEOUT)
    c.equal("the kiosk ends by SIGKILL", code, -signal.SIGKILL)
    c.equal("the key bindings stay switched off", gsettings_values(run),
            BLANKED)
    saved = saved_keybindings(run) or ""
    c.check("the user's key bindings are kept for the next start",
            all(value in saved for _, _, value in CUSTOM_GSETTINGS),
            "(file holds %r)" % saved)
    c.check("no process of the kiosk is left", no_process_left(run),
            "(left %r)" % run.session_pids())

    run.process = None
    run.start()
    run.main_window()
    run.wait_ready()
    c.check("the next start says it restores what was left switched off",
            "restoring gsettings left switched off by an earlier run"
            in run.log())
    c.equal("the next start switches the key bindings off again",
            gsettings_values(run), BLANKED)
    c.check("the next kiosk answers", ok(run.query("kiosk.version"), VERSION))
    code = run.close(timeout=60)
    c.equal("closing the next kiosk ends it with exit code 0", code, 0)
    c.equal("the user's own key bindings are back", gsettings_values(run),
            original)
    c.equal("no saved key bindings are left", saved_keybindings(run), None)


def case_sigterm_starting(run, c):
    """SIGTERM to the kiosk's own process while its key bindings are being
    switched off, as Chromium starts beside it: the kiosk ends by the signal
    once they are all off, after writing every one back."""
    original = gsettings_values(run)
    started = os.path.join(run.root, "hold-started")
    go = os.path.join(run.root, "hold-go")
    # The stand-in for gsettings keeps each write that switches a key binding
    # off waiting until the file `go` exists.
    run.env.update({
        "PATH": FAKE_BIN + os.pathsep + run.env.get("PATH", ""),
        "KIOSK_GSETTINGS_REAL": shutil.which("gsettings",
                                             path=run.env.get("PATH")),
        "KIOSK_GSETTINGS_HOLD_STARTED": started,
        "KIOSK_GSETTINGS_HOLD_GO": go})
    run.start()
    c.check("a write that switches a key binding off has started",
            xdesk.wait_for(lambda: os.path.exists(started), 60))
    os.kill(run.pid, signal.SIGTERM)
    # Time for the signal to arrive while the write waits (the outcome must
    # be the same if it comes later).
    time.sleep(0.2)
    open(go, "w").close()
    check_ended_by_sigterm(run, c, original)


CASES = {
    "engine_fails": case_engine_fails,
    "sigterm": case_sigterm,
    "sigterm_main": case_sigterm_main,
    "sigkill": case_sigkill,
    "sigterm_starting": case_sigterm_starting,
}


def main():
    options = {"gsettings": CUSTOM_GSETTINGS}
    return kiosk_e2e.main(
        {name: (case, options) for name, case in CASES.items()}, __doc__,
        tools=("gsettings",))


if __name__ == "__main__":
    sys.exit(main())
