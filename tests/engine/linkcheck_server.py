#!/usr/bin/env python3
"""A fixture web server for the link checker's tests: two HTTP servers on 127.0.0.1 (any free ports)
that answer the paths below, record every request as a JSON line in a log file (port, method, path,
whether an Authorization header came), and end after a lifetime or a number of requests, or when the
process that started them is gone.

    linkcheck_server.py LOGFILE [lifetime seconds] [request cap] [TLS folder]

A lifetime of 0 sets no time limit: the server runs until the test that started it ends it.

Prints "PORTS <first> <second>" once both listen. With a TLS folder it also makes a test certificate
authority there (ca.pem) and serves the same paths over https on four more ports, with a certificate of
that authority for 127.0.0.1, a self-signed one, an expired one and one for another host name, and
prints "TLS <good> <self-signed> <expired> <wrong host>". Paths:
  /ok /css /manifest /page     200 (text/html, text/css, text/cache-manifest, text/html)
  /missing 404   /error 500    /nohead 405 for HEAD, 200 for GET
  /moved301 /moved308          permanent redirects to /ok;  /found302: to /missing;  /loop: to itself
  /slow                        answers after 30 seconds;  /delay/<ms>: after that many milliseconds
  /together/<n>[/<ms>[/<code>]]  200 (or <code>) once n requests have been answered at once since it came
                               (itself counted), or after <ms> milliseconds (60000 if not given) if never
  /slowhops/<n>                after 1.2 seconds a 302 to /slowhops/<n-1>; /slowhops/0 is /ok
  /reset                       closes the connection without an answer
  /huge                        declares 5 GB and sends a byte per second
  /bigheaders                  1 MB of headers
  /auth                        401 unless the basic credentials are user:secret
  /other/<path>                a 302 to the second server's <path>
  /downgrade                   a 302 to the first (plain http) server's /auth
  /links/<n>/<ms>              a page of n links to /delay/<ms>?<k>
  /pages/<n>/<ms>              a page of n links to /pages/<n>/page/<ms>/<k>, each a small page after
                               <ms> ms (as /page/<ms>/<k> is)
  /redirect/<code>?to=<addr>   a <code> redirect to the (percent-encoded) address
  /chain/<n>                   a 302 to /chain/<n-1>; /chain/0 is /ok
  /goto/<path>                 a 302 to /<path> (no query, for links a crawl follows as written)
  /slowmoved                   a 302 to /delay/1500;  /linksto/<path>: a page with one link to /<path>
  /echo                        200 with the method and the request body (POST too)
  /setcookie                   200 with a Set-Cookie header
  /resetbody                   announces 1000 bytes, sends 10 and closes the connection
  /stream                      1 MB without a Content-Length, ended by closing the connection
  /flaky/<key>                 500 the first time for each key, then 200
  /busy                        429
  /noreason                    200 with an empty reason phrase and a Content-Type without charset
  /site/index.html             links to /site/p0.html../site/p4.html, to the second server's /site/p0.html
                               and to /site/gone.html (404)
  /site/p<k>.html              a small page linking back to index.html; /site/gone.html: 404
  /hub?to=<addr>&to=...        a page linking to each (percent-encoded) address, in order
  /anchors/a.html              links to "#top" (there), "#nowhere" (not there), "b.html#here" (there),
                               "b.html#nothere" (not there) and "gone.html" (404);  /anchors/b.html: a page
                               with the id "here"
  /frags/<n>                   a page of n links to /site/p0.html#f<k> and n to /site/gone.html#f<k>
  /sjis /sjismeta              a Japanese page in Shift_JIS: its charset in the Content-Type header, or
                               only in the page's own <meta charset>
  /nul /utf8bare               a UTF-8 page with NUL bytes, and one that names no character set anywhere
  /hostile/...                 a small hostile site: titles, meta descriptions, link texts and addresses,
                               reason phrases and Content-Type headers carrying markup, scripts, event
                               handlers and entity tricks that would set the attribute "data-owned" on the
                               document or fetch http://beacon.invalid/ if they ran (see HOSTILE_PAGES)
Each recorded request also names its HTTP version, its Cookie and Referer headers, its body and how
many requests were being answered at once when it came ("open").
"""
import http.server
import json
import os
import socketserver
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tlscerts import make_certificates  # noqa: E402

