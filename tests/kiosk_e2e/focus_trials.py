"""Tries to take the input focus away from a running kiosk, as another
program or a student would, and records for each try how long the focus
stayed away and whether the kiosk window ended on top. Used by the
end-to-end tests (which check the end state of every try) and by
benchmarks/desktop/focus_steals.sh (which prints the figures).

Kinds of tries:
  wm_activation  the window manager activates the kiosk, then another
                 window is activated once
  refused_popup  a click on a page button whose window.open with window
                 features is refused, then another window is activated once
  new_window     a new top-level window (xmessage) is mapped
  repeated       another window is activated several times in a row"""

import subprocess
import time

import xdesk
from xwatch import XWatch

KINDS = ("wm_activation", "refused_popup", "new_window", "repeated")

# How long each try is watched after the steal; the focus must be back and
# the kiosk on top at its end.
WATCH_SECONDS = 2.5
# Steals in a row of a "repeated" try, and the pause between two of them.
REPEATED_STEALS = 4
REPEATED_GAP_SECONDS = 0.15

# A page button that asks for a popup with window features; the kiosk
# refuses every new window.
POPUP_BUTTON = (200, 300)
_POPUP_BUTTON_JS = """(function () {
  var old = document.getElementById('popup-button');
  if (old) { old.remove(); }
  var button = document.createElement('button');
  button.id = 'popup-button';
  button.textContent = 'popup';
  button.style.cssText = 'position:fixed;left:%dpx;top:%dpx;' +
      'width:120px;height:60px;transform:translate(-50%%,-50%%);z-index:9';
  button.onclick = function () {
    window.popupResult = String(window.open('https://app.tarnwell.test/p',
        'extra' + Date.now(), 'width=300,height=300'));
    window.popupClicks = (window.popupClicks || 0) + 1;
  };
  document.body.appendChild(button);
  return 'ready';
})()""" % POPUP_BUTTON


def _xmessage(text, geometry="+40+40"):
    return subprocess.Popen(["xmessage", "-geometry", geometry, text],
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


class Outcome:
    """One try: the longest time the focus was away (seconds), whether it
    was back at the end, and whether the kiosk window was on top then."""

    def __init__(self, kind, away, back, on_top, note=""):
        self.kind = kind
        self.away = away
        self.back = back
        self.on_top = on_top
        self.note = note

    def held(self, bound):
        """True when the focus was away longer than |bound|, or not back."""
        return not self.back or self.away > bound

    def __repr__(self):
        return "%s(away %.3fs, back %s, on top %s%s)" % (
            self.kind, self.away, self.back, self.on_top,
            ", " + self.note if self.note else "")


class _Sampler:
    """Looks at the focus every few milliseconds and keeps the longest
    stretch that it was away from the kiosk window."""

    def __init__(self, watch, window):
        self.watch = watch
        self.window = window
        self.longest_away = 0.0
        self.away_since = None

    def sample(self, seconds):
        end = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            if self.watch.kiosk_has_focus(self.window):
                if self.away_since is not None:
                    self.longest_away = max(self.longest_away,
                                            now - self.away_since)
                    self.away_since = None
            elif self.away_since is None:
                self.away_since = now
            if now >= end:
                return
            time.sleep(0.005)

    def longest(self):
        if self.away_since is None:
            return self.longest_away
        return max(self.longest_away, time.monotonic() - self.away_since)


class Trials:
    """Tries against one running kiosk window."""

    def __init__(self, run, window):
        self.run = run
        self.window = window
        self.watch = XWatch()
        self.other = None

    def close(self):
        self._stop_other()
        self.watch.close()

    def _stop_other(self):
        if self.other is not None:
            self.other.kill()
            self.other.wait()
            self.other = None

    def _foreign_window(self):
        """A window of another program to hand the focus to."""
        if self.other is None or self.other.poll() is not None:
            kiosk = set(self.run.kiosk_windows())
            before = set(xdesk.client_windows()) - kiosk
            self.other = _xmessage("another program")
            found = xdesk.wait_for(
                lambda: set(xdesk.client_windows()) - kiosk - before, 20)
            if not found:
                raise RuntimeError("the other program's window did not "
                                   "appear")
            self.other_window = sorted(found)[0]
            self._settle()
        return self.other_window

    def _settle(self, limit=10):
        """Waits until the kiosk has the focus and is on top again."""
        self.watch.time_until(
            lambda: self.watch.kiosk_has_focus(self.window) and
            self.watch.on_top(self.window), limit, interval=0.02)

    def _watch(self, kind, seconds=WATCH_SECONDS, sampler=None):
        """Samples the focus for |seconds| (on from |sampler|)."""
        sampler = sampler or _Sampler(self.watch, self.window)
        sampler.sample(seconds)
        return Outcome(kind, sampler.longest(), sampler.away_since is None,
                       self.watch.on_top(self.window))

    def _steal(self):
        xdesk.activate_window(self._foreign_window())

    def wm_activation(self):
        self._foreign_window()
        xdesk.activate_window(self.window)
        self._settle()
        time.sleep(0.3)
        self._steal()
        return self._watch("wm_activation")

    def refused_popup(self):
        self._foreign_window()
        self._settle()
        if (self.run.evaluate(_POPUP_BUTTON_JS) or {}).get("value") != "ready":
            raise RuntimeError("the page did not take the popup button")
        clicks = (self.run.evaluate("window.popupClicks || 0") or {}).get(
            "value", 0)
        xdesk.click(*POPUP_BUTTON)
        clicked = xdesk.wait_for(
            lambda: (self.run.evaluate("window.popupClicks || 0") or {}).get(
                "value", 0) > clicks, 10)
        time.sleep(0.5)
        self._steal()
        outcome = self._watch("refused_popup")
        result = (self.run.evaluate("window.popupResult") or {}).get("value")
        outcome.note = "popup %s, window.open gave %s" % (
            "clicked" if clicked else "NOT clicked", result)
        outcome.clicked = bool(clicked)
        return outcome

    def new_window(self):
        self._stop_other()
        self._settle()
        kiosk = set(self.run.kiosk_windows())
        before = set(xdesk.client_windows()) - kiosk
        message = _xmessage("a new window", geometry="+300+200")
        try:
            appeared = xdesk.wait_for(
                lambda: set(xdesk.client_windows()) - kiosk - before, 20,
                interval=0.01)
            outcome = self._watch("new_window")
            if not appeared:
                outcome.note = "the new window did not appear"
                outcome.back = False
            return outcome
        finally:
            message.kill()
            message.wait()

    def repeated(self):
        self._foreign_window()
        self._settle()
        sampler = _Sampler(self.watch, self.window)
        for _ in range(REPEATED_STEALS - 1):
            self._steal()
            sampler.sample(REPEATED_GAP_SECONDS)
        self._steal()
        return self._watch("repeated", sampler=sampler)

    def run_kind(self, kind):
        return getattr(self, kind)()
