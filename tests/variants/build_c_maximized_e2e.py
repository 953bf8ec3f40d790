#!/usr/bin/env python3
"""kiosk-build-c started with --start-maximized: the window manager holds
its window maximised, and the program never sets it to full screen. The
real program on the display that DISPLAY names (tests/support/with-x).

  build_c_maximized_e2e.py --program build/.../kiosk-build-c
                           --origin https://app.tarnwell.test/
                           --startup-url https://release.tarnwell.test/student

Prints its checks and ends with "N passed, N failed"; exits non-zero when a
check failed. A missing tool is a failure."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kiosk_e2e"))

import xdesk  # noqa: E402
from kiosk_e2e import (MAXIMIZED, Checks,  # noqa: E402
                       missing_requirements, report_missing, run_checked)
from variant_e2e import (COLUMNS, VariantRun,  # noqa: E402
                         parse_arguments, unreachable_start)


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
    args = parse_arguments(__doc__)

    missing = missing_requirements("gsettings")
    if missing:
        return report_missing(missing)

    program_args = ["--start-maximized"] + unreachable_start(args)[0]

    name = os.path.basename(args.program)
    c = Checks(name)
    run_checked(c, lambda: VariantRun(args.program, COLUMNS[name],
                                      program_args),
                lambda run: check_maximized(run, c), keep=args.keep)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
