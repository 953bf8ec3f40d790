#!/usr/bin/env python3
"""Checks that code whose build setting is off is not built into a program:
the desktop key-binding lockdown and the window-event listener are in
kiosk-linux alone, the process list in every program but kiosk-build-c.
Each part is looked for by its symbols (nm -C) and, where it has them, by
texts of its own (strings); every part must be found in the programs that
have it, so that a renamed symbol cannot make the check pass unseen.

  absent_code.py kiosk-linux=PATH kiosk-build-a=PATH kiosk-build-b=PATH
                 kiosk-build-c=PATH

Prints its checks and ends with "N passed, N failed"."""

import shutil
import subprocess
import sys

LOCKDOWN = {"kiosk-linux"}
LISTENER = {"kiosk-linux"}
PROCESS_LISTING = {"kiosk-linux", "kiosk-build-a", "kiosk-build-b"}
PROGRAMS = ("kiosk-linux", "kiosk-build-a", "kiosk-build-b", "kiosk-build-c")

# (part, "symbol" or "text", what to look for, the programs that have it)
MARKERS = [
    ("the code that runs gsettings", "symbol", "kiosk::RunChildProcess(",
     LOCKDOWN),
    ("the file of saved key bindings", "symbol",
     "kiosk::ReadSavedKeybindings(", LOCKDOWN),
    ("the restore of the key bindings", "symbol", "RestoreKeybindings()",
     LOCKDOWN),
    ("the key-binding table", "text", "org.gnome.desktop.wm.keybindings",
     LOCKDOWN),
    ("the key-binding table", "text", "org.gnome.settings-daemon.plugins",
     LOCKDOWN),
    ("the gsettings tool", "text", "gsettings", LOCKDOWN),
    ("the lockdown's warnings", "text", "VL-36163", LOCKDOWN),
    ("the window-event listener", "symbol", "ListenWindowEvents(", LISTENER),
    ("the listener's stop flag", "symbol", "g_listen_events_should_exit",
     LISTENER),
    ("the focus keeper's decisions", "symbol", "kiosk::FocusKeeper::",
     LISTENER),
    ("the focus keeper's X requests", "symbol", "kiosk::WindowFocus::",
     LISTENER),
    ("the process list", "symbol", "kiosk::GetProcessInfo", PROCESS_LISTING),
    ("the process list's log line", "text", "+ Request kiosk.ps",
     PROCESS_LISTING),
    # Every program has these: the symbol table and the texts are readable.
    ("the shared entry", "symbol", "shared::main(", set(PROGRAMS)),
    ("the version replies", "text", "kiosk.platformVersion", set(PROGRAMS)),
]


def read(command, path):
    result = subprocess.run(command + [path], capture_output=True, text=True,
                            errors="replace", check=False)
    if result.returncode != 0:
        raise RuntimeError("%s %s failed: %s" %
                           (" ".join(command), path, result.stderr.strip()))
    return result.stdout


def main():
    paths = {}
    for arg in sys.argv[1:]:
        name, _, path = arg.partition("=")
        paths[name] = path
    missing = [tool for tool in ("nm", "strings") if not shutil.which(tool)]
    if missing or sorted(paths) != sorted(PROGRAMS):
        print("FAIL: %s" % ("missing: " + ", ".join(missing) if missing else
                            "give the path of each of " + ", ".join(PROGRAMS)))
        print("0 passed, 1 failed")
        return 1

    passed = failed = 0
    for program in PROGRAMS:
        symbols = read(["nm", "-C"], paths[program])
        texts = read(["strings", "-a"], paths[program])
        for part, kind, needle, owners in MARKERS:
            found = needle in (symbols if kind == "symbol" else texts)
            expected = program in owners
            if found == expected:
                passed += 1
                verdict = "ok  "
            else:
                failed += 1
                verdict = "FAIL"
            print("  %s %s: %s (%s %r) is %s" %
                  (verdict, program, part, kind, needle,
                   "there" if found else "absent"))
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
