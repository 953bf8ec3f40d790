"""The X desktop as a user sees it: windows, their properties, the focus,
the clipboard and the keyboard, through xprop, xwininfo, xdotool and xclip,
and a few Xlib calls through ctypes for what those tools cannot send."""

import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import time

TOOLS = ("xprop", "xwininfo", "xdotool", "xclip", "import")


def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def _run(args, timeout=10):
    result = subprocess.run(args, capture_output=True, text=True,
                            timeout=timeout, check=False)
    return result.returncode, result.stdout


def _prop(window, name, root=False):
    args = ["xprop", "-root"] if root else ["xprop", "-id", str(window)]
    code, out = _run(args + [name])
    if code != 0 or "not found" in out or "no such atom" in out:
        return None
    return out.strip()


def client_windows():
    """The top-level windows that the window manager manages."""
    out = _prop(None, "_NET_CLIENT_LIST", root=True)
    if not out or "#" not in out:
        return []
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


def title(window):
    out = _prop(window, "_NET_WM_NAME")
    if out is None:
        return None
    match = re.search(r'= "(.*)"$', out)
    return match.group(1) if match else None


def wm_state(window):
    """The atoms of _NET_WM_STATE."""
    out = _prop(window, "_NET_WM_STATE")
    if not out or "=" not in out:
        return set()
    return {atom.strip() for atom in out.split("=", 1)[1].split(",")
            if atom.strip()}


def motif_decorations(window):
    """The decorations field of _MOTIF_WM_HINTS, or None without the hint."""
    out = _prop(window, "_MOTIF_WM_HINTS")
    if not out or "=" not in out:
        return None
    fields = [int(v.strip(), 0) for v in out.split("=", 1)[1].split(",")]
    if len(fields) < 3 or not fields[0] & 2:  # MWM_HINTS_DECORATIONS
        return None
    return fields[2]


def window_pid(window):
    out = _prop(window, "_NET_WM_PID")
    match = re.search(r"= (\d+)", out or "")
    return int(match.group(1)) if match else None


def attributes(window):
    code, out = _run(["xwininfo", "-id", str(window)])
    if code != 0:
        return {}
    info = {}
    for line in out.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            info[key.strip()] = value.strip()
    return info


def is_viewable(window):
    return attributes(window).get("Map State") == "IsViewable"


def viewable_override_redirect_windows():
    """Mapped windows that bypass the window manager (menus, bubbles)."""
    code, out = _run(["xwininfo", "-root", "-children"])
    if code != 0:
        return set()
    found = set()
    for match in re.finditer(r"^\s+(0x[0-9a-fA-F]+)", out, re.M):
        window = int(match.group(1), 16)
        info = attributes(window)
        if (info.get("Override Redirect State") == "yes" and
                info.get("Map State") == "IsViewable"):
            found.add(window)
    return found


def focused_window():
    code, out = _run(["xdotool", "getwindowfocus"])
    return int(out.strip()) if code == 0 and out.strip().isdigit() else None


def focus_window(window):
    _run(["xdotool", "windowfocus", str(window)])


def activate_window(window):
    _run(["xdotool", "windowactivate", str(window)])


def minimize_window(window):
    _run(["xdotool", "windowminimize", str(window)])


def key(*combos, window=None, delay_ms=60):
    args = ["xdotool", "key", "--delay", str(delay_ms)]
    if window is not None:
        args += ["--window", str(window)]
    _run(args + list(combos))


def move_pointer(x, y):
    _run(["xdotool", "mousemove", str(x), str(y)])


def click(x, y, button=1):
    move_pointer(x, y)
    _run(["xdotool", "click", str(button)])


def screenshot(path):
    _run(["import", "-window", "root", path], timeout=30)
    return path


def client_area(window):
    """The inside of |window| on the screen: (x, y, width, height), or None
    once the window is gone."""
    info = attributes(window)
    try:
        return tuple(int(info[key]) for key in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width",
            "Height"))
    except (KeyError, ValueError):
        return None


