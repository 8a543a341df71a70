#!/usr/bin/env python3
"""The package's tests as a Python user meets them: a fresh virtual
environment that sees the system's packages (Pillow, numpy, pytest), the
package installed from this tree with nothing downloaded, its tests run
against the installed package.

    run_in_venv.py MATKIT MATGEN
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.dirname(HERE)


def main():
    matkit, matgen = (os.path.abspath(arg) for arg in sys.argv[1:3])
    with tempfile.TemporaryDirectory(prefix="corvane-venv-") as work:
        venv = os.path.join(work, "env")
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv],
                       check=True)
        python = os.path.join(venv, "bin", "python")
        # --no-index: whatever the package needs is there already, or this fails.
        subprocess.run([python, "-m", "pip", "install", "-q", "--no-index",
                        "--no-build-isolation", PACKAGE], check=True)
        # Run from elsewhere, so that the tree's own folder is not the one imported.
        tests = subprocess.run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", HERE],
                               cwd=work, env=dict(os.environ, MATKIT=matkit, MATGEN=matgen))
        return tests.returncode


if __name__ == "__main__":
    sys.exit(main())
