"""Builds the extension real._real with the project's CMake build (the
library and python/src/module.cc) and puts it into the package."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def version():
    text = (ROOT / "real" / "version.h").read_text()
    return re.search(r'REAL_VERSION_STRING "([^"]+)"', text).group(1)


class cmake_build_ext(build_ext):
    def build_extension(self, ext):
        # REAL_PYTHON_BUILD_DIR keeps the library's build out of the tree.
        build = pathlib.Path(os.environ.get(
            "REAL_PYTHON_BUILD_DIR",
            pathlib.Path(self.build_temp).resolve() / "cmake"))
        build.mkdir(parents=True, exist_ok=True)
        args = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DREAL_BUILD_PYTHON=ON", "-DREAL_BUILD_TESTS=OFF",
            "-DREAL_BUILD_TOOLS=OFF", "-DREAL_BUILD_BENCHMARKS=OFF",
            "-DREAL_INSTALL=OFF",
        ]
        try:
            import pybind11
            args.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        subprocess.run(args, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count()))
        subprocess.run(["cmake", "--build", str(build), "--target", "_real",
                        "--parallel", jobs], check=True)
        built = next((build / "python" / "real").glob("_real*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    ext_modules=[Extension("real._real", sources=[])],
    cmdclass={"build_ext": cmake_build_ext},
)
