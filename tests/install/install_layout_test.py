#!/usr/bin/env python3
"""`cmake --install` with DESTDIR and a prefix: exactly the files a user
expects, in their usual places, the programs runnable from there.

    install_layout_test.py CMAKE BUILD_DIR SOURCE_DIR [MULTIARCH]

GIMP 2.10 reads plug-ins below lib/gimp/2.0 and Debian's GIMP 3 below its
multiarch folder, lib/MULTIARCH/gimp/3.0 (MULTIARCH is the build's, such
as x86_64-linux-gnu).
"""

import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, SOURCE = sys.argv[1:4]
GIMP3 = "/".join(["lib"] + sys.argv[4:5] + ["gimp/3.0/plug-ins/file-mat/file-mat.py"])
PREFIX = "/opt/corvane"

EXPECTED = {
    "bin/corvane",
    "bin/matkit",
    "share/man/man1/corvane.1",
    "share/man/man1/matkit.1",
    *("share/man/man1/matkit-" + command + ".1"
      for command in ("export", "import", "info", "palette", "gallery", "remap", "diff", "sheet", "watch")),
    "share/doc/corvane/README.md",
    "share/doc/corvane/NEWS.md",
    "share/doc/corvane/LICENSE",
    "share/bash-completion/completions/matkit",
    "lib/gimp/2.0/plug-ins/file-mat/file-mat",
    GIMP3,
} | {"share/doc/corvane/docs/" + page for page in os.listdir(os.path.join(SOURCE, "docs"))}


class InstallLayoutTest(unittest.TestCase):
    def test_destdir_and_prefix(self):
        with tempfile.TemporaryDirectory() as staging:
            environment = dict(os.environ, DESTDIR=staging)
            result = subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX],
                                    env=environment, capture_output=True, text=True, check=False)
            self.assertEqual(result.returncode, 0, result.stderr)
            root = staging + PREFIX
            installed = {os.path.relpath(os.path.join(folder, name), root)
                         for folder, _, names in os.walk(staging) for name in names}
            self.assertEqual(installed, EXPECTED)

            for program in ("bin/corvane", "bin/matkit",
                            GIMP3):
                self.assertTrue(os.access(os.path.join(root, program), os.X_OK), program)
            banner = subprocess.run([os.path.join(root, "bin/corvane")], capture_output=True,
                                    check=False).stdout
            self.assertIn(b"\r\nCorvane - Version ", banner)
            for copy, original in (("share/doc/corvane/LICENSE", "LICENSE"),
                                   ("share/bash-completion/completions/matkit",
                                    "completions/matkit.bash")):
                self.assertTrue(filecmp.cmp(os.path.join(root, copy),
                                            os.path.join(SOURCE, original), shallow=False))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
