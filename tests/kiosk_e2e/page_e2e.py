#!/usr/bin/env python3
"""End-to-end tests of what pages do in the kiosk shell: workers and frames
run as in a browser, every page query gets exactly one answer, and only
documents of the kiosk origins are answered.

  page_e2e.py --program build/.../kiosk-linux CASE [CASE...]

Runs like kiosk_e2e.py (same harness, same closing line)."""

import json
import os
import signal
import sys
import time

import xdesk
import kiosk_e2e
from kiosk_e2e import LoopbackServer, MonitorServer, QuietHandler, ok

# Page queries from the test page are answered by the kiosk origin's rules;
# the checks below ask for the kiosk's version, which every accepted
# document gets.
VERSION = kiosk_e2e.VERSION
REFUSED = {"ok": False, "code": -1, "message": "The query has been canceled"}

WORKER_FILES = {
    "dedicated.js": "onmessage = (e) => postMessage("
                    "'dedicated ' + e.data + ' ' + typeof cefQuery);\n",
    "shared.js": "onconnect = (e) => { const port = e.ports[0];"
                 " port.onmessage = (m) => port.postMessage("
                 "'shared ' + m.data + ' ' + typeof cefQuery); };\n",
    "service.js": "self.onmessage = (e) => e.ports[0].postMessage("
                  "'service ' + e.data + ' ' + typeof cefQuery);\n",
    "paint.js": "registerPaint('probe', class { paint() {} });\n",
}

# Each worker kind answers "ping" with its kind, "ping" and what cefQuery is
# in its scope; a worklet's module loads. An unanswered worker reports
# "silent" after a generous wait. Service workers are asked on an http
# origin: the kiosk origin is served by the kiosk's request handling, which,
# as in CEF, does not see service worker requests.
WORKER_CHECKS = r"""
async (withService) => {
  const wait = (promise) => Promise.race([promise, new Promise(
      (resolve) => setTimeout(() => resolve('silent'), 30000))]);
  const ask = (target, port) => wait(new Promise((resolve) => {
    (port || target).onmessage = (e) => resolve(e.data);
    (port || target).onerror = (e) => resolve('error ' + e.message);
    (port || target).postMessage('ping');
  }));
  const out = {};
  out.file = await ask(new Worker('/dedicated.js'));
  const source = await (await fetch('/dedicated.js')).text();
  const blob = URL.createObjectURL(new Blob([source],
                                            {type: 'text/javascript'}));
  out.blob = await ask(new Worker(blob));
  const shared = new SharedWorker('/shared.js');
  shared.port.start();
  out.shared = await ask(null, shared.port);
  try {
    out.worklet = await wait(CSS.paintWorklet.addModule('/paint.js')
                             .then(() => 'loaded'));
  } catch (e) {
    out.worklet = 'error ' + e;
  }
  if (!withService) return out;
  try {
    const registration = await navigator.serviceWorker.register('/service.js');
    const ready = await wait(navigator.serviceWorker.ready);
    if (ready === 'silent') {
      out.service = 'silent';
    } else {
      const channel = new MessageChannel();
      out.service = await wait(new Promise((resolve) => {
        channel.port1.onmessage = (e) => resolve(e.data);
        registration.active.postMessage('ping', [channel.port2]);
      }));
    }
  } catch (e) {
    out.service = 'error ' + e;
  }
  return out;
}
"""

WORKERS_PAGE = ("<!DOCTYPE html><title>workers</title><script>(" +
                WORKER_CHECKS + ")(true).then((out) => "
                "parent.postMessage({workers: out}, '*'));</script>")

WORKERS_JS = r"""
(async () => {
  const checks = CHECKS;
  const other = new Promise((resolve) => {
    window.addEventListener('message', (e) => {
      if (e.data && e.data.workers) resolve(e.data.workers);
    });
  });
  const kiosk = await checks(false);
  const frame = document.createElement('iframe');
  frame.src = CROSS + '/workers.html';
  document.body.appendChild(frame);
  const http = await Promise.race([other, new Promise(
      (resolve) => setTimeout(() => resolve({}), 150000))]);
  return JSON.stringify({kiosk: kiosk, http: http});
})()
"""