def screen_colours(path, area=None):
    """Takes a screenshot into |path|; the distinct colours of its |area|
    (x, y, width, height), or of the whole screen. Needs ImageMagick's
    convert."""
    crop = ["-crop", "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1]),
            "+repage"] if area else []
    _, out = _run(["convert", screenshot(path)] + crop +
                  ["-format", "%c", "histogram:info:-"], timeout=30)
    return {tuple(int(v) for v in match.groups())
            for match in re.finditer(r"\(\s*(\d+),\s*(\d+),\s*(\d+)", out)}


# Lays a cover of one flat colour over the whole page, above everything the
# page shows, and runs |setup| with the cover as `cover`. The cover is made
# once; a later script finds it again and runs its own setup.
_COVER = r"""(() => {
  let cover = document.getElementById('e2e-cover');
  if (!cover) {
    cover = document.createElement('%(tag)s');
    cover.id = 'e2e-cover';
    cover.style.cssText = 'position:fixed;inset:0;display:block;' +
        'z-index:2147483647;outline:none;cursor:none;' +
        'background:%(colour)s';
    document.body.appendChild(cover);
    document.documentElement.style.overflow = 'hidden';
  }
  %(setup)s
  return true;
})()"""


def cover_script(rgb, tag, setup):
    """A page script that lays the cover of colour |rgb| (an element named
    |tag|, id e2e-cover) and runs the script text |setup| on it; the
    script's value is true."""
    return _COVER % {"tag": tag, "colour": css_colour(rgb), "setup": setup}


def css_colour(rgb):
    return "rgb(%d,%d,%d)" % tuple(rgb)


def clipboard_set(text, selection="clipboard"):
    """Starts xclip as the selection's owner; it serves until replaced."""
    process = subprocess.Popen(["xclip", "-selection", selection, "-i"],
                               stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    process.communicate(text.encode(), timeout=10)
    # xclip serves from a child of its own, which takes the selection a
    # moment after the parent has ended.
    wait_for(lambda: clipboard_get(selection) == text, 5)


def clipboard_get(selection="clipboard"):
    """The selection's text, or None when nobody offers one."""
    code, out = _run(["xclip", "-selection", selection, "-o"], timeout=10)
    return out if code == 0 else None


# Xlib through ctypes: client messages that no installed tool sends.

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_NO_EVENT_MASK = 0
_SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def close_window(window):
    """Asks the window to close, as a click on its close button does: the
    window manager's _NET_CLOSE_WINDOW request, which openbox turns into
    WM_DELETE_WINDOW for the client."""
    lib = _xlib()
    display = lib.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        root = lib.XDefaultRootWindow(display)
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(
            display, b"_NET_CLOSE_WINDOW", 0)
        event.xclient.format = 32
        event.xclient.data[0] = 0  # CurrentTime
        event.xclient.data[1] = 2  # source: a pager, i.e. the user
        lib.XSendEvent(display, root, 0, _SUBSTRUCTURE_MASKS,
                       ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


def change_wm_state(window, add, *atoms):
    """Asks the window manager to add or remove _NET_WM_STATE atoms, as a
    pager or a task bar does."""
    lib = _xlib()
    display = lib.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(display, b"_NET_WM_STATE",
                                                     0)
        event.xclient.format = 32
        event.xclient.data[0] = 1 if add else 0
        for index, atom in enumerate(atoms[:2]):
            event.xclient.data[1 + index] = lib.XInternAtom(
                display, atom.encode(), 0)
        event.xclient.data[3] = 2  # source: a pager, i.e. the user
        lib.XSendEvent(display, lib.XDefaultRootWindow(display), 0,
                       _SUBSTRUCTURE_MASKS, ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


def wait_for(predicate, timeout, interval=0.1):
    """Polls until predicate() gives a true value; returns that value, or
    the last (false) one at the time-out."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)
