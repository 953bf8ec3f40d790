#!/usr/bin/env python3
"""Serves the benchmark page on 127.0.0.1 and records first-contentful-paint
reports: GET /fcp?who=<name>&t=<epoch ms> appends "<name> <t>" to the file
given as the second argument. The chosen port is written to stdout."""
import http.server
import sys
import urllib.parse

PAGE = b"""<!DOCTYPE html>
<html><head><title>startup</title><script>
const who = new URLSearchParams(location.search).get('who') || 'unknown';
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (entry.name === 'first-contentful-paint') {
      const t = performance.timeOrigin + entry.startTime;
      fetch('/fcp?who=' + encodeURIComponent(who) + '&t=' + t);
    }
  }
}).observe({type: 'paint', buffered: true});
</script></head>
<body><h1>First contentful paint</h1><p>A local page.</p></body></html>
"""

out_path = sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/page.html":
            body = PAGE
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
        elif url.path == "/fcp":
            q = urllib.parse.parse_qs(url.query)
            with open(out_path, "a") as f:
                f.write("%s %s\n" % (q.get("who", ["?"])[0], q.get("t", ["0"])[0]))
            body = b""
            self.send_response(204)
        else:
            body = b""
            self.send_response(404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