# A probe document: it asks for the kiosk's version and tells its parent what
# came back, with the kind of frame it runs in. A frame that Chromium starts
# before the runtime has seen it (sandboxed srcdoc) gets cefQuery a little
# after its first script: the probe waits for it.
PROBE = r"""
(function () {
  var kind = KIND;
  var started = Date.now();
  function tell(result) { result.kind = kind; parent.postMessage(result, '*'); }
  function ask() {
  if (typeof cefQuery !== 'function') {
    if (Date.now() - started > 20000) { tell({bridge: false}); return; }
    setTimeout(ask, 50);
    return;
  }
  cefQuery({request: 'kiosk.version',
            onSuccess: function (reply) { tell({bridge: true, ok: true}); },
            onFailure: function (code, message) {
              tell({bridge: true, ok: false, code: code, message: message});
            }});
  }
  ask();
})();
"""


PROBE_PAGE = ("<!DOCTYPE html><title>probe</title><script>" +
              PROBE.replace("KIND", "location.hash.slice(1)") + "</script>")

# (kind, how the page makes the frame, accepted)
FRAMES = [
    ("same-origin", "src", True),
    ("about-blank", "blank", True),
    ("srcdoc", "srcdoc", True),
    ("blob", "blob", True),
    ("sandboxed", "sandboxed-src", False),
    ("sandboxed-srcdoc", "sandboxed-srcdoc", False),
    ("data", "data", False),
    ("cross-origin", "cross", False),
]

FRAMES_JS = r"""
(async () => {
  const frames = FRAMES;
  const probe = (kind) => '<scr' + 'ipt>' +
      PROBE.replace('KIND', JSON.stringify(kind)) + '</scr' + 'ipt>';
  const results = {};
  window.addEventListener('message', (e) => {
    if (e.data && e.data.kind) results[e.data.kind] = e.data;
  });
  for (const [kind, how] of frames) {
    const frame = document.createElement('iframe');
    if (how.startsWith('sandboxed')) frame.sandbox = 'allow-scripts';
    if (how === 'src' || how === 'sandboxed-src') {
      frame.src = '/probe.html#' + kind;
    } else if (how === 'srcdoc' || how === 'sandboxed-srcdoc') {
      frame.srcdoc = probe(kind);
    } else if (how === 'blob') {
      frame.src = URL.createObjectURL(new Blob([probe(kind)],
                                               {type: 'text/html'}));
    } else if (how === 'data') {
      frame.src = 'data:text/html,' + encodeURIComponent(probe(kind));
    } else if (how === 'cross') {
      frame.src = CROSS + '/probe.html#' + kind;
    }
    document.body.appendChild(frame);
    if (how === 'blank') {
      const script = frame.contentDocument.createElement('script');
      script.textContent = PROBE.replace('KIND', JSON.stringify(kind));
      frame.contentDocument.body.appendChild(script);
    }
  }
  const end = Date.now() + 40000;
  while (Object.keys(results).length < frames.length && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  // Late second answers would show here.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return JSON.stringify(results);
})()
"""

