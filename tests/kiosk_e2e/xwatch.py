"""Who has the X input focus, which window is on top and which keys another
client has grabbed, asked often and cheaply through an Xlib connection of
its own (ctypes), so that a focus change can be timed to a few milliseconds
without starting a tool per look."""

import ctypes
import ctypes.util
import os
import time

_ANY_PROPERTY_TYPE = 0
_SUCCESS = 0


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class _XIEventMask(ctypes.Structure):
    _fields_ = [("deviceid", ctypes.c_int), ("mask_len", ctypes.c_int),
                ("mask", ctypes.POINTER(ctypes.c_ubyte))]


class _XIGrabModifiers(ctypes.Structure):
    _fields_ = [("modifiers", ctypes.c_int), ("status", ctypes.c_int)]


_XI_ALL_MASTER_DEVICES = 1
_XI_KEY_PRESS = 2
_XI_KEY_RELEASE = 3
_GRAB_MODE_ASYNC = 1
# Modifier masks of the core protocol.
MODIFIERS = {"shift": 1, "ctrl": 4, "alt": 8, "super": 64}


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
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.restype = ctypes.c_ubyte
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    # Windows of other clients come and go while they are looked at.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                    ctypes.POINTER(_XErrorEvent))
    lib.XSetErrorHandler.argtypes = [handler_type]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    return lib, handler_type


class XWatch:
    """An X connection for looking at the focus, the stacking order and the
    key grabs of other clients."""

    def __init__(self):
        self._lib, handler_type = _load_xlib()
        self._xi_lib = None
        self._errors = []
        self._error_handler = handler_type(self._on_error)
        self._lib.XSetErrorHandler(self._error_handler)
        self._display = self._lib.XOpenDisplay(
            os.environ.get("DISPLAY", "").encode())
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = self._lib.XDefaultRootWindow(self._display)
        self._stacking = self._lib.XInternAtom(
            self._display, b"_NET_CLIENT_LIST_STACKING", 0)

    def _on_error(self, display, event):
        # Windows of other clients come and go while they are looked at.
        self._errors.append(event.contents.error_code)
        return 0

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

    def root(self):
        return self._root

    def top_level(self, window):
        """The child of the root window that holds |window| (its frame under
        a reparenting window manager)."""
        while True:
            parent = self.parent(window)
            if parent in (None, 0, self._root):
                return window
            window = parent

    def key_grabbed(self, combo, window=None):
        """True when another client holds a passive grab of |combo|
        ("alt+F4") on |window| (the root window by default): the X server
        refuses a second grab of the same key and modifiers. Window managers
        grab through the X Input Extension, so the probe does too."""
        *names, key = combo.split("+")
        modifiers = 0
        for name in names:
            modifiers |= MODIFIERS[name.lower()]
        keycode = self._lib.XKeysymToKeycode(
            self._display, self._lib.XStringToKeysym(key.encode()))
        if not keycode:
            raise ValueError("no key code for %r" % key)
        window = window or self._root
        xi = self._xi()
        bits = (ctypes.c_ubyte * 4)()
        bits[0] = (1 << _XI_KEY_PRESS) | (1 << _XI_KEY_RELEASE)
        mask = _XIEventMask(_XI_ALL_MASTER_DEVICES, len(bits),
                            ctypes.cast(bits, ctypes.POINTER(ctypes.c_ubyte)))
        grab = _XIGrabModifiers(modifiers, 0)
        failed = xi.XIGrabKeycode(self._display, _XI_ALL_MASTER_DEVICES,
                                  keycode, window, _GRAB_MODE_ASYNC,
                                  _GRAB_MODE_ASYNC, 0, ctypes.byref(mask), 1,
                                  ctypes.byref(grab))
        if failed == 0:
            release = _XIGrabModifiers(modifiers, 0)
            xi.XIUngrabKeycode(self._display, _XI_ALL_MASTER_DEVICES, keycode,
                               window, 1, ctypes.byref(release))
        self._lib.XSync(self._display, 0)
        return failed > 0

    def _xi(self):
        if self._xi_lib is None:
            xi = ctypes.CDLL(ctypes.util.find_library("Xi") or "libXi.so.6")
            xi.XIGrabKeycode.argtypes = [
                ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong,
                ctypes.c_int, ctypes.c_int, ctypes.c_int,
                ctypes.POINTER(_XIEventMask), ctypes.c_int,
                ctypes.POINTER(_XIGrabModifiers)]
            xi.XIUngrabKeycode.argtypes = [
                ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong,
                ctypes.c_int, ctypes.POINTER(_XIGrabModifiers)]
            xi.XIQueryVersion.argtypes = [ctypes.c_void_p,
                                          ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
            major, minor = ctypes.c_int(2), ctypes.c_int(2)
            if xi.XIQueryVersion(self._display, ctypes.byref(major),
                                 ctypes.byref(minor)) != _SUCCESS:
                raise RuntimeError("the X server lacks XInput 2")
            self._xi_lib = xi
        return self._xi_lib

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
