"""Builds corvane's native module with CMake from the tree this folder stands
in: the same libraries as matkit, nothing downloaded."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project\(corvane VERSION (\S+)", cmake.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        import pybind11

        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DCORVANE_PYTHON=ON", "-DCORVANE_STATIC=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}",
                        f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "_corvane",
                        "-j", str(os.cpu_count() or 2)], check=True, stdout=subprocess.DEVNULL)
        built = glob.glob(os.path.join(build, "src", "python_module", "_corvane*.so"))
        if len(built) != 1:
            sys.exit(f"corvane: the build made {built}, not one module")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(version=version(), packages=["corvane"], ext_modules=[Extension("corvane._corvane", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
