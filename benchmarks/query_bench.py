#!/usr/bin/env python3
"""Page query round trips of a real kiosk program beside raw DevTools
binding round trips on the same Chromium, run by benchmarks/query_latency.sh
(which explains the figures)."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

import bench_support as bs
from startup_bench import startup_url

KEYS = 10000

# Times, from inside the page, the three kinds of round trip in rounds. A
# round first runs them in turns (raw, kiosk, storage, raw, ...), so that each
# query is timed beside a raw round trip under the same conditions, and
# reports each kind's median and the median of its per-turn ratios to the
# raw round trip of the same turn. Then it runs each kind in a block between
# two marks, from which the server takes the CPU time per round trip.
PAGE_TEMPLATE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Query latency</title><script>
const ROUNDS = %(rounds)d, PER_ROUND = %(per_round)d, KEYS = %(keys)d;
const report = (what, fields) =>
  fetch('/report?' + new URLSearchParams({what, ...fields}));
window.onerror = (message) => { report('error', {message}); };
let pending = null;
window.rawReply = (value) => { const p = pending; pending = null; p(value); };
const raw = (i) => new Promise((ok) => { pending = ok; rawBinding(String(i)); });
const query = (request) => new Promise((ok, fail) => window.cefQuery({
  request, onSuccess: ok,
  onFailure: (code, message) => fail(new Error(request + ': ' + code + ' ' +
                                               message))}));
const key = (i) => 'k' + String((i * 7919) %% KEYS).padStart(5, '0');
const kinds = {
  raw: raw,
  kiosk: () => query('kiosk.version'),
  storage: (i) => query('storage.getItem:"' + key(i) + '"'),
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
};
async function timed(f, i) {
  const start = performance.now();
  await f(i);
  return performance.now() - start;
}
async function main() {
  while (typeof rawBinding !== 'function' ||
         typeof window.cefQuery !== 'function') {
    await new Promise((ok) => setTimeout(ok, 20));
  }
  for (const f of Object.values(kinds)) {
    for (let i = 0; i < 200; i++) await f(i);
  }
  for (let round = 0; round < ROUNDS; round++) {
    const times = {raw: [], kiosk: [], storage: []};
    for (let i = 0; i < PER_ROUND; i++) {
      for (const [name, f] of Object.entries(kinds)) {
        times[name].push(await timed(f, i));
      }
    }
    const figures = {round, isolated: crossOriginIsolated};
    for (const [name, values] of Object.entries(times)) {
      figures[name] = median(values);
      figures[name + '_ratio'] =
          median(values.map((t, i) => t / Math.max(times.raw[i], 0.005)));
    }
    for (const [name, f] of Object.entries(kinds)) {
      await report('mark', {kind: name});
      for (let i = 0; i < PER_ROUND; i++) await f(i);
      await report('mark', {kind: name});
    }
    await report('round', figures);
  }
  rawBinding('done');
}
main().catch((error) => report('error', {message: String(error)}));
</script></head><body><h1>Query latency</h1></body></html>
"""


def tree_cpu_ns(root_pid, program):
    """The CPU time, in nanoseconds, used so far by the program's own
    processes (the program and its renderer helpers) and by Chromium's."""
    own = chromium = 0
    for pid in bs.tree(root_pid):
        try:
            is_own = os.readlink("/proc/%d/exe" % pid) == program
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    used = int(f.read().split()[0])
                if is_own:
                    own += used
                else:
                    chromium += used
        except (OSError, ValueError, IndexError):
            pass
    return own, chromium


