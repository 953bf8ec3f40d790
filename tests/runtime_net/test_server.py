#!/usr/bin/env python3
"""A small HTTP server for the URL request tests.

Listens on 127.0.0.1 on a free port, prints that port on its first line of
output, and serves until its standard input closes.
"""

import http.server
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain; charset=utf-8",
              headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        port = self.server.server_address[1]
        path = self.path
        if path == "/hello":
            self.reply(200, "hello world", headers=[("X-Test", "yes")])
        elif path == "/missing":
            self.reply(404, "not here")
        elif path == "/chunks":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for part in ("first,", "second,", "third"):
                data = part.encode()
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
                time.sleep(0.15)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/redirect-same":
            self.reply(302, "", headers=[("Location", "/cookie")])
        elif path == "/redirect-cross":
            # localhost is another origin than 127.0.0.1, on the same server.
            self.reply(302, "", headers=[
                ("Location", "http://localhost:%d/cookie" % port)])
        elif path == "/cookie":
            self.reply(200, self.headers.get("Cookie", "(none)"))
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x")
            self.wfile.flush()
            time.sleep(10)
        else:
            self.reply(404, "unknown")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        self.reply(200, "POST " + body)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes our input
    server.shutdown()


if __name__ == "__main__":
    main()
