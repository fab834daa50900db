"""Builds the module `synthoseis` with the CMake of the source tree above
this folder: the same compiler flags as the C++ build (no contraction into
fused multiply-adds, no fast-math, no tuning for the build machine), so the
module computes the program's numbers bit for bit. Setuptools' own compiler
flags are never used.

SYNTHOSEIS_PYTHON_BUILD_DIR, when set, is the folder of the build (CMake's
and setuptools'), kept between builds so that a rebuild is incremental;
otherwise setuptools' build folder is used.
"""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_TREE = HERE.parent
BUILD_DIR = os.environ.get("SYNTHOSEIS_PYTHON_BUILD_DIR")


def project_version():
    text = (SOURCE_TREE / "CMakeLists.txt").read_text()
    found = re.search(r"project\(synthoseis\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError(f"no project version in {SOURCE_TREE / 'CMakeLists.txt'}")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (SOURCE_TREE / "src" / "kit").is_dir():
            raise RuntimeError(
                f"{SOURCE_TREE} is not a SYNTHOSEIS source tree: install from the python/ folder of one")
        cmake_dir = Path(BUILD_DIR, "cmake") if BUILD_DIR else Path(self.build_temp, "cmake")
        cmake_dir = cmake_dir.resolve()
        cmake_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run([
            "cmake", "-S", str(SOURCE_TREE), "-B", str(cmake_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DSYNTHOSEIS_BUILD_TESTS=OFF",
            "-DSYNTHOSEIS_BUILD_BENCH=OFF",
            "-DSYNTHOSEIS_BUILD_PYTHON=ON",
            "-DSYNTHOSEIS_PYTHON_REQUIRED=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ], check=True)
        jobs = [] if "CMAKE_BUILD_PARALLEL_LEVEL" in os.environ else ["-j", str(os.cpu_count() or 1)]
        subprocess.run(["cmake", "--build", str(cmake_dir), "--target", "synthoseis_python", *jobs], check=True)
        built = cmake_dir / "python" / ("synthoseis" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


options = {}
if BUILD_DIR:
    # Nothing written beside the sources.
    egg_base = Path(BUILD_DIR, "egg-info")
    egg_base.mkdir(parents=True, exist_ok=True)
    options = {"build": {"build_base": str(Path(BUILD_DIR, "setuptools"))},
               "egg_info": {"egg_base": str(egg_base)}}

setup(
    version=project_version(),
    packages=[],
    py_modules=[],
    ext_modules=[Extension("synthoseis", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options=options,
    zip_safe=False,
)
