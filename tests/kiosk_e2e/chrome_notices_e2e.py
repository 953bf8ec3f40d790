#!/usr/bin/env python3
"""End-to-end tests that Chromium shows none of its own notices over the
page of a kiosk program: no address of the link under the pointer at the
foot of the window, no hint to press Esc when the page enters element full
screen. The real program on the display that DISPLAY names
(tests/support/with-x), with the test page as its start or error page (see
tests/variants/variant_e2e.py).

  chrome_notices_e2e.py --program build/.../kiosk-build-a
                        --origin https://app.tarnwell.test/
                        --startup-url https://uat.customer.test/student CASE

The page lays a cover of one flat colour over itself; each check looks at
the screen over the window's inside, which must show that colour alone. The
run ends with "N passed, N failed"."""

import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "variants"))

import xdesk  # noqa: E402
from kiosk_e2e import (Checks, missing_requirements,  # noqa: E402
                       report_missing, run_checked)
from kiosk_run import KioskError  # noqa: E402
from variant_e2e import COLUMNS, VariantRun, unreachable_start  # noqa: E402

COVER_RGB = (0, 119, 170)
# How long the screen is watched for a notice: Chromium shows its hint for
# some seconds after the page enters full screen, and the link's address for
# as long as the pointer is over the link.
WATCH_SECONDS = 3

# Lays a cover of one colour over the whole page, the page's background and
# the backdrop of full screen, so that the page looks the same whatever it
# does. `tag` is the cover's element; a click on it calls window.__request
# with the cover, in the click's user gesture.
COVER = r"""(() => {
  const colour = 'rgb(%d,%d,%d)';
  const style = document.createElement('style');
  style.textContent = 'html, body, ::backdrop { background: ' + colour +
      ' !important; } #notice-cover { position: fixed; inset: 0;' +
      ' display: block; z-index: 2147483647; outline: none;' +
      ' cursor: none; background: ' + colour + '; }';
  document.head.appendChild(style);
  document.documentElement.style.overflow = 'hidden';
  const cover = document.createElement('%s');
  cover.id = 'notice-cover';
  window.__seen = {over: false, keys: []};
  cover.addEventListener('mouseover', () => { window.__seen.over = true; });
  cover.addEventListener('click', (event) => {
    event.preventDefault();
    if (window.__request) window.__request(cover);
  });
  addEventListener('keydown', (event) => {
    window.__seen.keys.push(event.key);
  }, true);
  %s
  document.body.appendChild(cover);
  return true;
})()"""


def client_area(window):
    """The inside of `window` on the screen: (x, y, width, height)."""
    info = xdesk.attributes(window)
    try:
        return tuple(int(info[key]) for key in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width",
            "Height"))
    except (KeyError, ValueError):
        return None


