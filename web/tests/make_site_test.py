"""The site as make_site.py puts it together: one folder per build, the page stamped with its build,
ready-compressed copies, the build before kept once, a manifest an install prompt can show and a
maskable icon whose picture survives the mask.

    python3 -m unittest web/tests/make_site_test.py
"""
import importlib.util
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_SITE = os.path.join(HERE, "..", "tools", "make_site.py")
PAGE = os.path.join(HERE, "..", "page")
found = importlib.util.spec_from_file_location("make_site", MAKE_SITE)
make_site = importlib.util.module_from_spec(found)
found.loader.exec_module(make_site)


def near(a, b, slack=24):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


class MaskableIcon(unittest.TestCase):
    def shapes_outside_the_safe_circle(self, zoom):
        """Pixels of the sun, the cars and their wheels outside the circle a mask may keep (80 %)."""
        size = 96
        rows = make_site.icon_pixels(size, zoom)
        stride = 1 + size * 3
        found = 0
        for j in range(size):
            for i in range(size):
                if math.hypot(i + 0.5 - size / 2, j + 0.5 - size / 2) <= 0.4 * size:
                    continue
                at = j * stride + 1 + i * 3
                colour = tuple(rows[at:at + 3])
                if any(near(colour, c) for c in (make_site.SUN, make_site.BERRY, make_site.INK, make_site.LEAF)):
                    found += 1
        return found

    def test_the_maskable_icon_keeps_its_picture_inside_the_safe_zone(self):
        self.assertGreater(self.shapes_outside_the_safe_circle(1.0), 0, "the plain icon should reach the edges")
        self.assertEqual(self.shapes_outside_the_safe_circle(make_site.MASKABLE_ZOOM), 0)


@unittest.skipUnless(shutil.which("brotli"), "the brotli program is not installed")
class Site(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="convoy-site-")
        self.program = os.path.join(self.root, "program")
        os.makedirs(self.program)
        self.out = os.path.join(self.root, "site")

    def tearDown(self):
        shutil.rmtree(self.root)

    def make(self, wasm):
        for name, data in [("convoy.js", b"script"), ("convoy.wasm", wasm), ("convoy.data", b"data")]:
            with open(os.path.join(self.program, name), "wb") as f:
                f.write(data)
        subprocess.run([sys.executable, MAKE_SITE, "--program", self.program, "--page", PAGE, "--out", self.out],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.out, "build.json")) as f:
            return json.load(f)["build"]

    def read(self, name):
        with open(os.path.join(self.out, name)) as f:
            return f.read()

    def test_a_build_is_one_folder_and_the_build_before_stays_once(self):
        first = self.make(b"\0asm first")
        folder = os.path.join(self.out, "builds", first)
        for name in ["convoy.js", "convoy.wasm", "convoy.data"]:
            for copy in ["", ".br", ".gz"]:
                self.assertTrue(os.path.isfile(os.path.join(folder, name + copy)), name + copy)
        page = self.read("index.html")
        self.assertIn(f"'{first}'", page)
        self.assertNotIn("@", page.split("<script>")[1].split("</script>")[0].replace("@media", ""))
        worker = self.read("sw.js")
        self.assertIn(f'"builds/{first}/convoy.wasm"', worker)
        self.assertNotIn("@FILES@", worker)

        second = self.make(b"\0asm second")
        third = self.make(b"\0asm third")
        self.assertEqual(len({first, second, third}), 3)
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "builds"))), sorted([second, third]))
        self.assertEqual(self.make(b"\0asm third"), third, "the same files make the same build")

    def test_the_manifest_names_the_app_its_icons_and_screenshots(self):
        self.make(b"\0asm")
        manifest = json.loads(self.read("manifest.webmanifest"))
        self.assertEqual(manifest["id"], "./")
        maskable = [icon for icon in manifest["icons"] if icon["purpose"] == "maskable"]
        self.assertEqual(len(maskable), 1)
        self.assertTrue(os.path.isfile(os.path.join(self.out, maskable[0]["src"])))
        self.assertGreater(len(manifest["screenshots"]), 0)
        for shot in manifest["screenshots"]:
            width, height = make_site.png_size(os.path.join(self.out, shot["src"]))
            self.assertEqual(shot["sizes"], f"{width}x{height}")


if __name__ == "__main__":
    unittest.main()
