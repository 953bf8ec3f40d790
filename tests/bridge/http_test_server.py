#!/usr/bin/env python3
"""A small HTTP server for the background request tests.

Listens on 127.0.0.1 on a free port, prints the port on its first line of
output and serves until stdin closes (so it never outlives its test):

  /body/<text>        200 with <text> as the body
  /empty              200 with an empty body
  /status/<code>      <code> with a short body
  /cookie             200, the body is the request's Cookie header or <none>
  /redirect?to=<url>  302 to <url>
  /bytes/<n>          200 with <n> bytes of "x"
  /pieces/<n>         200 with <n> pieces of "p<i>;" sent one by one
  /hang               headers, then nothing until the client gives up
"""

import http.server
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, extra_headers=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        if code not in (204, 304):
            self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/", 2)[1:]
        what = parts[0] if parts else ""
        arg = parts[1] if len(parts) > 1 else ""
        if what == "body":
            self.send_body(200, urllib.parse.unquote(arg).encode())
        elif what == "empty":
            self.send_body(200, b"")
        elif what == "status":
            self.send_body(int(arg), b"status body")
        elif what == "cookie":
            cookie = self.headers.get_all("Cookie")
            text = "<none>" if cookie is None else "|".join(cookie)
            self.send_body(200, text.encode())
        elif what == "redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_body(302, b"", [("Location", target)])
        elif what == "bytes":
            size = int(arg)
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"x" * 65536
            while size > 0:
                self.wfile.write(chunk[:size])
                size -= min(size, len(chunk))
        elif what == "pieces":
            count = int(arg)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(count):
                piece = ("p%d;" % i).encode()
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.01)
            self.wfile.write(b"0\r\n\r\n")
        elif what == "hang":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(3600)
        else:
            self.send_body(404, b"no such page")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
