#!/usr/bin/env python3
"""Where the memory of a kiosk program's process tree goes, beside bare
`chromium --app` on the same page, run by benchmarks/memory.sh (which
explains the figures)."""

import argparse
import os
import sys
import tempfile

import bench_support as bs
from startup_bench import PAGE, LIMIT_S, Side, startup_url

# Chromium's own helper kinds, by the value of --type and, for utility
# processes, the service they run.
def process_kind(pid, program):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = [a.decode(errors="replace")
                    for a in f.read().split(b"\0") if a]
        if len(args) == 1:
            # A process forked by Chromium's zygote writes its command line
            # anew, blanks between the arguments.
            args = args[0].split()
        exe = os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return None
    switches = dict(a[2:].split("=", 1) for a in args
                    if a.startswith("--") and "=" in a)
    kind = switches.get("type")
    if program and os.path.basename(exe) == os.path.basename(program):
        return "program helper" if kind else "program"
    if not kind:
        return "chromium browser"
    if kind == "utility":
        return "utility " + switches.get("utility-sub-type", "?").split(".")[0]
    if kind == "renderer" and "--extension-process" in args:
        return "extension renderer"
    return kind


def smaps_rollup(pid):
    fields = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":"):
                    fields[parts[0][:-1]] = int(parts[1])
    except (OSError, ValueError):
        pass
    return fields


def threads(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return 0


def breakdown(root_pid, program):
    """{kind: [count, PSS KiB, private dirty KiB, threads]} over the tree."""
    kinds = {}
    for pid in bs.tree(root_pid):
        kind = process_kind(pid, program)
        if kind is None:
            continue
        fields = smaps_rollup(pid)
        row = kinds.setdefault(kind, [0, 0, 0, 0])
        row[0] += 1
        row[1] += fields.get("Pss", 0)
        row[2] += fields.get("Private_Dirty", 0)
        row[3] += threads(pid)
    return kinds


def run_once(side, server, work, settle_s):
    sandbox = bs.Sandbox(work, side.name.replace(" ", "_"))
    server.drain()
    _, process = bs.start(side.args(server, sandbox), sandbox.env,
                          os.path.join(work, "output.log"), sandbox.root)
    try:
        if server.next_report(LIMIT_S) is None:
            return None
        bs.time.sleep(settle_s)
        return breakdown(process.pid, side.program)
    finally:
        bs.end_session(process)
        sandbox.remove()


def median(values):
    return bs.spread(values)[1] if values else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--programs", default="kiosk-build-a,kiosk-linux")
    parser.add_argument("--settle", type=float, default=2.0)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    bs.require_tools("openssl")

    variants = {"kiosk-build-a": "BUILD_A", "kiosk-build-b": "BUILD_B",
                "kiosk-linux": "LINUX"}
    chosen = []
    for name in options.programs.split(","):
        path = os.path.join(options.build, "src", "kiosk", name)
        if not os.access(path, os.X_OK):
            raise bs.BenchError(path + " is not built")
        url = startup_url(options.build, variants[name])
        chosen.append((Side(name, url, path), Side("bare " + name, url)))

    work = tempfile.mkdtemp(prefix="memory-bench-")
    server = bs.PageServer(work, PAGE)
    runs = {side.name: [] for pair in chosen for side in pair}
    try:
        for pair in range(options.pairs):
            for kiosk, bare in chosen:
                order = (kiosk, bare) if pair % 2 == 0 else (bare, kiosk)
                for side in order:
                    kinds = run_once(side, server, work, options.settle)
                    if kinds is None:
                        print("pair %d %s: no paint in time" % (
                            pair + 1, side.name), file=sys.stderr)
                        continue
                    runs[side.name].append(kinds)
                    print("pair %d %-20s %.1f MiB" % (
                        pair + 1, side.name,
                        sum(r[1] for r in kinds.values()) / 1024.0),
                          file=sys.stderr, flush=True)
    finally:
        server.stop()
        bs.shutil.rmtree(work, ignore_errors=True)

    print("Memory of each process kind (PSS, private dirty, threads), %d "
          "interleaved runs" % options.pairs)
    print("per side, %.1f s after the first contentful paint; medians over "
          "the runs, MiB." % options.settle)
    for kiosk, bare in chosen:
        print()
        header = "%-28s %11s %14s %14s %8s" % (
            kiosk.name, "processes", "PSS", "private dirty", "threads")
        print(header)
        print("-" * len(header))
        kinds = sorted({k for side in (kiosk, bare)
                        for run in runs[side.name] for k in run})
        for side in (kiosk, bare):
            label = "program" if side is kiosk else "bare"
            for kind in kinds:
                rows = [run.get(kind, [0, 0, 0, 0]) for run in runs[side.name]]
                if not any(r[0] for r in rows):
                    continue
                print("%-28s %11s %14.1f %14.1f %8s" % (
                    "  %s: %s" % (label, kind),
                    "%g" % median([r[0] for r in rows]),
                    median([r[1] for r in rows]) / 1024.0,
                    median([r[2] for r in rows]) / 1024.0,
                    "%g" % median([r[3] for r in rows])))
            totals = [sum(r[1] for r in run.values())
                      for run in runs[side.name]]
            print("%-28s %11s %14.1f" % ("  %s: whole tree" % label, "",
                                         median(totals) / 1024.0))
        pairs = list(zip(runs[kiosk.name], runs[bare.name]))
        if pairs:
            over = [(sum(r[1] for r in k.values()) -
                     sum(r[1] for r in b.values())) / 1024.0
                    for k, b in pairs]
            print("%-28s %26s" % ("  program over bare (pairs)",
                                  "%.1f / %.1f / %.1f" % bs.spread(over)))
    print()


if __name__ == "__main__":
    try:
        main()
    except bs.BenchError as error:
        print("memory.sh: %s" % error, file=sys.stderr)
        sys.exit(1)