def data_folder(root, program):
    header = os.path.join(root, "build_settings",
                          program.replace("-", "_") + ".h")
    with open(header) as f:
        match = re.search(r'kDataFolderName\s*=\s*"([^"]*)"', f.read())
    if not match:
        raise bs.BenchError("no data folder name in " + header)
    return match.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--program", default="kiosk-build-a")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--per-round", type=int, default=1000)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    bs.require_tools("openssl")

    program = os.path.join(options.build, "src", "kiosk", options.program)
    helper = os.path.join(options.build, "benchmarks", "raw_binding")
    for path in (program, helper):
        if not os.access(path, os.X_OK):
            raise bs.BenchError(path + " is not built")
    variant = {"kiosk-build-a": "BUILD_A", "kiosk-build-b": "BUILD_B",
               "kiosk-linux": "LINUX"}[options.program]
    url = startup_url(options.build, variant)
    host = url.split("/")[2]

    work = tempfile.mkdtemp(prefix="query-bench-")
    page = PAGE_TEMPLATE % {"rounds": options.rounds,
                            "per_round": options.per_round, "keys": KEYS}
    # Cross-origin isolated, so that performance.now() counts in 5 us steps.
    server = bs.PageServer(work, page.encode(), {
        "Cross-Origin-Opener-Policy": "same-origin",
        "Cross-Origin-Embedder-Policy": "require-corp"})
    sandbox = bs.Sandbox(work, "kiosk")
    app_data = os.path.join(sandbox.home, "Tarnwell",
                            data_folder(options.root, options.program))
    storage = os.path.join(app_data, "storage")
    os.makedirs(storage)
    for i in range(KEYS):
        with open(os.path.join(storage, "k%05d" % i), "w") as f:
            f.write("value of key %d" % i)

    log = os.path.join(work, "kiosk.log")
    _, process = bs.start([program, "--remote-debugging-port=0"] +
                          server.resolver_switches(host), sandbox.env, log,
                          sandbox.root)
    raw = subprocess.Popen(
        [helper, "--port-file=" + os.path.join(app_data, "cache",
                                                "DevToolsActivePort"),
         "--url-part=" + host, "--deadline-s=600"],
        stdout=subprocess.DEVNULL, stderr=sys.stderr)
    rounds = []
    # CPU per round trip of each kind, as (the program's own processes,
    # Chromium's) pairs, from the marks the page sends before and after each
    # kind's timed run.
    cpu = {}
    started = {}
    program_path = os.path.realpath(program)
    try:
        while len(rounds) < options.rounds:
            report = server.next_report(300 if rounds else 120)
            if report is None:
                with open(log, errors="replace") as f:
                    tail = f.readlines()[-15:]
                raise bs.BenchError("no figures from the page in time; the "
                                    "program's log ends:\n" + "".join(tail))
            if report.get("what") == "error":
                raise bs.BenchError("the page failed: " +
                                    report.get("message", "?"))
            if report.get("what") == "mark":
                kind = report.get("kind")
                now = tree_cpu_ns(process.pid, program_path)
                if kind in started:
                    before = started.pop(kind)
                    cpu.setdefault(kind, []).append(tuple(
                        (after - earlier) / options.per_round / 1000.0
                        for after, earlier in zip(now, before)))
                else:
                    started[kind] = now
                continue
            if report.get("what") == "round":
                rounds.append(report)
                print("round %s raw=%s kiosk=%s storage=%s ms" % (
                    report["round"], report["raw"], report["kiosk"],
                    report["storage"]), file=sys.stderr, flush=True)
        raw.wait(timeout=30)
    finally:
        if raw.poll() is None:
            raw.kill()
            raw.wait()
        bs.end_session(process)
        server.stop()
        bs.shutil.rmtree(work, ignore_errors=True)

    print("Page query round trips of %s, timed from inside the page "
          "(performance.now(), %s)," % (
              options.program, "5 us steps"
              if rounds[0].get("isolated") == "true" else "coarse steps"))
    print("%d rounds of %d round trips of each kind in turns, one Chromium; "
          "ratios: each round's median of the per-turn ratios (kind / the "
          "raw binding round trip of the same turn)." % (options.rounds,
                                                       options.per_round))
    print()
    header = "%-44s %12s %22s %14s %15s" % ("round trip", "median (ms)",
                                            "ratio min/median/max",
                                            "program CPU (us)",
                                            "Chromium CPU (us)")
    print(header)
    print("-" * len(header))
    labels = [("raw", "raw DevTools binding (Runtime.evaluate back)"),
              ("kiosk", "cefQuery kiosk.version"),
              ("storage", "cefQuery storage.getItem, %d keys" % KEYS)]
    for name, label in labels:
        values = [float(r[name]) for r in rounds]
        ratios = [float(r[name + "_ratio"]) for r in rounds]
        samples = cpu.get(name, [])
        own, chromium = (["%.0f" % bs.spread(list(column))[1]
                          for column in zip(*samples)]
                         if samples else ["-", "-"])
        print("%-44s %12.3f %22s %14s %15s" % (
            label, bs.spread(values)[1],
            "%.2f / %.2f / %.2f" % bs.spread(ratios), own, chromium))
    print()


if __name__ == "__main__":
    try:
        main()
    except bs.BenchError as error:
        print("query_latency.sh: %s" % error, file=sys.stderr)
        sys.exit(1)
