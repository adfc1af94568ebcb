#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 for the download tests, the benchmark and the demo's releases.

    https-server.py ROOT CERT KEY

Serves the files under ROOT on a free port, which it prints on a line of its own once it
listens. Every answer ends its connection. The first folder of a path may choose a behaviour;
the rest of the path then names the file:
    /cut/PATH       the file's Content-Length, but only its first half, then the connection ends
    /nolength/PATH  the whole file without a Content-Length (the end of the connection ends it)
    /redirect/PATH  302 Found to /PATH, or to PATH itself when it is an absolute http(s) address
A missing file is "404 Not Found".
"""

import http.server
import os
import ssl
import sys

ROOT, CERT, KEY = sys.argv[1:4]
PIECE = 1 << 20


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.close_connection = True
        mode, path = "whole", self.path
        for name in ("cut", "nolength", "redirect"):
            if path.startswith("/" + name + "/"):
                mode, path = name, path[len(name) + 1:]
        if mode == "redirect":
            target = path[1:] if path[1:].startswith(("http://", "https://")) else path
            self.answer(302, "Found", b"", {"Location": target})
            return
        file = os.path.join(ROOT, path.lstrip("/"))
        if not os.path.isfile(file):
            self.answer(404, "Not Found", b"no such file\n", {})
            return
        size = os.path.getsize(file)
        self.send_response(200, "OK")
        if mode != "nolength":
            self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        left = size // 2 if mode == "cut" else size
        with open(file, "rb") as data:
            while left > 0:
                piece = data.read(min(PIECE, left))
                self.wfile.write(piece)
                left -= len(piece)
        self.end_tls()

    def answer(self, status, reason, body, headers):
        self.send_response(status, reason)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.end_tls()

    # A clean end of TLS (close_notify), so that the client sees the end of the data rather than
    # a broken connection: a body is then judged by its length alone.
    def end_tls(self):
        self.wfile.flush()
        try:
            self.connection.unwrap()
        except (OSError, ssl.SSLError):
            pass


def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
