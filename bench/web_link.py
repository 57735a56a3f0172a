#!/usr/bin/env python3
"""The page's server behind a phone's link: one token bucket for every byte the server sends, shared
by all connections (the page's and its service worker's, as they share a phone's radio), and a round
trip's wait before each answer and before each new connection's first one. Prints the address once
it listens, then one line per answer: `sent BYTES PATH` (headers included).

    web_link.py SITE [--kbps 1600] [--latency-ms 150] [--port 0]

--kbps 0 leaves the rate open (for counting bytes only).
"""
import argparse
import importlib.util
import os
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("serve", os.path.join(here, "..", "web", "tools", "serve.py"))
serve = importlib.util.module_from_spec(found)
found.loader.exec_module(serve)

CHUNK = 4096  # bytes taken from the bucket at a time, so that answers share the link as they would


class Bucket:
    def __init__(self, rate, burst):
        self.rate = rate
        self.burst = burst
        self.tokens = burst
        self.at = time.monotonic()
        self.lock = threading.Lock()

    def take(self, count):
        while True:
            with self.lock:
                now = time.monotonic()
                self.tokens = min(self.burst, self.tokens + (now - self.at) * self.rate)
                self.at = now
                if self.tokens >= count:
                    self.tokens -= count
                    return
                wait = (count - self.tokens) / self.rate
            time.sleep(wait)


class Link:
    bucket = None
    latency = 0.0
    print_lock = threading.Lock()


class CountingWriter:
    def __init__(self, raw):
        self.raw = raw
        self.count = 0

    def write(self, data):
        view = memoryview(data)
        for at in range(0, len(view), CHUNK):
            piece = view[at:at + CHUNK]
            if Link.bucket:
                Link.bucket.take(len(piece))
            self.raw.write(piece)
            self.count += len(piece)
        return len(view)

    def flush(self):
        self.raw.flush()

    def __getattr__(self, name):  # closed, close and the rest as the socket's writer has them
        return getattr(self.raw, name)


class LinkHandler(serve.SiteHandler):
    def setup(self):
        super().setup()
        time.sleep(Link.latency)  # the connection's handshake
        self.wfile = CountingWriter(self.wfile)

    def answer(self, send_body):
        time.sleep(Link.latency)
        before = self.wfile.count
        super().answer(send_body)
        with Link.print_lock:
            print(f"sent {self.wfile.count - before} {self.path}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--kbps", type=float, default=1600, help="the link's rate in kilobits a second (0: open)")
    parser.add_argument("--latency-ms", type=float, default=150, help="one round trip")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    if args.kbps > 0:
        rate = args.kbps * 1000 / 8
        Link.bucket = Bucket(rate, CHUNK * 4)
    Link.latency = args.latency_ms / 1000
    server = serve.make_server(args.site, "127.0.0.1", args.port, LinkHandler)
    print(f"Convoy is served on http://127.0.0.1:{server.server_address[1]}/ (behind a {args.kbps:g} kbps link)", flush=True)
    serve.serve_until_stopped(server)


if __name__ == "__main__":
    main()