def colours(run, area, name):
    """The distinct colours of `area` of the screen, and the picture."""
    path = xdesk.screenshot(os.path.join(run.root, name + ".png"))
    x, y, width, height = area
    out = subprocess.run(
        ["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
         "+repage", "-format", "%c", "histogram:info:-"],
        capture_output=True, text=True, check=False).stdout
    found = re.finditer(r"\(\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return {tuple(int(v) for v in match.groups()) for match in found}, path


def notice_free(run, window, what):
    """Watches the window's inside for WATCH_SECONDS; the first picture
    that shows anything but the cover, or None."""
    end = time.monotonic() + WATCH_SECONDS
    shot = 0
    while True:
        area = client_area(window)
        if area is None:
            return "the window is gone"
        seen, path = colours(run, area, "%s-%d" % (what, shot))
        if seen != {COVER_RGB}:
            return "%s shows %r" % (path, sorted(seen)[:6])
        shot += 1
        if time.monotonic() > end:
            return None
        time.sleep(0.25)


class Page:
    """The program showing the test page under a cover."""

    def __init__(self, run):
        self.run = run
        self.column = COLUMNS[os.path.basename(run.program)]
        run.start(*run.args)
        self.window = run.main_window()
        run.wait_ready(timeout=90)

    def value(self, js):
        reply = self.run.evaluate(js) or {}
        return reply.get("value") if reply.get("ok") else None

    def cover(self, tag, extra=""):
        if not self.value(COVER % (COVER_RGB + (tag, extra))):
            raise KioskError("the page did not take its cover")
        def shown():
            area = client_area(self.window)
            return area and colours(self.run, area, "cover")[0] == {COVER_RGB}

        if not xdesk.wait_for(shown, 30, interval=0.5):
            raise KioskError("the cover did not show")

    def centre(self):
        x, y, width, height = client_area(self.window)
        return x + width // 2, y + height // 2


def case_link_address(run, c):
    """The pointer rests on a link: no address shows at the window's foot."""
    page = Page(run)
    page.cover("a", extra="cover.href = 'https://example.test/' + "
               "'a/long/path/that/a/notice/would/show';")
    x, y = page.centre()
    for dx in (0, 7, 14):
        subprocess.run(["xdotool", "mousemove", str(x + dx), str(y + dx)],
                       check=False)
        time.sleep(0.2)
    c.check("the page sees the pointer over the link",
            xdesk.wait_for(lambda: page.value("window.__seen.over"), 10))
    shown = notice_free(run, page.window, "link")
    c.check("no address of the link shows", shown is None, "(%s)" % shown)
    c.equal("the program shows its one window", run.kiosk_windows(),
            [page.window])


# What a page may ask for that Chromium tells the user how to leave with Esc:
# (name, the request, true once granted, true once left).
EXCLUSIVE_ACCESS = [
    ("element full screen", "(cover) => cover.requestFullscreen()",
     "document.fullscreenElement === document.getElementById('notice-cover')"
     " && innerWidth === screen.width",
     "document.fullscreenElement === null"),
    ("pointer lock", "(cover) => cover.requestPointerLock()",
     "document.pointerLockElement === document.getElementById('notice-cover')",
     "document.pointerLockElement === null"),
]


def case_esc_notice(run, c):
    """The page enters element full screen or locks the pointer: no hint to
    press Esc shows; Esc still leaves, and the next Esc reaches the page."""
    page = Page(run)
    page.cover("div")
    full_screen = page.column.fullscreen
    for name, request, granted, left in EXCLUSIVE_ACCESS:
        page.value("window.__request = %s" % request)
        x, y = page.centre()
        xdesk.activate_window(page.window)
        xdesk.click(x, y)
        if not c.check("the page gets %s" % name,
                       xdesk.wait_for(lambda: page.value(granted), 20)):
            continue
        shown = notice_free(run, page.window, re.sub(r"\W+", "_", name))
        c.check("%s: no hint to press Esc shows" % name, shown is None,
                "(%s)" % shown)

        xdesk.key("Escape")
        c.check("%s: Esc leaves it" % name,
                xdesk.wait_for(lambda: page.value(left), 20))
        c.check("%s: the window is %sfull screen, as before" %
                (name, "" if full_screen else "not "),
                xdesk.wait_for(lambda: ("_NET_WM_STATE_FULLSCREEN" in
                                        xdesk.wm_state(page.window)) ==
                               full_screen, 20),
                repr(xdesk.wm_state(page.window)))
        page.value("window.__seen.keys = []")
        xdesk.key("Escape")
        c.check("%s: the next Esc reaches the page" % name,
                xdesk.wait_for(lambda: "Escape" in (
                    page.value("window.__seen.keys") or []), 10))
    c.equal("the program shows its one window", run.kiosk_windows(),
            [page.window])


CASES = {
    "link_address": case_link_address,
    "esc_notice": case_esc_notice,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--origin", required=True)
    parser.add_argument("--startup-url", required=True)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    args = parser.parse_args()

    missing = missing_requirements("convert", "gsettings")
    if missing:
        return report_missing(missing)
    name = os.path.basename(args.program)
    program_args = unreachable_start(args)[0]
    passed = failed = 0
    for case in args.cases:
        c = Checks(case)
        run_checked(c, lambda: VariantRun(args.program,
                                          COLUMNS[name].data_folder,
                                          program_args),
                    lambda run: CASES[case](run, c), keep=args.keep)
        passed += c.passed
        failed += c.failed
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