# (name, the call, expected): expected is "throws", or a predicate over the
# answers (each {"ok": ..., ...}) that the call must get exactly once.
QUERIES = [
    ("plain", "cefQuery(q('kiosk.version'))",
     lambda a: a == {"ok": True, "reply": VERSION}),
    ("lone high surrogate in a stored value",
     # The text is cut through an emoji: the request itself holds the
     # lone surrogate (JSON.stringify would have escaped it).
     "cefQuery(q('storage.setItem:{\"key\":\"lone\",\"value\":\"cut "
     "\\ud83d\"}'))",
     lambda a: a == {"ok": True, "reply": "true"}),
    ("lone low surrogate in the command",
     "cefQuery(q('kiosk.version\\udc00'))", lambda a: a["ok"] is False),
    ("30 MiB request", "cefQuery(q('kiosk.version:' +"
     " ' '.repeat(30 * 1024 * 1024)))",
     lambda a: a.get("message") != "The request is too large"),
    ("64 MiB request", "cefQuery(q('x'.repeat(64 * 1024 * 1024)))",
     lambda a: a == {"ok": False, "code": -1,
                     "message": "The request is too large"}),
    ("a page that replaced JSON.stringify",
     "(() => { const keep = JSON.stringify; JSON.stringify = () => '{';"
     " try { cefQuery(q('kiosk.version')); }"
     " finally { JSON.stringify = keep; } })()",
     lambda a: a == {"ok": True, "reply": VERSION}),
    ("persistent that is not a boolean",
     "cefQuery({request: 'kiosk.version', persistent: 1})", "throws"),
    ("no argument", "cefQuery()", "throws"),
    ("a number", "cefQuery(5)", "throws"),
    ("no request", "cefQuery({onSuccess: function () {}})", "throws"),
    ("a request that is not a string", "cefQuery({request: 5})", "throws"),
    ("onSuccess that is not a function",
     "cefQuery({request: 'kiosk.version', onSuccess: 5})", "throws"),
    ("cancel without an id", "cefQueryCancel()", "throws"),
]

# Starts the calls and keeps what each gets in window.__calls; q() makes the
# query object of the current call.
QUERIES_JS = r"""
(() => {
  const state = window.__calls = {answers: {}, threw: {}};
  for (const [name, call] of CALLS) {
    state.answers[name] = [];
    window.q = (request) => ({
      request: request,
      onSuccess: (reply) => state.answers[name].push({ok: true, reply: reply}),
      onFailure: (code, message) =>
          state.answers[name].push({ok: false, code: code, message: message})});
    try {
      (0, eval)(call);
    } catch (e) {
      state.threw[name] = String(e);
    }
  }
  return 'started';
})()
"""


class CrossOriginServer(LoopbackServer):
    """Serves the probe page and the worker files on another origin (the
    loopback address)."""

    FILES = dict(WORKER_FILES, **{"probe.html": PROBE_PAGE,
                                  "workers.html": WORKERS_PAGE})

    def __init__(self):
        class Handler(QuietHandler):
            def do_GET(self):
                name = self.path.split("?")[0].lstrip("/")
                text = CrossOriginServer.FILES.get(name)
                if text is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                self.send_body(text.encode(), "text/javascript"
                               if name.endswith(".js") else "text/html")

        super().__init__(Handler)


def write_files(run, files):
    for name, text in files.items():
        with open(os.path.join(run.files, name), "w") as f:
            f.write(text)


def page_value(run, js, timeout=120):
    result = run.evaluate(js, timeout=timeout) or {}
    if not result.get("ok"):
        return None, result
    return json.loads(result["value"]), result


def case_workers(run, c):
    """Every kind of worker runs untouched, without the page bridge, on the
    kiosk origin and on an http origin."""
    write_files(run, WORKER_FILES)
    cross = CrossOriginServer()
    try:
        run.start("--disable-features=LocalNetworkAccessChecks")
        run.main_window()
        run.wait_ready()
        js = (WORKERS_JS.replace("CHECKS", WORKER_CHECKS)
              .replace("CROSS", json.dumps(cross.url)))
        out, raw = page_value(run, js, timeout=300)
        c.check("the page's workers report back", out is not None,
                "(got %r)" % raw)
        out = out or {}
        for origin, kind, expected in (
                ("kiosk", "file", "dedicated ping undefined"),
                ("kiosk", "blob", "dedicated ping undefined"),
                ("kiosk", "shared", "shared ping undefined"),
                ("kiosk", "worklet", "loaded"),
                ("http", "file", "dedicated ping undefined"),
                ("http", "blob", "dedicated ping undefined"),
                ("http", "shared", "shared ping undefined"),
                ("http", "worklet", "loaded"),
                ("http", "service", "service ping undefined")):
            c.equal("on the %s origin a %s worker answers, without cefQuery"
                    % (origin, kind), out.get(origin, {}).get(kind), expected)
        c.check("the kiosk answers on",
                ok(run.query("kiosk.version"), VERSION))
    finally:
        cross.stop()