LOG = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 120
CAP = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
TLS = sys.argv[4] if len(sys.argv) > 4 else None
lock = threading.Lock()
# Notified whenever open_now grows: the requests of /together wait on it. Every open request keeps in
# waiting the most requests open at once since it came (a one-element list, by request).
arrived = threading.Condition(lock)
waiting = {}
count = [0]
open_now = [0]
flaky_seen = set()
ports = []


# What a script of the hostile site would do: mark the document and fetch a beacon.
RUN = "document.documentElement.setAttribute('data-'+'owned','yes');new Image().src='http://beacon.invalid/'+1"
SCRIPT = "<script>" + RUN + "</script>"
BREAK_OUT = '"><img src=x onerror="' + RUN + '">'
ELEMENTS = ('<svg onload="' + RUN + '"></svg><iframe src="http://beacon.invalid/f"></iframe>'
            '<link rel=stylesheet href="http://beacon.invalid/c">')


def escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def hostile_page(title, description, links):
    """A page whose title and meta description are the raw texts given (the title element's text
    is taken as it stands, markup and all) with links of (href as written, link text as written)."""
    body = "".join('<p><a href="%s">%s</a></p>\n' % link for link in links)
    return ("<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8><title>%s</title>\n"
            '<meta name="description" content="%s"></head>\n<body><h1>hostile</h1>\n%s</body></html>\n'
            % (title.replace("</title", "&lt;/title"), escaped(description), body)).encode("utf-8")


# The site: its start page links to every other page and to the addresses a report must not make
# live; the two "twin" pages share a title and a description with the start page (the duplicates
# reports), "ctype" and "reason" answer with markup in their headers.
HOSTILE_PAGES = {
    "/hostile/": (SCRIPT + BREAK_OUT, ELEMENTS + "&amp;lt;script&amp;gt;" + RUN, [
        (escaped("javascript:" + RUN), escaped(SCRIPT)),
        (escaped("data:text/html,<script>" + RUN + "</script>"), escaped(BREAK_OUT)),
        ("twin1?q=" + escaped(BREAK_OUT), "&amp;lt;script&amp;gt;" + escaped(RUN) + "&#60;script&#62;" + escaped(RUN)),
        ("twin2?q=" + escaped(SCRIPT) + "&amp;amp;x=&amp;lt;b&amp;gt;", escaped(ELEMENTS)),
        ("ctype", "<img src=x onerror=\"" + escaped(RUN) + "\">content type"),
        ("reason", escaped(BREAK_OUT) + "reason"),
        ("missing/" + escaped(SCRIPT), "missing"),
        ("error?" + escaped(ELEMENTS), "error"),
    ]),
    "/hostile/twin1": (SCRIPT + BREAK_OUT, ELEMENTS + "&amp;lt;script&amp;gt;" + RUN, [
        ("/hostile/" + escaped(BREAK_OUT), escaped(SCRIPT)),
        (escaped("javascript:" + RUN), "<b onmouseover=\"" + escaped(RUN) + "\">" + escaped(ELEMENTS) + "</b>"),
    ]),
    "/hostile/twin2": (SCRIPT + BREAK_OUT, "&lt;b&gt;" + SCRIPT, [
        ("missing/" + escaped(SCRIPT), escaped(BREAK_OUT)),
    ]),
}


SITE_PAGE = ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>{title}</title></head>\n'
             "<body>\n{body}</body></html>\n")
