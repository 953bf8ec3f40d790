"""One run of a kiosk program in a sandbox of its own: a copy of the program
beside a resource folder made for the test, a temporary HOME with a null
ALSA device, GNOME settings on the keyfile backend in a temporary
XDG_CONFIG_HOME (or the desktop session's own settings, see
desktop_session), and a working folder for the log. The test page
(pages/student.html) is driven through files of the key-value store."""

import itertools
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

import xdesk

HERE = os.path.dirname(os.path.abspath(__file__))
TEST_PAGE = os.path.join(HERE, "pages", "student.html")
DATA_FOLDER = os.path.join("Tarnwell", "Harrowby")


class KioskError(Exception):
    pass


def desktop_session():
    """True on a desktop session of its own (tests/support/with-x with
    WITH_X_WM=mutter): the kiosk then shares the session's D-Bus and dconf
    settings with the window manager, which reads the key bindings that the
    kiosk switches off. Otherwise each run has settings of its own on the
    keyfile backend."""
    return (os.environ.get("GSETTINGS_BACKEND") == "dconf" and
            bool(os.environ.get("DBUS_SESSION_BUS_ADDRESS")))


def _link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


class KioskRun:
    """A sandbox for one or more starts of the program."""

    def __init__(self, program, student_page=True, error_page=True,
                 shell_page=True, gsettings=None):
        program = os.path.abspath(program)
        name = os.path.basename(program)
        runs = os.path.join(os.path.dirname(program), "kiosk_e2e_runs")
        os.makedirs(runs, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="run-", dir=runs)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.runtime_dir = os.path.join(self.root, "xdg-runtime")
        self.work = os.path.join(self.root, "work")
        app = os.path.join(self.root, "app")
        for folder in (self.home, self.config, self.work, app):
            os.makedirs(folder)
        os.makedirs(self.runtime_dir, mode=0o700)

        self.program = os.path.join(app, name)
        _link_or_copy(program, self.program)
        built_files = program + "_files"
        self.files = self.program + "_files"
        os.makedirs(self.files)
        for page, wanted in (("error.html", error_page),
                             ("testmonitor_shell.html", shell_page)):
            if wanted:
                source = os.path.join(built_files, page)
                if not os.path.isfile(source):
                    raise KioskError("the build has no " + source)
                shutil.copy(source, os.path.join(self.files, page))
        if student_page:
            shutil.copy(TEST_PAGE, os.path.join(self.files, "student"))

        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")

        self.env = dict(os.environ)
        self.env["HOME"] = self.home
        self.env.pop("PULSE_SERVER", None)
        if not desktop_session():
            self.env.update({
                "XDG_CONFIG_HOME": self.config,
                "XDG_RUNTIME_DIR": self.runtime_dir,
                "GSETTINGS_BACKEND": "keyfile",
            })
            self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        for schema, key, value in gsettings or ():
            self.gsettings("set", schema, key, value)

        self.process = None
        self.pid = None
        self.sessions = set()
        self._ids = itertools.count(1)

    # Folders of the run.
    @property
    def app_data(self):
        return os.path.join(self.home, DATA_FOLDER)

    @property
    def storage(self):
        return os.path.join(self.app_data, "storage")

    @property
    def cache(self):
        return os.path.join(self.app_data, "cache")

    def gsettings(self, *args):
        result = subprocess.run(["gsettings"] + list(args), env=self.env,
                                capture_output=True, text=True, timeout=20,
                                check=False)
        if result.returncode != 0:
            raise KioskError("gsettings %s failed: %s" %
                             (" ".join(args), result.stderr.strip()))
        return result.stdout.strip()

    # The program.
    def start(self, *args):
        log = open(os.path.join(self.work, "output.txt"), "ab")
        process = subprocess.Popen([self.program] + list(args), cwd=self.work,
                                   env=self.env, stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        log.close()
        self.sessions.add(process.pid)
        if self.process is None:
            self.process = process
            self.pid = process.pid
        return process

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout, process=None):
        process = process or self.process
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def cmdline(self):
        """The arguments of the kiosk process, its program name included."""
        try:
            with open("/proc/%d/cmdline" % self.pid, "rb") as f:
                data = f.read()
        except OSError:
            return None
        return [part.decode() for part in data.split(b"\0")[:-1]]

    def session_pids(self):
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) in self.sessions:  # field 6: session id
                pids.append(int(entry))
        return pids

    def cpu_seconds(self):
        """CPU time used so far by every process of the run's sessions."""
        ticks = 0
        for pid in self.session_pids():
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def kill(self):
        for pid in self.session_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.process is not None:
            self.wait_exit(10)

    def log(self):
        """The kiosk's log lines: the log file, and standard error, which
        alone has the lines written before CEF's logging is set up."""
        text = ""
        for name in ("output.txt", "debug.log"):
            try:
                with open(os.path.join(self.work, name), errors="replace") as f:
                    text += f.read()
            except OSError:
                pass
        return text

    # The window.
    def kiosk_windows(self):
        """The managed windows of the run's processes (Chromium's)."""
        pids = set(self.session_pids())
        return [w for w in xdesk.client_windows()
                if xdesk.window_pid(w) in pids]

    def main_window(self, timeout=60):
        windows = xdesk.wait_for(self.kiosk_windows, timeout)
        if not windows:
            raise KioskError("no kiosk window appeared within %ds" % timeout)
        return windows[0]

    def wait_title(self, predicate, timeout=60):
        """Waits for a kiosk window whose title satisfies predicate."""
        def found():
            for window in self.kiosk_windows():
                text = xdesk.title(window)
                if text is not None and predicate(text):
                    return text
            return None
        return xdesk.wait_for(found, timeout, interval=0.2)

    def wait_ready(self, timeout=60, not_instance=None):
        """Waits until the test page runs; returns its instance name."""
        text = self.wait_title(
            lambda t: t.startswith("student ready ") and
            t.split()[-1] != not_instance, timeout)
        if not text:
            titles = [xdesk.title(w) for w in self.kiosk_windows()]
            raise KioskError("the test page did not start within %ds "
                             "(window titles %r)" % (timeout, titles))
        late = self.read_storage("cefquery_late_ms")
        if late:
            print("  note: cefQuery came %s ms after the page's scripts "
                  "started" % late)
        return text.split()[-1]

    # The test page's command channel.
    def _write_storage_file(self, key, text):
        os.makedirs(self.storage, exist_ok=True)
        temp = os.path.join(self.work, key + ".tmp")
        with open(temp, "w") as f:
            f.write(text)
        os.replace(temp, os.path.join(self.storage, key))

    def read_storage(self, key):
        try:
            with open(os.path.join(self.storage, key), encoding="utf-8") as f:
                return f.read()
        except OSError:
            return None

    def send(self, request=None, js=None, timeout=30):
        """Hands one command to the page; returns its id once the page has
        taken it."""
        command_id = next(self._ids)
        command = {"id": command_id}
        if js is not None:
            command["js"] = js
        else:
            command["request"] = request
        cmd_file = os.path.join(self.storage, "cmd")
        if not xdesk.wait_for(lambda: not os.path.exists(cmd_file), timeout):
            raise KioskError("the page did not take the previous command")
        self._write_storage_file("cmd", json.dumps(command))
        if not xdesk.wait_for(lambda: not os.path.exists(cmd_file), timeout):
            raise KioskError("the page did not take the command %r" % command)
        return command_id

    def reply(self, command_id, timeout=30):
        """The outcome of a command: {"ok": True, "reply": text} or
        {"ok": False, "code": n, "message": text}; None without one."""
        text = xdesk.wait_for(lambda: self.read_storage("reply.%d" % command_id),
                              timeout)
        return json.loads(text) if text else None

    def query(self, request, timeout=30):
        return self.reply(self.send(request), timeout)

    def evaluate(self, js, timeout=30):
        return self.reply(self.send(js=js), timeout)

    def value(self, js, timeout=30):
        """The value of the page expression |js|; None when it fails."""
        reply = self.evaluate(js, timeout) or {}
        return reply.get("value") if reply.get("ok") else None

    # The end.
    def close(self, timeout=30):
        """Closes the main window as the user would; returns the exit code,
        or None when the program did not end."""
        for window in self.kiosk_windows():
            xdesk.close_window(window)
        return self.wait_exit(timeout)

    def cleanup(self, keep=False):
        self.kill()
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)
