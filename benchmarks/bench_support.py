"""What the benchmarks of the real programs share: a local HTTPS server for
the page that both sides load, a fresh sandbox for each start of a kiosk
program or of bare Chromium, a watcher of the X server that notes when a
window turns full screen, and the memory of a whole process tree.

Every page both sides load comes from one server on 127.0.0.1 with a
certificate of its own; Chromium's host resolver maps the program's start
host to it and certificate errors are ignored, so the kiosk program and bare
Chromium load the very same bytes over the same kind of connection."""

import ctypes
import ctypes.util
import http.server
import os
import queue
import select
import shutil
import signal
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse

CHROMIUM = "/usr/lib/chromium/chromium"

# The switches the runtime gives Chromium, less the DevTools pipe, which bare
# Chromium has no use for.
RUNTIME_SWITCHES = [
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-networking",
    "--ozone-platform=x11",
    "--password-store=basic",
    "--hide-crash-restore-bubble",
    "--disable-auto-reload",
]
if os.geteuid() == 0:
    RUNTIME_SWITCHES += ["--no-sandbox", "--test-type"]


def now_ms():
    return time.time() * 1000.0


class BenchError(Exception):
    pass


def require_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.access(CHROMIUM, os.X_OK):
        missing.append(CHROMIUM)
    if missing:
        raise BenchError("missing: " + ", ".join(missing))


# The page server.

class PageServer:
    """Serves `page` (bytes) for every path but /report, over HTTPS on
    127.0.0.1. GET /report?<query> puts the query's fields (a dict) on
    `reports`."""

    def __init__(self, work, page, headers=None):
        self.page = page
        self.headers = headers or {}
        self.reports = queue.Queue()
        cert = os.path.join(work, "cert.pem")
        key = os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                        "-subj", "/CN=bench.test"], check=True,
                       capture_output=True, timeout=60)
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlparse(self.path)
                if url.path == "/report":
                    fields = {k: v[0] for k, v in
                              urllib.parse.parse_qs(url.query).items()}
                    server.reports.put(fields)
                    body, kind = b"", "text/plain"
                elif url.path == "/favicon.ico":
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                else:
                    body, kind = server.page, "text/html; charset=utf-8"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in server.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                     Handler)
        self.httpd.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket,
                                                server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever,
                                       daemon=True)
        self.thread.start()

    def resolver_switches(self, host):
        return ["--host-resolver-rules=MAP %s 127.0.0.1:%d" % (host, self.port),
                "--ignore-certificate-errors"]

    def drain(self):
        while not self.reports.empty():
            self.reports.get_nowait()

    def next_report(self, timeout):
        try:
            return self.reports.get(timeout=timeout)
        except queue.Empty:
            return None

    def stop(self):
        self.httpd.shutdown()


# Sandboxes and processes.

class Sandbox:
    """A fresh HOME, settings folder and runtime folder for one start."""

    def __init__(self, work, name):
        self.root = tempfile.mkdtemp(prefix=name + "-", dir=work)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        runtime = os.path.join(self.root, "runtime")
        for folder in (self.home, self.config):
            os.makedirs(folder)
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        self.env = dict(os.environ)
        self.env.update({"HOME": self.home, "XDG_CONFIG_HOME": self.config,
                         "XDG_RUNTIME_DIR": runtime,
                         "GSETTINGS_BACKEND": "keyfile"})
        for name in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
            self.env.pop(name, None)
        self.dbus_pid = None

    def use_dconf(self):
        """Settings through dconf on a session bus of the sandbox's own, with
        the settings service already running, as on a GNOME desktop."""
        self.env.pop("GSETTINGS_BACKEND")
        out = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1",
             "--print-pid=1"], env=self.env, capture_output=True, text=True,
            check=True, timeout=30).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.dbus_pid = int(out[1])
        subprocess.run(
            ["dbus-send", "--session", "--print-reply",
             "--dest=ca.desrt.dconf", "/ca/desrt/dconf/Writer/user",
             "org.freedesktop.DBus.Peer.Ping"], env=self.env, check=True,
            capture_output=True, timeout=30)

    def remove(self):
        if self.dbus_pid:
            try:
                os.kill(self.dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)


def start(args, env, log_path, cwd):
    """Starts a program in a session of its own, in the working folder `cwd`
    (where a kiosk program writes its log file); (start time ms, process)."""
    log = open(log_path, "ab")
    t0 = now_ms()
    process = subprocess.Popen(args, env=env, stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL, cwd=cwd,
                               start_new_session=True)
    log.close()
    return t0, process


def tree(pid):
    """`pid` and every process below it."""
    pids = [pid]
    for parent in pids:
        try:
            with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
                pids.extend(int(p) for p in f.read().split())
        except OSError:
            pass
    return pids


