#!/usr/bin/env python3
"""A loopback HTTP(S) server for the updater's tests. It binds 127.0.0.1 only.

  http_test_server.py --port-file FILE [--log FILE] [--dir DIR] [--tls CERT KEY]
                      [--idle-exit SECONDS]

Writes the port it listens on to --port-file once it accepts connections. Every
accepted connection is logged as "connect", every request as
"METHOD PATH" followed by its headers ("  Name: value") and, when it had one,
"  body: N bytes", one line each, to --log. Leaves by itself after --idle-exit
seconds without a connection (default 600), should the test that started it die.

Paths:
  /files/NAME                 the file DIR/NAME, with its length
  /status/CODE?body=TEXT      that status with TEXT (none when empty)
  /echo                       200 with a JSON object of the method, headers, body
  /stall                      reads the request, then says nothing for 30 s
  /short?length=N&send=M      Content-Length N, then M bytes, then closes
  /big?bytes=N[&chunked=1]    N bytes of 'x', with a length or chunked
  /reset                      the headers and a few bytes, then a TCP reset
  /redirect/N?to=URL          302 to /redirect/N-1 (keeping "to"), and at 0 to
                              URL, or to /status/200?body=done without "to"
  /headless                   no answer line at all: closes after the request
"""
import argparse
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

log_lock = threading.Lock()
log_path = None
last_activity = time.monotonic()


def log(line):
    global last_activity
    last_activity = time.monotonic()
    if log_path is None:
        return
    with log_lock:
        with open(log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuilletTest/1"
    sys_version = ""

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        log("connect")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def answer(self, code, body=b"", content_type="application/octet-stream", extra=()):
        self.send_response(code)
        if body or code not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        if body:
            self.send_header("Content-Type", content_type)
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        body = self.read_body()
        log(f"{self.command} {self.path}")
        for name, value in self.headers.items():
            log(f"  {name}: {value}")
        if body:
            log(f"  body: {len(body)} bytes")
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        arg = lambda name, default=None: query.get(name, [default])[0]
        parts = url.path.strip("/").split("/")
        head = parts[0] if parts else ""

        if head == "files" and len(parts) == 2 and self.server.files_dir:
            path = os.path.join(self.server.files_dir, parts[1])
            if not os.path.isfile(path):
                return self.answer(404, b"not found")
            with open(path, "rb") as f:
                data = f.read()
            return self.answer(200, data)
        if head == "status" and len(parts) == 2:
            return self.answer(int(parts[1]), (arg("body", "") or "").encode())
        if head == "echo":
            echo = {"method": self.command, "headers": [[k, v] for k, v in self.headers.items()],
                    "body": body.decode("utf-8", "replace")}
            return self.answer(200, json.dumps(echo).encode(), "application/json")
        if head == "stall":
            # Holds the connection open without a byte until the client leaves.
            deadline = time.monotonic() + 30
            self.connection.settimeout(0.2)
            while time.monotonic() < deadline:
                try:
                    if self.connection.recv(1) == b"":
                        break
                except socket.timeout:
                    continue
                except OSError:
                    break
            self.close_connection = True
            return
        if head == "short":
            length, send = int(arg("length", "100")), int(arg("send", "10"))
            self.send_response(200)
            self.send_header("Content-Length", str(length))
            self.end_headers()
            self.wfile.write(b"x" * send)
            self.wfile.flush()
            self.close_connection = True
            return
        if head == "big":
            count = int(arg("bytes", "0"))
            chunked = arg("chunked") == "1"
            self.send_response(200)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(count))
            self.end_headers()
            block = b"x" * 65536
            sent = 0
            try:
                while sent < count:
                    n = min(len(block), count - sent)
                    if chunked:
                        self.wfile.write(b"%x\r\n" % n + block[:n] + b"\r\n")
                    else:
                        self.wfile.write(block[:n])
                    sent += n
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except OSError:
                pass
            self.close_connection = True
            return
        if head == "reset":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            # SO_LINGER with a zero time-out makes close send a reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        if head == "redirect" and len(parts) == 2:
            n = int(parts[1])
            to = arg("to")
            if n > 0:
                target = f"/redirect/{n - 1}"
                if to:
                    target += "?to=" + urllib.parse.quote(to, safe="")
            else:
                target = to or "/status/200?body=done"
            return self.answer(302, b"", extra=[("Location", target)])
        if head == "headless":
            self.close_connection = True
            return
        return self.answer(404, b"no such path")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global log_path
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--log")
    p.add_argument("--dir")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--idle-exit", type=float, default=600)
    a = p.parse_args()
    log_path = a.log
    server = Server(("127.0.0.1", 0), Handler)
    server.files_dir = a.dir
    if a.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(a.tls[0], a.tls[1])
        # The handshake runs in the connection's own thread, so a client that never
        # sends one cannot hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    port = server.server_address[1]
    tmp = a.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{port}\n")
    os.replace(tmp, a.port_file)

    def watchdog():
        while time.monotonic() - last_activity < a.idle_exit:
            time.sleep(1)
        os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
