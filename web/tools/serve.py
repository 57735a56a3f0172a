#!/usr/bin/env python3
"""Serves the browser build's site folder over HTTP with the types a browser wants for it
(application/wasm, the manifest's type), marked to be checked again on every load so a new build is
seen at once. A file's brotli (.br) or gzip (.gz) copy beside it is sent to a browser that takes
that encoding; other text is gzipped on the way.

Only regular files inside the site folder are served: no folder listings, nothing a link points to
outside it, and a 400 for a request that names no sensible path (%00, a bad escape, '..').

    serve.py SITE [--host ADDR] [--port N]

ADDR is an IP address (127.0.0.1 unless given; 0.0.0.0 opens it to the network only when written
out). Prints one line with the address once it listens; --port 0 picks a free port.
"""
import argparse
import gzip
import http.server
import ipaddress
import os
import socket
import stat
import sys
import threading
import urllib.parse

TYPES = {
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".js": "text/javascript",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".html": "text/html; charset=utf-8",
    ".png": "image/png",
}
COMPRESSED = {".wasm", ".data", ".js", ".json", ".webmanifest", ".html"}
# Copies of a file in an encoding, best first: the suffix of the copy and the encoding's name.
ENCODED_COPIES = [(".br", "br"), (".gz", "gzip")]


class BadRequest(Exception):
    pass


def accepted_encodings(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    accepted = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        name = name.strip().lower()
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            accepted.add(name)
    return accepted


def request_words(target):
    """The path segments a request names, or BadRequest."""
    path = target.split("?", 1)[0].split("#", 1)[0]
    if not path.startswith("/"):
        raise BadRequest("the path does not start with /")
    try:
        path = urllib.parse.unquote(path, errors="strict")
    except UnicodeDecodeError:
        raise BadRequest("the path is not UTF-8")
    if "\x00" in path or "\\" in path or any(ord(c) < 0x20 for c in path):
        raise BadRequest("the path holds a control character or a backslash")
    words = [w for w in path.split("/") if w]
    if any(w in (".", "..") for w in words):
        raise BadRequest("the path climbs out of its folder")
    return words, path.endswith("/")


class SiteHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = ""          # the site folder, resolved (set by make_handler)
    cache = {}
    cache_lock = threading.Lock()

    def log_message(self, format, *args):
        pass  # a request a line would drown the one line that matters

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def inside_site(self, relative):
        """The real path of a regular file under the site folder, or None."""
        full = os.path.realpath(os.path.join(self.site, relative))
        if not full.startswith(self.site + os.sep):
            return None
        try:
            info = os.stat(full)
        except OSError:
            return None
        return full if stat.S_ISREG(info.st_mode) else None

    def answer(self, send_body):
        try:
            words, folder = request_words(self.path)
        except BadRequest as e:
            return self.refuse(400, f"Bad request: {e}")
        if not words:
            words = ["index.html"]
        elif folder:
            return self.refuse(404, "Not found")
        relative = os.path.join(*words)
        path = self.inside_site(relative)
        if path is None:
            return self.refuse(404, "Not found")
        extension = os.path.splitext(path)[1]
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        encoding = None
        body_path = path
        for suffix, name in ENCODED_COPIES:
            copy = self.inside_site(relative + suffix)
            if name in accepted and copy:
                encoding, body_path = name, copy
                break
        try:
            if encoding is None and extension in COMPRESSED and "gzip" in accepted:
                encoding, body = "gzip", self.gzipped(path)
            else:
                with open(body_path, "rb") as f:
                    body = f.read()
        except OSError:
            return self.refuse(404, "Not found")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def gzipped(self, path):
        info = os.stat(path)
        key = (path, info.st_mtime_ns, info.st_size)
        with self.cache_lock:
            body = self.cache.get(key)
        if body is None:
            with open(path, "rb") as f:
                body = gzip.compress(f.read(), 6)
            with self.cache_lock:
                self.cache[key] = body
        return body

    def refuse(self, code, text):
        body = (text + "\n").encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


def make_handler(site, base=SiteHandler):
    return type("Handler", (base,), {"site": os.path.realpath(site)})


def listening_address(text):
    """An IP address to listen on, or None: a host name would resolve to whatever it resolves to."""
    try:
        return str(ipaddress.ip_address(text.strip("[]")))
    except ValueError:
        return None


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that closes a connection mid-answer (a reload) is no fault worth a traceback.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Server6(Server):
    address_family = socket.AF_INET6


def make_server(site, host, port, handler_base=SiteHandler):
    server_class = Server6 if ":" in host else Server
    return server_class((host, port), make_handler(site, handler_base))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", help="the site folder (./play --web-out writes one)")
    parser.add_argument("--host", default="127.0.0.1", help="IP address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080, help="port (default 8080; 0 picks a free one)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit(f"serve: {args.site} holds no index.html; build the site first (./play --web-out DIR)")
    host = listening_address(args.host)
    if host is None:
        sys.exit(f"serve: --host '{args.host}' is not an IP address (127.0.0.1 for this machine, 0.0.0.0 for the network)")
    try:
        server = make_server(args.site, host, args.port)
    except OSError as e:
        sys.exit(f"serve: cannot listen on {host}:{args.port}: {e.strerror}")
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"Convoy is served on http://{shown}:{port}/ (Ctrl+C stops)", flush=True)
    serve_until_stopped(server)


def serve_until_stopped(server):
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
