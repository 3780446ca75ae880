#!/usr/bin/env python3
"""A fixture https server for the update check's tests, on 127.0.0.1 only (any free ports):

    update_server.py FOLDER [lifetime seconds]

Makes a test certificate authority in FOLDER (ca.pem, through tests/support/tlscerts.py) and serves
over https with a certificate of that authority for 127.0.0.1, a self-signed one, an expired one, one
for another host name, and the good one again on a server that speaks only TLS 1.1. Prints
"TLS <good> <self-signed> <expired> <wrong host> <TLS 1.1 only>" once all listen. Records every
request as a JSON line (port, path with query, User-Agent) in FOLDER/requests.log. Paths:
  /php/updatecheck.php3   200 with the bytes of FOLDER/reply.txt (empty when missing)
  /php/quickupdatecheck.php  the status in FOLDER/quickstatus.txt (200 when missing; "hang": no
                          answer at all) with the bytes of FOLDER/quick.bin
  /files/NAME             200 with the bytes of FOLDER/files/NAME (404 when missing)
  /big                    200 with 2 MiB of text
  anything else           404
Ends after its lifetime (0: none) or when its standard input closes; a stalled answer stalls for the
lifetime (0: until the server ends).
"""
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tlscerts import make_certificates  # noqa: E402

FOLDER = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 120
STALL = LIFETIME if LIFETIME > 0 else 24 * 3600
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            with open(os.path.join(FOLDER, "requests.log"), "a") as f:
                f.write(json.dumps({"port": self.server.server_address[1], "path": self.path,
                                    "agent": self.headers.get("User-Agent")}) + "\n")
        path = self.path.split("?")[0]
        if path == "/php/updatecheck.php3":
            try:
                with open(os.path.join(FOLDER, "reply.txt"), "rb") as f:
                    body = f.read()
            except OSError:
                body = b""
            self.answer(200, body)
        elif path == "/php/quickupdatecheck.php":
            try:
                with open(os.path.join(FOLDER, "quickstatus.txt")) as f:
                    status = f.read().strip()
            except OSError:
                status = "200"
            if status == "hang":
                time.sleep(STALL)
                return
            try:
                with open(os.path.join(FOLDER, "quick.bin"), "rb") as f:
                    body = f.read()
            except OSError:
                body = b""
            self.answer(int(status), body)
        elif path.startswith("/files/") and "/" not in path[len("/files/"):]:
            try:
                with open(os.path.join(FOLDER, "files", path[len("/files/"):]), "rb") as f:
                    body = f.read()
            except OSError:
                self.answer(404, b"not here\n")
                return
            self.answer(200, body)
        elif path.startswith("/slowfiles/") or path.startswith("/stallfiles/"):
            # A file sent in eight pieces with half a second between them; a "stall" file stops
            # after its first half and sends nothing more.
            name = path.split("/", 2)[2]
            gap = 0.5
            try:
                with open(os.path.join(FOLDER, "files", name), "rb") as f:
                    body = f.read()
            except OSError:
                self.answer(404, b"not here\n")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                if path.startswith("/stallfiles/"):
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    time.sleep(STALL)
                    return
                piece = max(1, len(body) // 8)
                for start in range(0, len(body), piece):
                    self.wfile.write(body[start:start + piece])
                    self.wfile.flush()
                    time.sleep(gap)
            except OSError:
                pass
        elif path == "/big":
            self.answer(200, b"x" * (2 * 1024 * 1024))
        else:
            self.answer(404, b"not here\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(cert, key, old_only=False):
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if old_only:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1_1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


pairs = make_certificates(FOLDER)
ports = [serve(cert, key) for cert, key in pairs]
ports.append(serve(*pairs[0], old_only=True))
print("TLS", *ports, flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
if LIFETIME > 0:
    time.sleep(LIFETIME)
else:
    threading.Event().wait()
