#!/usr/bin/env python3
"""Start and close of the real kiosk programs against bare `chromium --app`,
run by benchmarks/startup.sh (which explains the figures)."""

import argparse
import os
import sys
import tempfile

import bench_support as bs

# Reports its first contentful paint, in epoch milliseconds, to the server.
PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Start-up</title><script>
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (entry.name === 'first-contentful-paint') {
      const t = performance.timeOrigin + entry.startTime;
      fetch('/report?what=fcp&t=' + t);
    }
  }
}).observe({type: 'paint', buffered: true});
</script></head>
<body><h1>Start-up</h1><p>The same page for every start.</p></body></html>
"""

LIMIT_S = 60


def startup_url(build, variant):
    """The program's start URL, as its build was configured."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("KIOSK_STARTUP_URL_%s:" % variant):
                return line.split("=", 1)[1].strip()
    raise bs.BenchError("no KIOSK_STARTUP_URL_%s in the build" % variant)


class Side:
    """One side of a pair: a kiosk program or bare Chromium."""

    def __init__(self, name, url, program=None, dconf=False):
        self.name, self.url, self.program, self.dconf = (name, url, program,
                                                         dconf)
        self.host = url.split("/")[2]

    def args(self, server, sandbox):
        switches = server.resolver_switches(self.host)
        if self.program:
            return [self.program] + switches
        profile = os.path.join(sandbox.root, "profile")
        return ([bs.CHROMIUM] + bs.RUNTIME_SWITCHES +
                ["--user-data-dir=" + profile, "--start-fullscreen"] +
                switches + ["--app=" + self.url])


def run_once(side, server, watcher, work):
    """One start, one close: a dict of figures (None where one is missing)."""
    sandbox = bs.Sandbox(work, side.name.replace(" ", "_"))
    if side.dconf:
        sandbox.use_dconf()
    figures = {"fcp": None, "full": None, "close": None, "pss": None}
    server.drain()
    watcher.arm()
    t0, process = bs.start(side.args(server, sandbox), sandbox.env,
                           os.path.join(work, "output.log"), sandbox.root)
    try:
        report = server.next_report(LIMIT_S)
        if report and "t" in report:
            figures["fcp"] = float(report["t"]) - t0
        full = watcher.wait(LIMIT_S)
        if full:
            figures["full"] = full[0] - t0
        # Settled: the page has painted and the start-up work is done.
        bs.time.sleep(2.0)
        figures["pss"] = bs.tree_pss_kib(process.pid) / 1024.0
        if full:
            closing = bs.now_ms()
            bs.close_window(full[1])
            try:
                process.wait(timeout=LIMIT_S)
                figures["close"] = bs.now_ms() - closing
            except bs.subprocess.TimeoutExpired:
                pass
    finally:
        bs.end_session(process)
        sandbox.remove()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--pairs", type=int, default=10)
    parser.add_argument("--programs", default="kiosk-build-a,kiosk-linux,"
                        "kiosk-linux-dconf")
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    bs.require_tools("openssl", "dbus-daemon", "dbus-send")

    programs = os.path.join(options.build, "src", "kiosk")
    sides = {
        "kiosk-build-a": ("kiosk-build-a", "BUILD_A", False),
        "kiosk-linux": ("kiosk-linux", "LINUX", False),
        "kiosk-linux-dconf": ("kiosk-linux", "LINUX", True),
    }
    chosen = []
    for name in options.programs.split(","):
        program, variant, dconf = sides[name]
        path = os.path.join(programs, program)
        if not os.access(path, os.X_OK):
            raise bs.BenchError(path + " is not built")
        url = startup_url(options.build, variant)
        chosen.append((Side(name, url, path, dconf),
                       Side("bare " + name, url)))

    work = tempfile.mkdtemp(prefix="startup-bench-")
    server = bs.PageServer(work, PAGE)
    watcher = bs.FullScreenWatcher()
    results = {name: [] for name in options.programs.split(",")}
    try:
        for pair in range(options.pairs):
            for kiosk, bare in chosen:
                # Interleaved, the order turned every other pair.
                order = (kiosk, bare) if pair % 2 == 0 else (bare, kiosk)
                figures = {side.name: run_once(side, server, watcher, work)
                           for side in order}
                results[kiosk.name].append((figures[kiosk.name],
                                            figures[bare.name]))
                print("pair %d %-18s %s" % (
                    pair + 1, kiosk.name, " ".join(
                        "%s=%s/%s" % (k, _fmt(figures[kiosk.name][k]),
                                      _fmt(figures[bare.name][k]))
                        for k in ("fcp", "full", "close", "pss"))),
                      file=sys.stderr, flush=True)
    finally:
        watcher.stop()
        server.stop()
        bs.shutil.rmtree(work, ignore_errors=True)
    report(results, options.pairs)


def _fmt(value):
    return "-" if value is None else "%.0f" % value


def report(results, pairs):
    print("Start and close of the kiosk programs against bare chromium --app,"
          " %d interleaved pairs," % pairs)
    print("fresh profile each run, the same page from one local HTTPS server."
          " Ratios are per pair")
    print("(program / bare Chromium); min / median / max.")
    print()
    header = "%-20s %-30s %-22s %12s %12s" % (
        "program", "figure", "ratio min/median/max", "program", "bare")
    print(header)
    print("-" * len(header))
    rows = [("fcp", "start -> first contentful paint", "ms"),
            ("full", "start -> full screen", "ms"),
            ("close", "close -> process exit", "ms"),
            ("pss", "whole-tree memory (PSS)", "MiB")]
    for name, pairs_of in results.items():
        for key, label, unit in rows:
            both = [(k[key], b[key]) for k, b in pairs_of
                    if k[key] is not None and b[key] is not None]
            if not both:
                print("%-20s %-30s %s" % (name, label, "no figures"))
                continue
            ratios = bs.spread([k / b for k, b in both if b > 0])
            kiosk = bs.spread([k for k, _ in both])[1]
            bare = bs.spread([b for _, b in both])[1]
            print("%-20s %-30s %-22s %9.0f %-3s %8.0f %-3s" % (
                name, label, "%.2f / %.2f / %.2f" % ratios, kiosk, unit, bare,
                unit))
        pss = [(k["pss"], b["pss"]) for k, b in pairs_of
               if k["pss"] is not None and b["pss"] is not None]
        if pss:
            print("%-20s %-30s %-22s" % (
                name, "memory over bare (MiB)",
                "%.1f / %.1f / %.1f" % bs.spread([k - b for k, b in pss])))
        missing = sum(1 for k, b in pairs_of for key, _, _ in rows
                      if k[key] is None or b[key] is None)
        if missing:
            print("%-20s %d figures missing (see the runs above)" %
                  (name, missing))
    print()


if __name__ == "__main__":
    try:
        main()
    except bs.BenchError as error:
        print("startup.sh: %s" % error, file=sys.stderr)
        sys.exit(1)
