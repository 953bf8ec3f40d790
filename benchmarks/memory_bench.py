#!/usr/bin/env python3
"""Where the memory of a kiosk program's process tree goes, beside bare
`chromium --app` on the same page, run by benchmarks/memory.sh (which
explains the figures)."""

import argparse
import os
import struct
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


PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def frames(pid):
    """The physical page frames that `pid` has in memory (its mappings with
    resident pages, read from /proc/PID/pagemap, which shows frames to root
    only)."""
    found = set()
    try:
        with open("/proc/%d/smaps" % pid) as f:
            spans, span = [], None
            for line in f:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                    span = (start, end)
                elif head == "Rss:" and span and int(line.split()[1]) > 0:
                    spans.append(span)
        with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
            for start, end in spans:
                pagemap.seek(start // PAGE_SIZE * 8)
                data = pagemap.read((end - start) // PAGE_SIZE * 8)
                for (entry,) in struct.iter_unpack("Q", data):
                    if entry & PRESENT and entry & PFN_MASK:
                        found.add(entry & PFN_MASK)
    except (OSError, ValueError):
        pass
    return found


def threads(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return 0


def breakdown(root_pid, program):
    """{kind: [count, PSS KiB, private KiB, threads]} over the tree, and the
    KiB of distinct page frames of the whole tree (None when they cannot
    be seen)."""
    kinds = {}
    by_kind = {}
    for pid in bs.tree(root_pid):
        kind = process_kind(pid, program)
        if kind is None:
            continue
        fields = smaps_rollup(pid)
        row = kinds.setdefault(kind, [0, 0, 0, 0, 0])
        row[0] += 1
        row[1] += fields.get("Pss", 0)
        row[2] += fields.get("Private_Clean", 0) + fields.get(
            "Private_Dirty", 0)
        row[3] += threads(pid)
        by_kind.setdefault(kind, set()).update(frames(pid))
    distinct = set().union(*by_kind.values()) if by_kind else set()
    # The frames that no other kind of the tree maps: what the kind adds.
    for kind, own in by_kind.items():
        others = set().union(*(f for k, f in by_kind.items() if k != kind))
        kinds[kind][4] = len(own - others) * PAGE_SIZE // 1024
    return kinds, (len(distinct) * PAGE_SIZE // 1024 if distinct else None)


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
                    run = run_once(side, server, work, options.settle)
                    if run is None:
                        print("pair %d %s: no paint in time" % (
                            pair + 1, side.name), file=sys.stderr)
                        continue
                    runs[side.name].append(run)
                    print("pair %d %-20s PSS %.1f MiB, distinct %s MiB" % (
                        pair + 1, side.name, pss_mib(run), _fmt(run[1])),
                          file=sys.stderr, flush=True)
    finally:
        server.stop()
        bs.shutil.rmtree(work, ignore_errors=True)
    report(chosen, runs, options)


def pss_mib(run):
    return sum(r[1] for r in run[0].values()) / 1024.0


def _fmt(kib):
    return "-" if kib is None else "%.1f" % (kib / 1024.0)


def report(chosen, runs, options):
    print("Memory of each process kind, %d interleaved runs per side, %.1f s "
          "after the first" % (options.pairs, options.settle))
    print("contentful paint; medians over the runs, MiB. PSS splits a shared "
          "page among every")
    print("process of the machine that maps it (other Chromiums running make "
          "it smaller);")
    print("private pages are mapped by one process only; distinct pages count "
          "each page")
    print("frame of the tree once, whatever else maps it (needs root); own "
          "pages are the")
    print("frames that no other kind of process of the tree maps.")
    for kiosk, bare in chosen:
        print()
        header = "%-30s %9s %9s %9s %9s %8s" % (
            kiosk.name, "processes", "PSS", "private", "own pages", "threads")
        print(header)
        print("-" * len(header))
        kinds = sorted({k for side in (kiosk, bare)
                        for run in runs[side.name] for k in run[0]})
        for side in (kiosk, bare):
            label = "program" if side is kiosk else "bare"
            for kind in kinds:
                rows = [run[0].get(kind, [0, 0, 0, 0, 0])
                        for run in runs[side.name]]
                if not any(r[0] for r in rows):
                    continue
                print("%-30s %9s %9.1f %9.1f %9.1f %8s" % (
                    "  %s: %s" % (label, kind),
                    "%g" % median([r[0] for r in rows]),
                    median([r[1] for r in rows]) / 1024.0,
                    median([r[2] for r in rows]) / 1024.0,
                    median([r[4] for r in rows]) / 1024.0,
                    "%g" % median([r[3] for r in rows])))
            print("%-30s %9s %9.1f %9.1f" % (
                "  %s: whole tree" % label, "",
                median([pss_mib(run) for run in runs[side.name]]),
                median([sum(r[2] for r in run[0].values())
                        for run in runs[side.name]]) / 1024.0))
        pairs = list(zip(runs[kiosk.name], runs[bare.name]))
        if not pairs:
            continue
        print("%-30s %s" % (
            "  over bare, PSS", "%.1f / %.1f / %.1f (min / median / max)" %
            bs.spread([pss_mib(k) - pss_mib(b) for k, b in pairs])))
        distinct = [(k[1] - b[1]) / 1024.0 for k, b in pairs
                    if k[1] is not None and b[1] is not None]
        if distinct:
            print("%-30s %s" % (
                "  over bare, distinct pages",
                "%.1f / %.1f / %.1f (min / median / max)" %
                bs.spread(distinct)))
            print("%-30s %.1f / %.1f" % (
                "  distinct pages (medians)",
                median([k[1] for k, _ in pairs if k[1]]) / 1024.0,
                median([b[1] for _, b in pairs if b[1]]) / 1024.0))
    print()


if __name__ == "__main__":
    try:
        main()
    except bs.BenchError as error:
        print("memory.sh: %s" % error, file=sys.stderr)
        sys.exit(1)
