"""Who has the X input focus and which window is on top, asked often and
cheaply through an Xlib connection of its own (ctypes), so that a focus
change can be timed to a few milliseconds without starting a tool per look."""

import ctypes
import ctypes.util
import os
import time

_ANY_PROPERTY_TYPE = 0
_SUCCESS = 0


def _load_xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetInputFocus.argtypes = [ctypes.c_void_p,
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int)]
    lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    lib.XQueryTree.restype = ctypes.c_int
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
        ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    lib.XGetWindowProperty.restype = ctypes.c_int
    lib.XFree.argtypes = [ctypes.c_void_p]
    # Windows of other clients come and go while they are looked at.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_void_p)
    lib.XSetErrorHandler.argtypes = [handler_type]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    return lib, handler_type


class FocusWatch:
    """An X connection for looking at the focus and the stacking order."""

    def __init__(self):
        self._lib, handler_type = _load_xlib()
        self._ignore_errors = handler_type(lambda display, event: 0)
        self._lib.XSetErrorHandler(self._ignore_errors)
        self._display = self._lib.XOpenDisplay(
            os.environ.get("DISPLAY", "").encode())
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = self._lib.XDefaultRootWindow(self._display)
        self._stacking = self._lib.XInternAtom(
            self._display, b"_NET_CLIENT_LIST_STACKING", 0)

    def close(self):
        if self._display:
            self._lib.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def focus(self):
        """The focus window: an id, or 0 (None) or 1 (PointerRoot)."""
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        self._lib.XGetInputFocus(self._display, ctypes.byref(window),
                                 ctypes.byref(revert))
        return window.value

    def parent(self, window):
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self._lib.XQueryTree(self._display, window, ctypes.byref(root),
                                    ctypes.byref(parent),
                                    ctypes.byref(children),
                                    ctypes.byref(count)):
            return None
        if children:
            self._lib.XFree(children)
        return parent.value

    def is_within(self, window, ancestor):
        """True when |window| is |ancestor| or lies inside it."""
        while window and window not in (0, 1, self._root):
            if window == ancestor:
                return True
            window = self.parent(window)
        return False

    def kiosk_has_focus(self, kiosk):
        return self.is_within(self.focus(), kiosk)

    def stacking(self):
        """The managed windows, bottom first (_NET_CLIENT_LIST_STACKING)."""
        kind = ctypes.c_ulong()
        item_format = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if self._lib.XGetWindowProperty(
                self._display, self._root, self._stacking, 0, 4096, 0,
                _ANY_PROPERTY_TYPE, ctypes.byref(kind),
                ctypes.byref(item_format), ctypes.byref(count),
                ctypes.byref(after), ctypes.byref(data)) != _SUCCESS:
            return []
        if not data:
            return []
        items = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        windows = [items[i] for i in range(count.value)]
        self._lib.XFree(data)
        return windows

    def on_top(self, kiosk):
        """True when no managed window is stacked above |kiosk|."""
        windows = self.stacking()
        return bool(windows) and windows[-1] == kiosk

    def time_until(self, predicate, limit, interval=0.005):
        """Seconds until predicate() holds, looking every |interval|; None
        when it did not hold within |limit| seconds."""
        start = time.monotonic()
        while True:
            if predicate():
                return time.monotonic() - start
            if time.monotonic() - start >= limit:
                return None
            time.sleep(interval)
