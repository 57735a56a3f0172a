"""The page's small server: what it serves, in which encoding, and what it refuses.

    python3 -m unittest web/tests/serve_test.py
"""
import http.client
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE_PY = os.path.join(HERE, "..", "tools", "serve.py")
found = importlib.util.spec_from_file_location("serve", SERVE_PY)
serve = importlib.util.module_from_spec(found)
found.loader.exec_module(serve)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class ServedSite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="convoy-serve-")
        site = os.path.join(cls.root, "site")
        write(os.path.join(site, "index.html"), b"<!doctype html>page")
        write(os.path.join(site, "convoy.js"), b"plain script")
        write(os.path.join(site, "convoy.js.br"), b"brotli copy")
        write(os.path.join(site, "convoy.js.gz"), b"gzip copy")
        write(os.path.join(site, "icons", "icon.png"), b"png")
        write(os.path.join(cls.root, "secret.txt"), b"outside the site")
        write(os.path.join(cls.root, "elsewhere", "other.js"), b"outside too")
        os.symlink(os.path.join(cls.root, "secret.txt"), os.path.join(site, "secret.txt"))
        os.symlink(os.path.join(cls.root, "elsewhere"), os.path.join(site, "elsewhere"))
        # A copy of a file that links outside is no copy to send either.
        os.symlink(os.path.join(cls.root, "secret.txt"), os.path.join(site, "icons", "icon.png.br"))
        os.symlink("convoy.js", os.path.join(site, "alias.js"))
        cls.server = serve.make_server(site, "127.0.0.1", 0)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.root)

    def get(self, path, encodings=None, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            # skip_accept_encoding: http.client would add its own "identity".
            connection.putrequest(method, path, skip_accept_encoding=True)
            if encodings is not None:
                connection.putheader("Accept-Encoding", encodings)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.getheader("Content-Encoding"), response.read()
        finally:
            connection.close()

    def test_the_best_copy_the_browser_takes_is_sent(self):
        cases = [
            ("/convoy.js", "gzip, deflate, br", "br", b"brotli copy"),
            ("/convoy.js", "gzip", "gzip", b"gzip copy"),
            ("/convoy.js", "br;q=0, gzip", "gzip", b"gzip copy"),
            ("/convoy.js", "", None, b"plain script"),
            ("/convoy.js", None, None, b"plain script"),
            ("/icons/icon.png", "br", None, b"png"),
        ]
        for path, accepted, encoding, body in cases:
            with self.subTest(path=path, accepted=accepted):
                status, got_encoding, got = self.get(path, accepted)
                self.assertEqual((status, got_encoding, got), (200, encoding, body))

    def test_text_without_a_copy_is_gzipped_on_the_way(self):
        import gzip
        status, encoding, body = self.get("/", "gzip")
        self.assertEqual((status, encoding, gzip.decompress(body)), (200, "gzip", b"<!doctype html>page"))

    def test_only_regular_files_inside_the_site_are_served(self):
        cases = [
            ("/secret.txt", 404),          # a link out of the site
            ("/elsewhere/other.js", 404),  # a folder linked from outside
            ("/icons/", 404),              # no listing
            ("/icons", 404),
            ("/missing.js", 404),
            ("/alias.js", 200),            # a link that stays inside
            ("/index.html?autopilot=1", 200),
        ]
        for path, code in cases:
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], code)
        self.assertEqual(self.get("/convoy.js", method="HEAD")[::2], (200, b""))

    def test_a_request_that_names_no_sensible_path_is_a_400(self):
        for path in ["/convoy.js%00.png", "/%ff%fe", "/icons/%2e%2e/%2e%2e/secret.txt", "/a\\b", "/x%0a"]:
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 400)


class ListeningAddress(unittest.TestCase):
    def test_only_ip_addresses_are_listened_on(self):
        cases = [("127.0.0.1", "127.0.0.1"), ("0.0.0.0", "0.0.0.0"), ("::1", "::1"), ("[::1]", "::1"),
                 ("localhost", None), ("", None), ("example.org", None), ("127.1", None)]
        for given, expected in cases:
            with self.subTest(given=given):
                self.assertEqual(serve.listening_address(given), expected)

    def test_a_host_name_is_refused_with_one_line(self):
        site = tempfile.mkdtemp(prefix="convoy-serve-host-")
        try:
            write(os.path.join(site, "index.html"), b"page")
            run = subprocess.run([sys.executable, SERVE_PY, site, "--host", "localhost", "--port", "0"],
                                 capture_output=True, text=True, timeout=30)
            self.assertNotEqual(run.returncode, 0)
            self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
            self.assertIn("not an IP address", run.stderr)
        finally:
            shutil.rmtree(site)


if __name__ == "__main__":
    unittest.main()
