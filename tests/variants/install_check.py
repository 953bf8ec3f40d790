#!/usr/bin/env python3
"""Installs the build into a temporary prefix with `cmake --install` and
checks what a user finds there: each program in bin/ beside its resource
folder <program>_files/ holding the error page and the test-monitor shell
page, as in the source tree, and never a start page ("student"). Then the
installed kiosk-linux is started from there on the display that DISPLAY
names and must show the error page of its installed resource folder, since
no start page is installed. Last, one program is installed alone, as the
install component of its name.

  install_check.py --cmake CMAKE --build-dir DIR --resources SRC/kiosk/resources

Prints its checks and ends with "N passed, N failed"."""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kiosk_e2e"))

import xdesk  # noqa: E402
from kiosk_e2e import (Checks, missing_requirements,  # noqa: E402
                       report_missing)

PROGRAMS = ("kiosk-linux", "kiosk-build-a", "kiosk-build-b", "kiosk-build-c")
RESOURCE_PAGES = ("error.html", "testmonitor_shell.html")
ERROR_PAGE_TITLE = "No connection"


def check_layout(prefix, resources, c):
    bin_dir = os.path.join(prefix, "bin")
    expected = sorted(list(PROGRAMS) + [p + "_files" for p in PROGRAMS])
    c.equal("bin/ holds the four programs and their resource folders",
            sorted(os.listdir(bin_dir)) if os.path.isdir(bin_dir) else None,
            expected)
    for program in PROGRAMS:
        path = os.path.join(bin_dir, program)
        c.check("bin/%s is an executable file" % program,
                os.path.isfile(path) and os.access(path, os.X_OK))
        files = path + "_files"
        listed = sorted(os.listdir(files)) if os.path.isdir(files) else None
        c.equal("bin/%s_files holds the error and shell pages" % program,
                listed, sorted(RESOURCE_PAGES))
        for page in RESOURCE_PAGES:
            installed = os.path.join(files, page)
            c.check("bin/%s_files/%s is the page of the source tree" %
                    (program, page),
                    os.path.isfile(installed) and filecmp.cmp(
                        installed, os.path.join(resources, page),
                        shallow=False))
    students = [os.path.join(root, name)
                for root, _, names in os.walk(prefix)
                for name in names if name.startswith("student")]
    c.equal("no start page is installed anywhere", students, [])


def check_installed_run(prefix, sandbox, c):
    """The installed kiosk-linux serves its installed resource folder."""
    home = os.path.join(sandbox, "home")
    work = os.path.join(sandbox, "work")
    config = os.path.join(sandbox, "config")
    for folder in (home, work, config):
        os.makedirs(folder)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config,
               GSETTINGS_BACKEND="keyfile")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
        env.pop(name, None)
    log = open(os.path.join(work, "output.txt"), "wb")
    process = subprocess.Popen([os.path.join(prefix, "bin", "kiosk-linux")],
                               cwd=work, env=env, stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL,
                               start_new_session=True)
    log.close()
    try:
        def error_page_window():
            for window in xdesk.client_windows():
                if (xdesk.window_pid(window) is not None and
                        xdesk.title(window) == ERROR_PAGE_TITLE):
                    return window
            return None
        window = xdesk.wait_for(error_page_window, 90, interval=0.3)
        c.check("the installed kiosk-linux shows the installed error page",
                window, "(titles %r)" % [xdesk.title(w)
                                         for w in xdesk.client_windows()])
        if window:
            xdesk.close_window(window)
        try:
            code = process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            code = None
        c.equal("the installed kiosk-linux closes with exit code 0", code, 0)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, 9)
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--resources", required=True)
    args = parser.parse_args()

    missing = missing_requirements()
    if missing:
        return report_missing(missing)

    c = Checks("install")
    sandbox = tempfile.mkdtemp(prefix="kiosk-install-")
    try:
        prefix = os.path.join(sandbox, "prefix with blank")
        result = subprocess.run(
            [args.cmake, "--install", args.build_dir, "--prefix", prefix],
            capture_output=True, text=True, check=False)
        if c.equal("cmake --install succeeds", result.returncode, 0):
            check_layout(prefix, args.resources, c)
            check_installed_run(prefix, sandbox, c)
        else:
            print(result.stdout + result.stderr)

        # One program alone, as after building that program alone.
        alone = os.path.join(sandbox, "alone")
        result = subprocess.run(
            [args.cmake, "--install", args.build_dir, "--prefix", alone,
             "--component", "kiosk-build-b"],
            capture_output=True, text=True, check=False)
        if c.equal("cmake --install --component kiosk-build-b succeeds",
                   result.returncode, 0):
            c.equal("it installs kiosk-build-b and its resource folder alone",
                    sorted(os.path.relpath(os.path.join(root, name), alone)
                           for root, _, names in os.walk(alone)
                           for name in names),
                    ["bin/kiosk-build-b"] + ["bin/kiosk-build-b_files/" + page
                                             for page in RESOURCE_PAGES])
        else:
            print(result.stdout + result.stderr)
    finally:
        shutil.rmtree(sandbox, ignore_errors=True)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
