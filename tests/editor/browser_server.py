#!/usr/bin/env python3
"""A fixture web server for the integrated browser's tests, on 127.0.0.1 only: plain http on one free
port and https with a self-signed certificate on another; every request's path is appended as a line
to a log file. Ends after a lifetime (0: none; the test that started it ends it), or when the process
that started it is gone.

    browser_server.py FOLDER [lifetime seconds]

Makes its certificates in FOLDER (through tests/support/tlscerts.py), logs to FOLDER/requests.log and
prints "PORTS <http> <https>" once both listen. Paths:
  /rewritten.html   a page whose script rewrites its body and that leaves a paragraph open
  /cp1252.html      a page in windows-1252 (said in its header and its meta element)
  /fileimage.html?<file address>   a page that shows an image from that file: address and puts
                    "loaded" or "blocked" in its title
  /alert.html       a page that alerts "<b>x</b>" when it loads
  /held.html        a page held back until the file FOLDER/release exists, as a slow server holds one
  anything else     404
"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tlscerts import make_certificates  # noqa: E402

FOLDER = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 300
LOG = os.path.join(FOLDER, "requests.log")
lock = threading.Lock()

REWRITTEN = (b"<!DOCTYPE html>\n<html><head><title>Rewritten Page</title></head>\n<body>\n"
             b"<p id=\"open\">This paragraph is never closed\n"
             b"<script>document.body.innerHTML = '<p>Rewritten by the script.</p>';</script>\n"
             b"</body></html>\n")
CP1252 = (b"<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>Windows page</title></head>\n"
          b"<body><p>caf\xe9 \x93quoted\x94</p></body></html>\n")
ALERT = b"<!DOCTYPE html><html><head><title>Alert page</title></head><body><script>alert('<b>x</b>');</script></body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "private, max-age=600")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            with open(LOG, "a") as f:
                f.write(self.path.split("?")[0] + "\n")
        path, _, query = self.path.partition("?")
        if path == "/rewritten.html":
            self.send(200, REWRITTEN)
        elif path == "/cp1252.html":
            self.send(200, CP1252, "text/html; charset=windows-1252")
        elif path == "/alert.html":
            self.send(200, ALERT)
        elif path == "/held.html":
            release = os.path.join(FOLDER, "release")
            while not os.path.exists(release):
                time.sleep(0.05)
            self.send(200, b"<!DOCTYPE html><title>Held page</title><p>held until released")
        elif path == "/fileimage.html":
            address = urllib.parse.unquote(query)
            body = ("<!DOCTYPE html><html><head><title>waiting</title></head><body><img src=\"%s\" "
                    "onload=\"document.title='loaded'\" onerror=\"document.title='blocked'\"></body></html>" % address)
            self.send(200, body.encode())
        elif path == "/tls.html":
            self.send(200, b"<!DOCTYPE html><title>TLS page</title><p>secret")
        else:
            self.send(404, b"not here")


def serve(cert=None, key=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


pairs = make_certificates(FOLDER)
plain = serve()
secure = serve(*pairs[1])  # the self-signed pair
print("PORTS", plain, secure, flush=True)
parent = os.getppid()
deadline = time.time() + LIFETIME if LIFETIME > 0 else None
while (deadline is None or time.time() < deadline) and os.getppid() == parent:
    time.sleep(0.1)
