#!/usr/bin/env python3
"""kiosk-build-c started with --start-maximized: the window manager holds
its window maximised, and the program never sets it to full screen. The
real program on the display that DISPLAY names (tests/support/with-x).

  build_c_maximized_e2e.py --program build/.../kiosk-build-c
                           --origin https://app.tarnwell.test/
                           --startup-url https://release.tarnwell.test/student

Prints its checks and ends with "N passed, N failed"; exits non-zero when a
check failed. A missing tool is a failure."""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kiosk_e2e"))

import xdesk  # noqa: E402
from kiosk_e2e import (MAXIMIZED, Checks,  # noqa: E402
                       missing_requirements, report_missing, run_checked)
from variant_e2e import COLUMNS, VariantRun  # noqa: E402


def check_maximized(run, c):
    run.start(*run.args)
    window = run.main_window()
    run.wait_ready(timeout=90)
    c.check("the window is maximised",
            xdesk.wait_for(lambda: MAXIMIZED <= xdesk.wm_state(window), 20),
            repr(xdesk.wm_state(window)))
    # Give a full-screen request the time it would take to show.
    time.sleep(3)
    state = xdesk.wm_state(window)
    c.check("the window is not full screen",
            "_NET_WM_STATE_FULLSCREEN" not in state, repr(state))
    c.check("the window stays maximised", MAXIMIZED <= state, repr(state))
    c.equal("closing the window ends the program with exit code 0",
            run.close(timeout=60), 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--origin", required=True,
                        help="the kiosk web origin, with its final slash")
    parser.add_argument("--startup-url", required=True,
                        help="the program's start URL")
    parser.add_argument("--keep", action="store_true",
                        help="keep the run folder")
    args = parser.parse_args()

    missing = missing_requirements("gsettings")
    if missing:
        return report_missing(missing)

    # The start host is made unreachable, so the program shows its error
    # page, which the run's resource folder answers with the test page.
    program_args = ["--start-maximized"]
    if not args.startup_url.startswith(args.origin):
        host = args.startup_url.split("/")[2]
        program_args.append("--host-resolver-rules=MAP %s ~NOTFOUND" % host)

    name = os.path.basename(args.program)
    c = Checks(name)
    run_checked(c, lambda: VariantRun(args.program, COLUMNS[name].data_folder,
                                      program_args),
                lambda run: check_maximized(run, c), keep=args.keep)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