def case_frames(run, c):
    """Frames of every kind run; the documents of the kiosk origin are
    answered, whatever their URL, and opaque or foreign origins are not."""
    write_files(run, {"probe.html": PROBE_PAGE})
    cross = CrossOriginServer()
    try:
        run.start("--disable-features=LocalNetworkAccessChecks")
        run.main_window()
        run.wait_ready()
        js = (FRAMES_JS.replace("FRAMES", json.dumps([f[:2] for f in FRAMES]))
              .replace("PROBE", json.dumps(PROBE))
              .replace("CROSS", json.dumps(cross.url)))
        results, raw = page_value(run, js)
        c.check("the frames report back", results is not None,
                "(got %r)" % raw)
        results = results or {}
        for kind, _, accepted in FRAMES:
            got = results.get(kind)
            if accepted:
                c.check("a %s frame is answered" % kind,
                        got == {"kind": kind, "bridge": True, "ok": True},
                        "(got %r)" % got)
            else:
                c.check("a %s frame runs and is refused" % kind,
                        got == dict(REFUSED, kind=kind, bridge=True),
                        "(got %r)" % got)
        log = run.log()
        c.check("refusals name the opaque origin",
                "Page query refused from origin null" in log)
        c.check("refusals name the foreign origin",
                "Page query refused from origin " + cross.url in log)
        c.check("the kiosk answers on", ok(run.query("kiosk.version"), VERSION))
    finally:
        cross.stop()


def case_queries(run, c):
    """Each query is answered exactly once, or throws at once."""
    run.start()
    run.main_window()
    run.wait_ready()
    calls = [[name, call] for name, call, _ in QUERIES]
    started = run.evaluate(QUERIES_JS.replace("CALLS", json.dumps(calls)))
    c.check("the calls run", started and started.get("ok"),
            "(got %r)" % started)
    answered = [name for name, _, want in QUERIES if want != "throws"]

    def state():
        text = (run.evaluate("JSON.stringify(window.__calls)", timeout=60)
                or {}).get("value")
        return json.loads(text) if text else {"answers": {}, "threw": {}}
    c.check("every query that does not throw is answered",
            xdesk.wait_for(lambda: all(state()["answers"].get(name)
                                       for name in answered), 180, interval=1))
    time.sleep(2)  # a second answer would have come by now
    final = state()
    for name, _, want in QUERIES:
        answers = final["answers"].get(name, [])
        threw = final["threw"].get(name)
        if want == "throws":
            c.check("%s throws at once and is never answered" % name,
                    threw and threw.startswith("Error: Invalid arguments")
                    and not answers,
                    "(threw %r, answers %r)" % (threw, answers))
        else:
            c.check("%s is answered exactly once" % name,
                    threw is None and len(answers) == 1 and want(answers[0]),
                    "(threw %r, answers %r)" % (threw, answers))
    c.equal("the stored value has U+FFFD for the lone surrogate",
            run.read_storage("lone"), "cut \ufffd")
    c.check("the kiosk answers on", ok(run.query("kiosk.version"), VERSION))


