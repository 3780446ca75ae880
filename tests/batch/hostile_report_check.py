#!/usr/bin/env python3
"""Opens every report page of a folder in headless Chromium, with every request sent through a
recording proxy, and checks that nothing in them ran or fetched anything: the dumped documents carry
no marker a hostile script would set and no script element, the proxy saw no request of the page,
every href is http, https, ftp, file, mailto or a relative page link, no element has an event
handler or a source, and every page parses with html5lib in strict mode. Prints one line per
problem and "clean" when there is none."""
import glob
import http.server
import os
import socketserver
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import html5lib

# The browser's own services (updates, accounts, clock) talk to these; they are not the page's.
BROWSER_HOSTS = ("google.com", "googleapis.com", "gvt1.com", "gstatic.com", "googleusercontent.com")
SCHEMES = ("http", "https", "ftp", "file", "mailto")

requests = []


class Recorder(http.server.BaseHTTPRequestHandler):
    def handle_one(self):
        requests.append((self.command, self.path))
        self.send_response(204)
        self.end_headers()

    do_GET = do_POST = do_HEAD = do_PUT = do_CONNECT = do_OPTIONS = handle_one

    def log_message(self, *args):
        pass


def host_of(command, path):
    if command == "CONNECT":
        return path.rsplit(":", 1)[0]
    return urllib.parse.urlsplit(path).hostname or ""


def page_requests():
    out = []
    for command, path in requests:
        host = host_of(command, path)
        if not any(host == h or host.endswith("." + h) for h in BROWSER_HOSTS):
            out.append(command + " " + path)
    return out


def main():
    folder = sys.argv[1]
    marker = sys.argv[2]
    pages = sorted(glob.glob(os.path.join(folder, "*.htm")) + glob.glob(os.path.join(folder, "*.html")))
    problems = []
    if not pages:
        problems.append("no pages in " + folder)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Recorder)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="hostile-profile-")
    for page in pages:
        name = os.path.basename(page)
        requests.clear()
        run = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=3000", "--dump-dom",
             "--proxy-server=http://127.0.0.1:%d" % port, "--proxy-bypass-list=<-loopback>",
             "--user-data-dir=" + profile, "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-default-apps",
             "file://" + urllib.parse.quote(os.path.abspath(page))],
            capture_output=True, timeout=180)
        dom = run.stdout.decode("utf-8", "replace")
        if "</html>" not in dom:
            problems.append(name + ": no document dumped (" + run.stderr.decode("utf-8", "replace")[-300:] + ")")
        if marker in dom:
            problems.append(name + ": the marker was set")
        if "<script" in dom.lower():
            problems.append(name + ": a script element")
        for request in page_requests():
            problems.append(name + ": request " + request)
        with open(page, "rb") as f:
            try:
                doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f.read())
            except Exception as e:  # the strict parser raises on the first parse error
                problems.append(name + ": does not parse: " + str(e))
                continue
        for e in doc.iter():
            if e.tag == "script":
                problems.append(name + ": script element")
            for key, value in e.attrib.items():
                if key.lower().startswith("on") or key.lower() in ("src", "srcdoc", "formaction", "action"):
                    problems.append(name + ": attribute " + key + " on " + e.tag)
                if key.lower() == "href":
                    scheme = urllib.parse.urlsplit(value).scheme.lower()
                    if scheme and scheme not in SCHEMES:
                        problems.append(name + ": href " + value)
    server.shutdown()
    for p in problems:
        print(p)
    if not problems:
        print("clean %d" % len(pages))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
