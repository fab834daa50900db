#!/usr/bin/env python3
"""The module as a user installs it: the `pip install ./python ... --target`
line of docs/python.md, offline, into a scratch folder, then imported from
there in a fresh interpreter. The installed module is built with the C++
build's flags and gives the program's report and motion to the last bit.

Environment (set by tests/CMakeLists.txt): SYNTHOSEIS_PYTHON_MODULE_DIR
(the build tree's module, '' when not built), SYNTHOSEIS_PROGRAM,
SYNTHOSEIS_SOURCE_DIR, SYNTHOSEIS_PYTHON_BUILD_DIR (pip's build folder,
kept between runs so that a rebuild is incremental). Exit status 77
(skipped) when the module was not built, unless CI=true.
"""
import hashlib
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SKIP = 77
MODULE_DIR = os.environ.get("SYNTHOSEIS_PYTHON_MODULE_DIR", "")
SOURCE = pathlib.Path(os.environ.get("SYNTHOSEIS_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
PROGRAM = os.environ.get("SYNTHOSEIS_PROGRAM", "")
PIP_BUILD = os.environ.get("SYNTHOSEIS_PYTHON_BUILD_DIR", "")

# Run in a fresh interpreter with only the given folder added to the path:
# prints where the module came from, then the report's and the motion's
# bytes in hexadecimal.
PROBE = """
import hashlib, sys
sys.path.insert(0, sys.argv[1])
import synthoseis
run = synthoseis.run(open(sys.argv[2], "rb").read())
print(synthoseis.__file__)
print(hashlib.sha256(run.report.encode("utf-8", "surrogateescape")).hexdigest())
print(hashlib.sha256(run.acceleration.tobytes()).hexdigest())
print(hashlib.sha256(run.sv.tobytes()).hexdigest())
"""


def probe(python_path, deck):
    done = subprocess.run([sys.executable, "-s", "-c", PROBE, str(python_path), str(deck)],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError(f"import from {python_path} failed:\n{done.stderr}")
    return done.stdout.split()


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.beside_sources = [SOURCE / "python" / "build", *sorted((SOURCE / "python").glob("*.egg-info"))]
        cls.before = [path.exists() for path in cls.beside_sources]
        cls.scratch = tempfile.TemporaryDirectory(prefix="synthoseis-pip-")
        cls.target = pathlib.Path(cls.scratch.name, "site")
        environment = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                           SYNTHOSEIS_PYTHON_BUILD_DIR=PIP_BUILD)
        # The --target line of docs/python.md, as it is written there.
        documented = next(line for line in (SOURCE / "docs" / "python.md").read_text().splitlines()
                          if "pip install" in line and "--target" in line)
        words = documented.split()
        words = words[words.index("pip") + 1:]
        arguments = [str(cls.target) if word == "~/lib/python" else str(SOURCE / "python") if word == "./python"
                     else word for word in words]
        cls.pip = subprocess.run([sys.executable, "-m", "pip"] + arguments,
                                 capture_output=True, text=True, env=environment, check=False)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_installed_module_gives_the_programs_numbers(self):
        self.assertEqual(self.pip.returncode, 0, self.pip.stdout[-3000:] + self.pip.stderr[-3000:])
        deck = SOURCE / "tests" / "decks" / "results-three-damping-ratios" / "input.deck"
        installed = probe(self.target, deck)
        built = probe(MODULE_DIR, deck)
        self.assertTrue(installed[0].startswith(str(self.target)), installed[0])
        self.assertTrue(built[0].startswith(MODULE_DIR), built[0])
        self.assertEqual(installed[1:], built[1:])
        with open(deck, "rb") as deck_file:
            program = subprocess.run([PROGRAM], stdin=deck_file, capture_output=True, check=True)
        self.assertEqual(installed[1], hashlib.sha256(program.stdout).hexdigest())
        # pip's build wrote nothing beside the sources.
        self.assertEqual([path.exists() for path in self.beside_sources], self.before)

    def test_the_pip_build_compiles_with_the_reproducible_flags(self):
        self.assertEqual(self.pip.returncode, 0, self.pip.stderr[-3000:])
        flag_files = list(pathlib.Path(PIP_BUILD, "cmake").rglob("flags.make"))
        self.assertTrue(any("synthoseis_spectrum" in str(path) for path in flag_files), flag_files)
        for path in flag_files:
            flags = " ".join(line for line in path.read_text().splitlines() if line.startswith("CXX_FLAGS"))
            with self.subTest(path.parent.name):
                self.assertIn("-ffp-contract=off", flags)
                for forbidden in ("-ffast-math", "-Ofast", "-march=native", "-funsafe-math-optimizations"):
                    self.assertNotIn(forbidden, flags.replace("-fno-fast-math", ""))


if __name__ == "__main__":
    if not MODULE_DIR:
        print("The Python module was not built (SYNTHOSEIS_BUILD_PYTHON, pybind11, NumPy): skipped")
        sys.exit(1 if os.environ.get("CI") == "true" else SKIP)
    if not PIP_BUILD:
        sys.exit("SYNTHOSEIS_PYTHON_BUILD_DIR is not set")
    unittest.main(verbosity=2)