def case_monitor_events(run, c):
    """Test-monitor events reach the hidden browser's page only."""
    monitor = MonitorServer()
    try:
        run.start("--disable-features=LocalNetworkAccessChecks")
        run.main_window()
        run.wait_ready()
        register = ("String(registerTestMonitorEventHandler(function () {"
                    " setItem('tm.main', 'called'); }))")
        c.equal("registering returns undefined, the first time too",
                (run.evaluate(register) or {}).get("value"), "undefined")
        c.equal("registering again returns undefined",
                (run.evaluate(register) or {}).get("value"), "undefined")
        monitor.wait_shell_listening(run)
        event = {"testMonitorUrl": monitor.url + "/event", "event": "started"}
        run.send("kiosk.logTestMonitorEvent:" + json.dumps(event))
        post = xdesk.wait_for(lambda: list(monitor.posts), 30)
        c.check("the hidden browser's page passes the event on",
                post and post[0]["path"] == "/event", "(got %r)" % post)
        run.send("kiosk.logTestMonitorEvent:" +
                 json.dumps(dict(event, event="second")))
        xdesk.wait_for(lambda: len(monitor.posts) >= 2, 30)
        time.sleep(2)  # a wrongly delivered event would have come by now
        c.equal("the main browser's page does not get the events",
                run.read_storage("tm.main"), None)
        c.equal("each event reaches the monitor once",
                sorted(json.loads(p["body"])["event"] for p in monitor.posts),
                ["second", "started"])
        c.check("the kiosk answers on", ok(run.query("kiosk.version"), VERSION))
    finally:
        monitor.stop()


def renderer_helpers(pid):
    """The kiosk's own renderer helpers: its children with --type=renderer
    (Chromium's renderers are children of Chromium)."""
    helpers = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        if ppid == pid and b"--type=renderer" in args:
            helpers.append(int(entry))
    return helpers


def case_helper_death(run, c):
    """A query on its way when the renderer helpers die gets one answer,
    and the page queries on through new helpers."""
    run.start()
    run.main_window()
    run.wait_ready()
    # A logged test-monitor event stays open until the page answers it.
    event = {"testMonitorUrl": "http://127.0.0.1:9/event", "event": "held"}
    started = run.evaluate(
        "window.__held = []; cefQuery({request: %s,"
        " onSuccess: (r) => window.__held.push(['ok', r]),"
        " onFailure: (code, message) => window.__held.push([code, message])});"
        " 'started'" % json.dumps("kiosk.logTestMonitorEvent:" +
                                   json.dumps(event)))
    c.check("the event is sent", started and started.get("ok"))

    def answers():
        return (run.evaluate("JSON.stringify(window.__held)", timeout=60)
                or {}).get("value")
    time.sleep(1)
    c.equal("the event is still open", answers(), "[]")
    helpers = renderer_helpers(run.pid)
    c.check("the kiosk has renderer helpers", helpers, "(got %r)" % helpers)
    for helper in helpers:
        os.kill(helper, signal.SIGKILL)
    xdesk.wait_for(lambda: answers() not in (None, "[]"), 60)
    time.sleep(2)  # a second answer would have come by now
    c.equal("the open query fails once", answers(),
            json.dumps([[-1, "The query has been canceled"]],
                       separators=(",", ":")))
    c.check("the kiosk answers on", ok(run.query("kiosk.version", timeout=60),
                                       VERSION))
    c.check("new helpers serve the pages",
            not set(renderer_helpers(run.pid)) & set(helpers))


def case_first_register(run, c):
    """The first registration in a renderer process returns undefined too
    (no other page has registered before: no test-monitor shell page)."""
    run.start()
    run.main_window()
    run.wait_ready()
    c.equal("registering returns undefined the first time",
            (run.evaluate("String(registerTestMonitorEventHandler("
                          "function () {}))") or {}).get("value"),
            "undefined")


CASES = {
    "workers": (case_workers, {}),
    "frames": (case_frames, {}),
    "queries": (case_queries, {}),
    "monitor_events": (case_monitor_events, {}),
    "first_register": (case_first_register, {"shell_page": False}),
    "helper_death": (case_helper_death, {}),
}

if __name__ == "__main__":
    sys.exit(kiosk_e2e.main(CASES))
