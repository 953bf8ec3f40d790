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

import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "variants"))

import kiosk_e2e  # noqa: E402
import xdesk  # noqa: E402
from kiosk_run import KioskError  # noqa: E402
from variant_e2e import (COLUMNS, VariantRun,  # noqa: E402
                         start_arguments, unreachable_start)

COVER_RGB = (0, 119, 170)
# How long the screen is watched for a notice: Chromium shows its hint for
# some seconds after the page enters full screen, and the link's address for
# as long as the pointer is over the link.
WATCH_SECONDS = 3

# Set up on the cover, which shows in the page's background and in the
# backdrop of full screen too, so that the page looks the same whatever it
# does; a click on the cover calls window.__request with the cover, in the
# click's user gesture. `extra` is more script text.
COVER = r"""const style = document.createElement('style');
  style.textContent = 'html, body, ::backdrop { background: %s !important; }';
  document.head.appendChild(style);
  window.__seen = {over: false, keys: []};
  cover.addEventListener('mouseover', () => { window.__seen.over = true; });
  cover.addEventListener('click', (event) => {
    event.preventDefault();
    if (window.__request) window.__request(cover);
  });
  addEventListener('keydown', (event) => {
    window.__seen.keys.push(event.key);
  }, true);
  %s"""


def notice_free(run, window, what):
    """Watches the window's inside for WATCH_SECONDS; the first picture
    that shows anything but the cover, or None."""
    end = time.monotonic() + WATCH_SECONDS
    shot = 0
    while True:
        area = xdesk.client_area(window)
        if area is None:
            return "the window is gone"
        path = os.path.join(run.root, "%s-%d.png" % (what, shot))
        seen = xdesk.screen_colours(path, area)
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
        run.start(*run.args)
        self.window = run.main_window()
        run.wait_ready(timeout=90)

    def cover(self, tag, extra=""):
        script = COVER % (xdesk.css_colour(COVER_RGB), extra)
        if not self.run.value(xdesk.cover_script(COVER_RGB, tag, script)):
            raise KioskError("the page did not take its cover")

        def shown():
            area = xdesk.client_area(self.window)
            path = os.path.join(self.run.root, "cover.png")
            return area and xdesk.screen_colours(path, area) == {COVER_RGB}

        if not xdesk.wait_for(shown, 30, interval=0.5):
            raise KioskError("the cover did not show")

    def centre(self):
        x, y, width, height = xdesk.client_area(self.window)
        return x + width // 2, y + height // 2


def case_link_address(run, c):
    """The pointer rests on a link: no address shows at the window's foot."""
    page = Page(run)
    page.cover("a", extra="cover.href = 'https://example.test/' + "
               "'a/long/path/that/a/notice/would/show';")
    x, y = page.centre()
    for dx in (0, 7, 14):
        xdesk.move_pointer(x + dx, y + dx)
        over = xdesk.wait_for(lambda: run.value("window.__seen.over"), 5)
        if over:
            break
    c.check("the page sees the pointer over the link", over)
    shown = notice_free(run, page.window, "link")
    c.check("no address of the link shows", shown is None, "(%s)" % shown)
    c.equal("the program shows its one window", run.kiosk_windows(),
            [page.window])


# What a page may ask for that Chromium tells the user how to leave with Esc:
# (name, the request, true once granted, true once left).
EXCLUSIVE_ACCESS = [
    ("element full screen", "(cover) => cover.requestFullscreen()",
     "document.fullscreenElement === document.getElementById('e2e-cover')"
     " && innerWidth === screen.width",
     "document.fullscreenElement === null"),
    ("pointer lock", "(cover) => cover.requestPointerLock()",
     "document.pointerLockElement === document.getElementById('e2e-cover')",
     "document.pointerLockElement === null"),
]


def case_esc_notice(run, c):
    """The page enters element full screen or locks the pointer: no hint to
    press Esc shows; Esc still leaves, and the next Esc reaches the page."""
    page = Page(run)
    page.cover("div")
    full_screen = run.column.fullscreen
    for name, request, granted, left in EXCLUSIVE_ACCESS:
        run.value("window.__request = %s" % request)
        x, y = page.centre()
        xdesk.activate_window(page.window)
        xdesk.click(x, y)
        if not c.check("the page gets %s" % name,
                       xdesk.wait_for(lambda: run.value(granted), 20)):
            continue
        shown = notice_free(run, page.window, re.sub(r"\W+", "_", name))
        c.check("%s: no hint to press Esc shows" % name, shown is None,
                "(%s)" % shown)

        xdesk.key("Escape")
        c.check("%s: Esc leaves it" % name,
                xdesk.wait_for(lambda: run.value(left), 20))
        c.check("%s: the window is %sfull screen, as before" %
                (name, "" if full_screen else "not "),
                xdesk.wait_for(lambda: ("_NET_WM_STATE_FULLSCREEN" in
                                        xdesk.wm_state(page.window)) ==
                               full_screen, 20),
                repr(xdesk.wm_state(page.window)))
        run.value("window.__seen.keys = []")
        xdesk.key("Escape")
        c.check("%s: the next Esc reaches the page" % name,
                xdesk.wait_for(lambda: "Escape" in (
                    run.value("window.__seen.keys") or []), 10))
    c.equal("the program shows its one window", run.kiosk_windows(),
            [page.window])


CASES = {
    "link_address": case_link_address,
    "esc_notice": case_esc_notice,
}


def make_run(args):
    """The program with the test page as its start or error page."""
    return VariantRun(args.program, COLUMNS[os.path.basename(args.program)],
                      unreachable_start(args)[0])


def main():
    return kiosk_e2e.main({name: (case, {}) for name, case in CASES.items()},
                          __doc__, tools=("convert", "gsettings"),
                          make_run=make_run, arguments=start_arguments)


if __name__ == "__main__":
    sys.exit(main())