def tree_pss_kib(pid):
    """Proportional set size summed over the whole process tree: every page
    the tree uses counted once, shared ones split among their users."""
    total = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def end_session(process):
    """Kills whatever is left of the session the process leads."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


# The X server, through Xlib.

class _XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xproperty", _XPropertyEvent),
                ("xclient", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


_PROPERTY_NOTIFY = 28
_CLIENT_MESSAGE = 33
_PROPERTY_CHANGE_MASK = 1 << 22
_SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)
_XA_ATOM = 4
_XA_WINDOW = 33
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                  ctypes.c_void_p)


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    lib.XInitThreads.argtypes = []
    lib.XOpenDisplay.restype = vp
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [vp]
    lib.XConnectionNumber.argtypes = [vp]
    lib.XDefaultRootWindow.restype = ul
    lib.XDefaultRootWindow.argtypes = [vp]
    lib.XInternAtom.restype = ul
    lib.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    lib.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
    lib.XPending.argtypes = [vp]
    lib.XNextEvent.argtypes = [vp, ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [vp]
    lib.XFree.argtypes = [vp]
    lib.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XGetWindowProperty.argtypes = [
        vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul,
        ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul),
        ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_void_p)]
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    return lib


class FullScreenWatcher:
    """Notes, from X events (nothing is polled), the first moment after
    `arm()` at which a client window of the window manager is full screen."""

    def __init__(self):
        self.lib = _xlib()
        self.lib.XInitThreads()
        # Windows go away under the watcher: their errors are expected.
        self._ignore_errors = _ERROR_HANDLER(lambda display, error: 0)
        self.lib.XSetErrorHandler(self._ignore_errors)
        self.display = self.lib.XOpenDisplay(
            os.environ.get("DISPLAY", "").encode())
        if not self.display:
            raise BenchError("cannot open the X display")
        lib, d = self.lib, self.display
        self.root = lib.XDefaultRootWindow(d)
        self.client_list = lib.XInternAtom(d, b"_NET_CLIENT_LIST", 0)
        self.wm_state = lib.XInternAtom(d, b"_NET_WM_STATE", 0)
        self.fullscreen = lib.XInternAtom(d, b"_NET_WM_STATE_FULLSCREEN", 0)
        self.lock = threading.Lock()
        self.armed = False
        self.result = None  # (time ms, window)
        self.event = threading.Event()
        self.stopping = False
        lib.XSelectInput(d, self.root, _PROPERTY_CHANGE_MASK)
        lib.XFlush(d)
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def arm(self):
        with self.lock:
            self.armed = True
            self.result = None
            self.event.clear()

    def wait(self, timeout):
        """(time ms, window) of the full-screen window, or None."""
        self.event.wait(timeout)
        with self.lock:
            self.armed = False
            return self.result

    def stop(self):
        self.stopping = True
        self.thread.join(timeout=5)

    def _property(self, window, name, kind):
        lib, d = self.lib, self.display
        actual = ctypes.c_ulong()
        fmt = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        if lib.XGetWindowProperty(d, window, name, 0, 4096, 0, kind,
                                  ctypes.byref(actual), ctypes.byref(fmt),
                                  ctypes.byref(count), ctypes.byref(after),
                                  ctypes.byref(data)) != 0 or not data:
            return []
        values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
                      [:count.value]) if fmt.value == 32 else []
        lib.XFree(data)
        return values

    def _check(self, window, when):
        if self.fullscreen in self._property(window, self.wm_state, _XA_ATOM):
            with self.lock:
                if self.armed and self.result is None:
                    self.result = (when, window)
                    self.event.set()

    def _scan(self, when):
        # Window ids come back once their client has gone, so every client
        # window is watched afresh.
        for window in self._property(self.root, self.client_list,
                                     _XA_WINDOW):
            self.lib.XSelectInput(self.display, window, _PROPERTY_CHANGE_MASK)
            self.lib.XFlush(self.display)
            self._check(window, when)

    def _loop(self):
        lib, d = self.lib, self.display
        fd = lib.XConnectionNumber(d)
        event = _XEvent()
        while not self.stopping:
            while lib.XPending(d):
                lib.XNextEvent(d, ctypes.byref(event))
                when = now_ms()
                if event.type != _PROPERTY_NOTIFY:
                    continue
                atom = event.xproperty.atom
                if event.xproperty.window == self.root:
                    if atom == self.client_list:
                        self._scan(when)
                elif atom == self.wm_state:
                    self._check(event.xproperty.window, when)
            select.select([fd], [], [], 0.2)


def close_window(window):
    """Asks the window to close as its close button does: the window
    manager's _NET_CLOSE_WINDOW, which openbox turns into WM_DELETE_WINDOW."""
    lib = _xlib()
    display = lib.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
    if not display:
        raise BenchError("cannot open the X display")
    try:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(
            display, b"_NET_CLOSE_WINDOW", 0)
        event.xclient.format = 32
        event.xclient.data[0] = 0  # CurrentTime
        event.xclient.data[1] = 2  # source: a pager, i.e. the user
        lib.XSendEvent(display, lib.XDefaultRootWindow(display), 0,
                       _SUBSTRUCTURE_MASKS, ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


# Figures.

def spread(values):
    """(min, median, max) of the values."""
    ordered = sorted(values)
    n = len(ordered)
    middle = (ordered[(n - 1) // 2] + ordered[n // 2]) / 2.0
    return ordered[0], middle, ordered[-1]