# Two pages with anchors: a.html links to its own anchor, to one it lacks, and to one b.html has and
# one it lacks.
ANCHOR_PAGES = {
    "/anchors/a.html": '<p id="top">A.</p>\n<p><a href="#top">1</a> <a href="#nowhere">2</a> '
                       '<a href="b.html#here">3</a> <a href="b.html#nothere">4</a> <a href="gone.html">5</a></p>\n',
    "/anchors/b.html": '<p id="here">B.</p>\n<p><a href="a.html">back</a></p>\n',
}
# A page whose title and text are Japanese ("Japanese page", "This is a Japanese page.").
JAPANESE_PAGE = ('<!DOCTYPE html>\n<html lang="ja"><head>{meta}<title>\u65e5\u672c\u8a9e\u306e\u30da\u30fc\u30b8</title>'
                 "</head>\n<body><p>\u3053\u308c\u306f\u65e5\u672c\u8a9e\u306e\u30da\u30fc\u30b8\u3067\u3059\u3002</p>"
                 "<fnord>x</fnord></body></html>\n")


# Pages a download decodes as a file of the same bytes: a UTF-8 page with NUL bytes in its title and
# text, and a UTF-8 page that names no character set, neither in its header nor in itself.
DECODING_PAGES = {
    "/nul": ("text/html; charset=utf-8",
             b'<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>caf\xc3\xa9 \x00 menu</title></head>\n'
             b"<body><p>one\x00two</p>\n<fnord>after the NUL</fnord></body></html>\n"),
    "/utf8bare": ("text/html",
                  b'<!DOCTYPE html>\n<html lang="en"><head><title>caf\xc3\xa9</title></head>\n'
                  b"<body><p>na\xc3\xafve \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac</p><fnord>x</fnord></body></html>\n"),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The headers and the body go out in two writes: with Nagle's algorithm the body waited for the
    # client's delayed acknowledgement of the headers (about 40 ms on every answer of a kept connection).
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def record(self):
        with lock:
            count[0] += 1
            over = count[0] > CAP
            with open(LOG, "a") as f:
                f.write(json.dumps({"port": self.server.server_address[1], "method": self.command, "path": self.path,
                                    "auth": self.headers.get("Authorization") is not None,
                                    "agent": self.headers.get("User-Agent"),
                                    "language": self.headers.get("Accept-Language"),
                                    "version": self.request_version, "cookie": self.headers.get("Cookie"),
                                    "referer": self.headers.get("Referer"),
                                    "open": self.open_at_arrival,
                                    "body": getattr(self, "body", b"").decode("latin-1")}) + "\n")
        return not over

    def answer(self, code, content_type="text/html", body=b"hello\n", headers=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        # Lets Debian's linkchecker (the benchmark's peer) raise its per-host request rate above 10.
        self.send_header("LinkChecker", "allow")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def redirect(self, code, location):
        self.answer(code, headers=[("Location", location)])

    def route(self):
        # Each request's peak is registered in the same step that counts it, so a request that arrives
        # and is answered while this one is still being logged still raises this one's peak.
        with lock:
            open_now[0] += 1
            self.open_at_arrival = open_now[0]
            self.peak = [open_now[0]]
            waiting[id(self)] = self.peak
            for peak in waiting.values():
                peak[0] = max(peak[0], open_now[0])
            arrived.notify_all()
        try:
            self.route_counted()
        finally:
            with lock:
                open_now[0] -= 1
                del waiting[id(self)]

    def route_counted(self):
        if not self.record():
            self.close_connection = True
            return
        p = self.path.split("?")[0]
        if p in ("/ok", "/page"):
            self.answer(200)
        elif p == "/utf8page":
            self.answer(200, "text/html; charset=utf-8", "<!DOCTYPE html><title>caf\u00e9</title>\n".encode("utf-8"))
        elif p == "/png":
            self.answer(200, "image/png", b"\x89PNG\r\n")
        elif p.startswith("/status/"):
            self.answer(int(p[8:]), body=b"status page\n")
        elif p == "/empty":
            self.answer(200, body=b"")
        elif p == "/css":
            self.answer(200, "text/css")
        elif p == "/manifest":
            self.answer(200, "text/cache-manifest")
        elif p == "/missing":
            self.answer(404)
        elif p == "/error":
            self.answer(500)
        elif p == "/nohead":
            self.answer(405 if self.command == "HEAD" else 200)
        elif p == "/moved301":
            self.redirect(301, "/ok")
        elif p == "/moved308":
            self.redirect(308, "/ok")
        elif p == "/found302":
            self.redirect(302, "/missing")
        elif p == "/loop":
            self.redirect(302, "/loop")
        elif p == "/slow":
            time.sleep(30)
            self.answer(200)
        elif p.startswith("/slowhops/"):
            left = int(p[10:])
            if left <= 0:
                self.answer(200)
            else:
                time.sleep(1.2)
                self.redirect(302, f"/slowhops/{left - 1}")
        elif p.startswith("/together/"):
            parts = [int(x) for x in p[10:].split("/")]
            wanted, limit = parts[0], (parts[1] if len(parts) > 1 else 60000) / 1000
            code = parts[2] if len(parts) > 2 else 200
            with arrived:
                arrived.wait_for(lambda: self.peak[0] >= wanted, limit)
            self.answer(code)
        elif p.startswith("/delay/"):
            time.sleep(int(p[7:]) / 1000)
            self.answer(200)
        elif p == "/reset":
            self.close_connection = True
            self.connection.shutdown(2)
        elif p == "/huge":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(5 * 1024 ** 3))
            self.end_headers()
            for _ in range(30):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(1)
        elif p == "/bigheaders":
            self.send_response(200)
            for k in range(1024):
                self.send_header(f"X-Filler-{k}", "y" * 1000)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p == "/auth":
            import base64
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200)
            else:
                self.answer(401, headers=[("WWW-Authenticate", 'Basic realm="test"')])
        elif p == "/downgrade":
            self.redirect(302, f"http://127.0.0.1:{ports[0]}/auth")
        elif p.startswith("/pages/") and p.count("/") == 5:
            # /pages/<n>/page/<ms>/<k>: the pages of /pages/<n>/<ms>, in its own folder
            _, _, _, _, delay, k = p.split("/")
            time.sleep(int(delay) / 1000)
            self.answer(200, body=f"<!DOCTYPE html><html lang=en><title>page {k}</title><p>page {k}</p>\n".encode())
        elif p.startswith("/pages/"):
            count_, delay = (int(x) for x in p[7:].split("/"))
            body = "".join(f'<a href="/pages/{count_}/page/{delay}/{k}">{k}</a>\n' for k in range(count_)).encode()
            self.answer(200, body=b"<!DOCTYPE html><title>pages</title>\n" + body)
        elif p.startswith("/page/"):
            delay, k = (int(x) for x in p[6:].split("/"))
            time.sleep(delay / 1000)
            self.answer(200, body=f"<!DOCTYPE html><html lang=en><title>page {k}</title><p>page {k}</p>\n".encode())
        elif p.startswith("/links/"):
            count_, delay = (int(x) for x in p[7:].split("/"))
            body = "".join(f'<a href="/delay/{delay}?{k}">{k}</a>\n' for k in range(count_)).encode()
            self.answer(200, body=b"<!DOCTYPE html><title>links</title>\n" + body)
        elif p.startswith("/redirect/"):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self.redirect(int(p[10:]), query.get("to", ["/ok"])[0])
        elif p == "/slowmoved":
            self.redirect(302, "/delay/1500")
        elif p.startswith("/linksto/"):
            body = f'<p><a href="{escaped(p[8:])}">there</a></p>\n'
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title="one link", body=body).encode())
        elif p.startswith("/goto/"):
            self.redirect(302, p[5:])
        elif p.startswith("/chain/"):
            left = int(p[7:])
            if left <= 0:
                self.answer(200)
            else:
                self.redirect(302, f"/chain/{left - 1}")
        elif p == "/noreason":
            self.send_response(200, "")
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "6")
            self.end_headers()
            self.wfile.write(b"hello\n")
        elif p == "/echo":
            self.answer(200, "text/plain", (self.command + " ").encode() + getattr(self, "body", b""))
        elif p == "/setcookie":
            self.answer(200, headers=[("Set-Cookie", "session=s3cr3t-value; Path=/")])
        elif p == "/resetbody":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
        elif p == "/stream":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                for _ in range(64):
                    self.wfile.write(b"s" * 16384)
            except OSError:
                pass
        elif p.startswith("/flaky/"):
            with lock:
                first = p not in flaky_seen
                flaky_seen.add(p)
            self.answer(500 if first else 200)
        elif p == "/busy":
            self.answer(429)
        elif p == "/site/index.html":
            links = [f"p{k}.html" for k in range(5)]
            links += [f"http://127.0.0.1:{ports[1]}/site/p0.html", "gone.html"]
            body = "".join(f'<p><a href="{link}">{link}</a></p>\n' for link in links)
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title="index", body=body).encode())
        elif p.startswith("/site/p") and p.endswith(".html") and p[7:-5].isdigit():
            body = '<p><a href="index.html">index</a></p>\n'
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title=p[6:-5], body=body).encode())
        elif p == "/hub":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            body = "".join(f'<p><a href="{escaped(link)}">{k}</a></p>\n' for k, link in enumerate(query.get("to", [])))
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title="hub", body=body).encode())
        elif p in ANCHOR_PAGES:
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title=p, body=ANCHOR_PAGES[p]).encode())
        elif p.startswith("/frags/"):
            n = int(p[7:])
            body = "".join(f'<p><a href="/site/{page}.html#f{k}">{k}</a></p>\n'
                           for page in ("p0", "gone") for k in range(n))
            self.answer(200, "text/html; charset=utf-8", SITE_PAGE.format(title="fragments", body=body).encode())
        elif p in DECODING_PAGES:
            self.answer(200, DECODING_PAGES[p][0], DECODING_PAGES[p][1])
        elif p == "/sjis":
            self.answer(200, "text/html; charset=shift_jis", JAPANESE_PAGE.format(meta="").encode("shift_jis"))
        elif p == "/sjismeta":
            self.answer(200, "text/html", JAPANESE_PAGE.format(meta='<meta charset="shift_jis">').encode("shift_jis"))
        elif p in HOSTILE_PAGES:
            self.answer(200, "text/html; charset=utf-8", hostile_page(*HOSTILE_PAGES[p]))
        elif p == "/hostile/ctype":
            self.answer(200, 'text/html; charset=utf-8; x="' + BREAK_OUT + SCRIPT + '"',
                        hostile_page(ELEMENTS, SCRIPT, []))
        elif p == "/hostile/reason":
            body = hostile_page(BREAK_OUT, BREAK_OUT, [])
            self.send_response(404, SCRIPT + BREAK_OUT)
            self.send_header("Content-Type", "text/html" + BREAK_OUT)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)
        elif p == "/hostile/error":
            self.send_response(500, ELEMENTS)
            self.send_header("Content-Type", SCRIPT)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p.startswith("/other/"):
            self.redirect(302, f"http://127.0.0.1:{ports[1]}/{p[7:]}")
        else:
            self.answer(404)

    def do_HEAD(self):
        self.body = b""
        self.route()

    def do_GET(self):
        self.body = b""
        self.route()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.body = self.rfile.read(min(length, 1 << 20))
        self.route()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


servers = [Server(("127.0.0.1", 0), Handler) for _ in range(2)]
ports.extend(s.server_address[1] for s in servers)
for s in servers:
    threading.Thread(target=s.serve_forever, daemon=True).start()
print("PORTS", ports[0], ports[1], flush=True)
if TLS:
    import ssl
    tls_ports = []
    for cert, key in make_certificates(TLS):
        server = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        tls_ports.append(server.server_address[1])
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("TLS", *tls_ports, flush=True)
# A server left behind by a test that crashed ends too: its parent is then another process.
parent = os.getppid()
deadline = time.time() + LIFETIME if LIFETIME > 0 else None
while (deadline is None or time.time() < deadline) and count[0] <= CAP and os.getppid() == parent:
    time.sleep(0.1)
