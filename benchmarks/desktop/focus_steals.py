#!/usr/bin/env python3
"""Figures of the focus keeper: how long another window keeps the input
focus taken from the running kiosk, over many tries of each kind (see
tests/kiosk_e2e/focus_trials.py), on the display that DISPLAY names.

  focus_steals.py --program build/default/src/kiosk/kiosk-linux [--tries N]

benchmarks/desktop/focus_steals.sh runs it under openbox and under mutter.

Prints one line per try and one summary line per kind:
  <kind>: <tries> tries, <n> held > 0.5 s, <n> not on top, longest away <s>"""

import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "kiosk_e2e"))

import focus_trials  # noqa: E402
from kiosk_run import KioskRun  # noqa: E402

BOUND_SECONDS = 0.5


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--tries", type=int, default=20)
    parser.add_argument("--kinds", nargs="*", default=list(focus_trials.KINDS),
                        choices=focus_trials.KINDS)
    args = parser.parse_args()

    run = KioskRun(args.program)
    trials = None
    summary = []
    try:
        run.start()
        window = run.main_window()
        run.wait_ready()
        trials = focus_trials.Trials(run, window)
        for kind in args.kinds:
            outcomes = []
            for number in range(args.tries):
                outcome = trials.run_kind(kind)
                outcomes.append(outcome)
                print("  %s %2d: %r" % (kind, number + 1, outcome), flush=True)
            held = sum(1 for o in outcomes if o.held(BOUND_SECONDS))
            below = sum(1 for o in outcomes if not o.on_top)
            aways = [o.away for o in outcomes]
            summary.append(
                "%s: %d tries, %d held > %.1f s, %d not on top, longest away "
                "%.3f s, median %.3f s" % (kind, len(outcomes), held,
                                          BOUND_SECONDS, below, max(aways),
                                          statistics.median(aways)))
    finally:
        if trials is not None:
            trials.close()
        run.cleanup()
    wm = os.environ.get("WITH_X_WM", "openbox")
    for line in summary:
        print("[%s] %s" % (wm, line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
