#!/usr/bin/env python3
"""The Python module against the program and its companion: the same
report bytes and the same motion, to the last bit; the companion's spectra
and files; stops, reading failures and refusals as Python sees them; runs
on a thread pool equal to runs in sequence.

Run by CTest with the environment of tests/CMakeLists.txt:
  SYNTHOSEIS_PYTHON_MODULE_DIR  folder of the built module ('' when not built)
  SYNTHOSEIS_PROGRAM, SYNTHOSEIS_KIT_PROGRAM  the built programs
  SYNTHOSEIS_SOURCE_DIR         the source tree
Exit status 77 (skipped) when the module was not built, unless CI=true.
"""
import concurrent.futures
import contextlib
import csv
import ctypes
import io
import json
import math
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

SKIP = 77
MODULE_DIR = os.environ.get("SYNTHOSEIS_PYTHON_MODULE_DIR", "")
SOURCE = pathlib.Path(os.environ.get("SYNTHOSEIS_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
PROGRAM = os.environ.get("SYNTHOSEIS_PROGRAM", "")
KIT = os.environ.get("SYNTHOSEIS_KIT_PROGRAM", "")
CASES = SOURCE / "tests" / "decks"
EXAMPLE = SOURCE / "examples" / "design-spectrum.deck"

if MODULE_DIR:
    sys.path.insert(0, MODULE_DIR)
    import numpy as np
    import synthoseis


def small_deck(dt="0.01", seed=12345, damping="0.05", title="PYTHON TEST DECK", unit="m"):
    """A deck that runs in a moment: one motion, one iteration, no Phase 2,
    11 spectrum periods."""
    count = len(damping.split())
    return (f"{title}\nunit\n{unit}\nperiods\n0.05 2.0 0 0 0\nenvelope\n1 0 0 1.0\n"
            "power a0 alpha beta\n2.0 1.0 0.5 0.1\n"
            f"time step, pga\n{dt} 3.0\ngravity\n9.81\nseed etc\n{seed} {count} 1 1 11 3\n"
            f"damping\n{damping}\nstates\n0 0.1\ntype\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n")


def example_with_seed(seed):
    return EXAMPLE.read_text().replace("\n12345 2 5 3 100 4\n", f"\n{seed} 2 5 3 100 4\n")


def exact_json(text):
    # "-0" is a float here, as the companion wrote it.
    return json.loads(text, parse_int=float)


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).tobytes()


def run_program(command, deck_bytes=None, cwd=None):
    return subprocess.run(command, input=deck_bytes, capture_output=True, cwd=cwd, check=False)


class CompanionRun(unittest.TestCase):
    """The example deck run once by `synthoseis-kit run` and once from Python."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp(prefix="synthoseis-python-"))
        cls.folder = cls.scratch / "kit-run"
        done = run_program([KIT, "run", str(EXAMPLE), "--out", str(cls.folder)])
        if done.returncode != 0:
            raise RuntimeError(f"synthoseis-kit run failed: {done.stderr.decode()}")
        cls.companion = exact_json((cls.folder / "run.json").read_text())
        cls.example = synthoseis.run(EXAMPLE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_report_and_motion_are_the_companions_to_the_last_bit(self):
        run, companion = self.example, self.companion
        self.assertEqual(run.report.encode("utf-8", "surrogateescape"), (self.folder / "report.txt").read_bytes())
        self.assertEqual(run.standard_error, "")
        self.assertEqual((run.exit_status, run.stopped, run.has_motion), (0, False, True))
        for name in ("acceleration", "velocity", "displacement", "husid", "periods", "target_sv"):
            self.assertEqual(bits(getattr(run, name)), bits(companion[name]), name)
        self.assertEqual(getattr(run, "acceleration").dtype, np.float64)
        self.assertEqual(run.time_step, companion["time_step"])
        self.assertEqual(run.gravity, companion["gravity"])
        self.assertEqual(run.deck_sha256, companion["deck"]["sha256"])
        self.assertEqual(run.version, companion["version"])
        self.assertEqual(run.deck_name, "design-spectrum.deck")
        self.assertEqual(run.source, "in-process run")
        self.assertEqual(list(run.damping), [s["damping"] for s in companion["spectra"]])
        self.assertEqual(run.sv.shape, (2, len(run.periods)))
        for row, spectrum in enumerate(companion["spectra"]):
            self.assertEqual(bits(run.sv[row]), bits(spectrum["sv"]), f"damping row {row}")
        # The same keys, in the same order, and the same bits.
        self.assertEqual(list(run.measures.items()), list(companion["measures"].items()))

    def test_the_measures_are_the_measure_tables_under_its_keys(self):
        keys = [key for key, title, unit in synthoseis.MEASURES]
        self.assertEqual(list(self.example.measures), keys)
        companion = json.loads((self.folder / "run.json").read_text())
        self.assertEqual(list(companion["measures"]), keys)
        record_keys = [key for key in keys if key not in ("PGA before scaling", "PGA before scaling time")]
        self.assertEqual(list(synthoseis.intensity_measures(self.example.acceleration, self.example.time_step, 9.81)),
                         record_keys)
        # A suite's records.csv names the measures it holds by the same keys.
        with tempfile.TemporaryDirectory() as folder:
            deck = pathlib.Path(folder) / "site.deck"
            deck.write_text(small_deck())
            suite = pathlib.Path(folder) / "suite"
            # 1 when the member's final PGA lies away from PGA_TARGET (a warning).
            self.assertLessEqual(run_program([KIT, "suite", "run", str(deck), "--members", "1", "--out", str(suite)]).returncode, 1)
            self.assertLessEqual(run_program([KIT, "suite", "check", str(suite), "--rule", "mean", "--ratio", "0.1"]).returncode, 1)
            header = (suite / "check" / "records.csv").read_text().splitlines()[0].split(",")
        units = {key: unit for key, title, unit in synthoseis.MEASURES}
        measured = [column.rsplit(" [", 1) for column in header if column.rsplit(" [", 1)[0] in units]
        self.assertEqual([key for key, unit in measured], [key for key in keys if key in [k for k, u in measured]])
        for key, unit in measured:
            self.assertEqual("[" + unit, "[" + units[key].replace("unit", "m") + "]")

    def test_arrays_are_read_only_views_that_outlive_the_name(self):
        run = synthoseis.run(small_deck())
        acceleration, psa = run.acceleration, run.psa
        first = float(acceleration[0])
        del run
        self.assertEqual(float(acceleration[0]), first)
        self.assertEqual(psa.shape, (1, 11))
        with self.assertRaises(ValueError):
            acceleration[0] = 1.0

    def test_pseudo_acceleration_and_target_are_omega_times_the_pseudo_velocity(self):
        run = self.example
        omega = 2 * math.pi / run.periods
        np.testing.assert_allclose(run.psa, run.sv * omega, rtol=1e-15)
        periods, target = run.target
        self.assertIs(type(target), np.ndarray)
        self.assertEqual(bits(periods), bits(run.periods))
        np.testing.assert_allclose(target, run.target_sv * omega, rtol=1e-15)

    def test_response_spectrum_equals_the_companions_spectra(self):
        done = run_program([KIT, "spectra", str(self.folder), "--periods", "40", "--damping", "0.05", "0.02"])
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [row for row in csv.reader(io.StringIO(done.stdout.decode())) if not row[0].startswith("#")][1:]
        self.assertEqual(len(rows), 40)
        periods = [float(row[0]) for row in rows]
        spectrum = synthoseis.response_spectrum(self.example.acceleration, self.example.time_step, periods, [0.05, 0.02])
        self.assertEqual(spectrum.psa.shape, (2, 40))
        # Columns: period, frequency, target PSA, target PSV, then PSA, PSV,
        # ratio for each damping ratio.
        for row_index, row in enumerate(rows):
            for d in range(2):
                self.assertEqual(spectrum.psa[d, row_index], float(row[4 + 3 * d]), (row_index, d))
                self.assertEqual(spectrum.sv[d, row_index], float(row[5 + 3 * d]), (row_index, d))

    def test_spectrum_and_measures_of_the_runs_motion_at_its_periods_are_the_runs_own(self):
        run = self.example
        spectrum = synthoseis.response_spectrum(run.acceleration, run.time_step, run.periods, run.damping)
        self.assertEqual(bits(spectrum.sv), bits(run.sv))
        self.assertEqual(bits(spectrum.psa), bits(run.psa))
        self.assertEqual(spectrum.pfa, run.measures["PFA"])
        self.assertEqual(spectrum.pfa_period, run.measures["PFA period"])
        measures = synthoseis.intensity_measures(run.acceleration, run.time_step, run.gravity,
                                                 periods=run.periods, damping=run.damping[0])
        # Every measure but the two of a run alone (its PGA before scaling).
        self.assertEqual(set(run.measures) - set(measures), {"PGA before scaling", "PGA before scaling time"})
        self.assertEqual(measures, {key: run.measures[key] for key in measures})

    def test_export_writes_the_companions_files(self):
        mine = self.scratch / "mine"
        theirs = self.scratch / "theirs"
        done = run_program([KIT, "export", str(self.folder), "--to", str(theirs)])
        self.assertEqual(done.returncode, 0, done.stderr)
        written = synthoseis.export(self.example, mine)
        self.assertEqual(sorted(pathlib.Path(p).name for p in written), sorted(os.listdir(theirs)))
        for name in os.listdir(theirs):
            self.assertEqual((mine / name).read_bytes(), (theirs / name).read_bytes(), name)
        # The CSV and, beside it, where its numbers come from.
        self.assertEqual(synthoseis.export(self.example, self.scratch / "one", formats="csv", name="site A"),
                         [str(self.scratch / "one" / "site_A.csv"), str(self.scratch / "one" / "site_A.provenance.json")])

    def test_a_report_read_back_is_the_companions_report_source(self):
        case = CASES / "example-design-spectrum"
        deck, report = case / "input.deck", case / "report.txt"
        from_report = synthoseis.read_report(deck, report)
        self.assertEqual(from_report.source, "report")
        self.assertEqual(from_report.report, report.read_text())
        # The report prints six significant digits of the run's motion.
        np.testing.assert_allclose(from_report.acceleration, self.example.acceleration, rtol=5e-6, atol=1e-12)
        self.assertEqual(from_report.measures["PGA"], 3.0)
        mine, theirs = self.scratch / "report-mine", self.scratch / "report-theirs"
        done = run_program([KIT, "export", str(deck), str(report), "--to", str(theirs)])
        self.assertEqual(done.returncode, 0, done.stderr)
        synthoseis.export(from_report, mine)
        for name in os.listdir(theirs):
            self.assertEqual((mine / name).read_bytes(), (theirs / name).read_bytes(), name)


class DeckCases(unittest.TestCase):
    def test_every_deck_case_gives_the_programs_report_standard_error_and_status(self):
        for case in sorted(p for p in CASES.iterdir() if (p / "input.deck").exists()):
            with self.subTest(case=case.name):
                expected_report = (case / "report.txt").read_bytes()
                expected_error = (case / "stderr.txt").read_text() if (case / "stderr.txt").exists() else ""
                status = int((case / "status").read_text()) if (case / "status").exists() else 0
                if status == 2:
                    # A deck that cannot be read: the program's diagnostic, naming the line.
                    with self.assertRaises(synthoseis.DeckReadError) as caught:
                        synthoseis.run(case / "input.deck")
                    self.assertIsInstance(caught.exception, ValueError)
                    self.assertEqual(str(caught.exception) + "\n", expected_error)
                    self.assertRegex(str(caught.exception), r"at line \d+")
                    continue
                run = synthoseis.run(case / "input.deck")
                self.assertEqual(run.report.encode("utf-8", "surrogateescape"), expected_report)
                self.assertEqual(run.standard_error, expected_error)
                self.assertEqual(run.exit_status, 0)
                self.assertEqual(run.stopped, expected_error != "")
                if run.stopped:
                    self.assertEqual("STOP " + run.stop_message + "\n", expected_error.splitlines(True)[-1])
                    self.assertEqual((run.acceleration.shape, run.measures), ((0,), {}))
                    self.assertEqual(run.psa.shape[0], 0)

    def test_a_deck_that_is_not_utf8_gives_the_programs_report_bytes(self):
        deck = small_deck(title="SITE \xc9").encode("latin-1")
        program = run_program([PROGRAM], deck)
        run = synthoseis.run(deck)
        self.assertEqual(run.report.encode("utf-8", "surrogateescape"), program.stdout)
        self.assertEqual(synthoseis.run(deck.decode("utf-8", "surrogateescape")).report, run.report)
        self.assertEqual(synthoseis.read_report(deck, run.report).source, "report")


class Refusals(unittest.TestCase):
    def test_a_stopped_run_is_a_result_and_cannot_be_exported(self):
        run = synthoseis.run(CASES / "stop-duration-below-1" / "input.deck")
        self.assertTrue(run.stopped)
        self.assertEqual(run.stop_message, "DURATION SIGNAL MUST BE >= 1.0")
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaisesRegex(ValueError, "the run stopped: STOP DURATION SIGNAL MUST BE >= 1.0"):
                synthoseis.export(run, folder)
            self.assertEqual(os.listdir(folder), [])

    def test_reports_that_cannot_be_used_are_refused_with_the_reason(self):
        case = CASES / "example-design-spectrum"
        deck, report = (case / "input.deck").read_text(), (case / "report.txt").read_text()
        cases = [
            ("cut short", deck, report[: len(report) // 2], "the report is incomplete"),
            ("another deck", small_deck(), report, 'belongs to another deck: its title is "SITE A'),
            ("a stopped report", (CASES / "stop-envelope-too-short" / "input.deck").read_text(),
             (CASES / "stop-envelope-too-short" / "report.txt").read_text(), "the report is incomplete"),
        ]
        for name, deck_text, report_text, reason in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, reason):
                    synthoseis.read_report(deck_text, report_text)

    def test_arguments_the_routines_cannot_take_raise_value_errors(self):
        acc = np.sin(np.arange(500) * 0.1)
        periods = np.geomspace(0.05, 2.0, 20)
        cases = [
            ("no period", lambda: synthoseis.response_spectrum(acc, 0.01, []), "at least one period"),
            ("a record of one sample", lambda: synthoseis.intensity_measures([2.5], 0.01, 9.81), "one sample"),
            ("zero time step", lambda: synthoseis.response_spectrum(acc, 0.0, periods), "dt"),
            ("damping above 1", lambda: synthoseis.response_spectrum(acc, 0.01, periods, 1.5), "damping"),
            ("negative damping", lambda: synthoseis.response_spectrum(acc, 0.01, periods, -0.01), "damping"),
            ("measures at damping 0", lambda: synthoseis.intensity_measures(acc, 0.01, 9.81, damping=0.0),
             "primary damping"),
            ("negative period", lambda: synthoseis.response_spectrum(acc, 0.01, -periods), "periods"),
            ("a NaN sample", lambda: synthoseis.response_spectrum(np.r_[acc, np.nan], 0.01, periods),
             r"acc\[500\]"),
            ("a 2-D record", lambda: synthoseis.response_spectrum(np.ones((2, 5)), 0.01, periods), "one-dimensional"),
            ("too long a record", lambda: synthoseis.intensity_measures(np.zeros(100002), 0.01, 9.81),
             "100002 samples.*MAX_ACC_PTS"),
            ("too many periods", lambda: synthoseis.intensity_measures(acc, 0.01, 9.81, np.geomspace(0.01, 10, 502)),
             "MAX_SPECT_PTS"),
            ("zero gravity", lambda: synthoseis.intensity_measures(acc, 0.01, 0.0), "gravity"),
            ("unknown format", lambda: synthoseis.export(synthoseis.run(small_deck()), "unused", ["mp3"]),
             "unknown format"),
        ]
        for name, call, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, message):
                    call()
        with self.assertRaises(TypeError):
            synthoseis.run(12345)

    def test_the_companions_warnings_become_python_warnings(self):
        run = synthoseis.run(small_deck(dt="0.0033333333333333335"))
        with tempfile.TemporaryDirectory() as folder, warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            synthoseis.export(run, folder, formats=["at2"])
        self.assertEqual(len(caught), 1)
        self.assertIn("fixed-column AT2 readers", str(caught[0].message))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            synthoseis.intensity_measures(run.acceleration, run.time_step, 9.81, np.geomspace(0.2, 2.0, 20))
        self.assertEqual(len(caught), 1)
        self.assertIn("EXTRAPOLAT", str(caught[0].message).upper())

    def test_a_runs_warnings_are_raised_one_each_as_the_report_words_them(self):
        for case in ("results-housner-extrapolation", "phase1-empty-frequency-grid", "example-design-spectrum"):
            with self.subTest(case):
                deck = CASES / case / "input.deck"
                report_lines = [line.strip() for line in (CASES / case / "report.txt").read_text().splitlines()
                                if line.strip().startswith("WARNING")]
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    run = synthoseis.run(deck)
                self.assertEqual(run.warnings, report_lines)
                self.assertEqual([str(w.message) for w in caught], report_lines)
                self.assertTrue(all(w.category is UserWarning for w in caught))
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    read = synthoseis.read_report(deck, CASES / case / "report.txt")
                self.assertEqual(read.warnings, report_lines)
                self.assertEqual([str(w.message) for w in caught], report_lines)


class RecordMeasures(unittest.TestCase):
    """intensity_measures on records whose measures the program's rules fix."""

    def test_records_with_known_measures(self):
        g = 9.81
        arias = math.pi / (2 * g)
        pulse = np.zeros(101)
        pulse[50] = 1.0
        cases = [
            # Two samples (1, 1) at 0.1 s: trapezoids of one step.
            ("two samples", [1.0, 1.0], 0.1,
             {"PGA": 1.0, "PGA time": 0.0, "PGV": 0.1, "PGD": 0.005, "Arias": arias * 0.1, "CAV": 0.1,
              "D5-95": 0.0, "D5-75": 0.0, "ID+": arias * 0.1, "ID-": 0.0}),
            # One unit sample mid-record: 5 % reached at it, 75 % and 95 % at the next one.
            ("one pulse", pulse, 0.02,
             {"PGA": 1.0, "PGA time": 50 * 0.02, "Arias": arias * 0.02, "CAV": 0.02, "D5-95": 0.02,
              "D5-75": 0.02}),
            ("all zeros", np.zeros(300), 0.01,
             {"PGA": 0.0, "PGV": 0.0, "PGD": 0.0, "Arias": 0.0, "CAV": 0.0, "D5-95": 0.0, "D5-75": 0.0,
              "Housner": 0.0}),
            # A constant negative acceleration: every sample after the first moves negatively.
            ("constant negative", -np.ones(11), 0.1,
             {"PGA": 1.0, "PGA time": 0.0, "ID+": arias * 0.1 * 0.5, "ID-": arias * 0.1 * 9.5}),
        ]
        for name, acc, dt, expected in cases:
            with self.subTest(name):
                measures = synthoseis.intensity_measures(acc, dt, g)
                self.assertEqual(set(measures), {"PGA", "PGV", "PGD", "Arias", "CAV", "Housner", "D5-75", "D5-95",
                                                 "PGA time", "ID+", "ID-", "PFA", "PFA period"})
                for key, value in expected.items():
                    self.assertAlmostEqual(measures[key], value, delta=1e-12 * max(1.0, abs(value)), msg=key)

    def test_any_array_of_numbers_gives_the_same_bits(self):
        record = np.round(np.sin(np.arange(4000) * 0.037) * 1000.0)
        periods = np.geomspace(0.05, 4.0, 30)
        reference = synthoseis.response_spectrum(record, 0.005, periods, [0.05, 0.1])
        strided = np.zeros(8000)
        strided[::2] = record
        for name, acc in [("list", record.tolist()), ("strided view", strided[::2]),
                          ("integers", record.astype(np.int64)), ("float32", record.astype(np.float32))]:
            with self.subTest(name):
                spectrum = synthoseis.response_spectrum(acc, 0.005, periods.tolist(), (0.05, 0.1))
                self.assertEqual(bits(spectrum.sv), bits(reference.sv))
        self.assertEqual(synthoseis.response_spectrum(record, 0.005, periods, 0.05).sv.shape, (1, 30))

    def test_a_flush_to_zero_caller_gets_the_ieee_numbers(self):
        # Subnormal samples: flush-to-zero (or denormals-are-zero) in the
        # calling thread would make this spectrum zero.
        record = np.full(200, 1e-310)
        periods = np.geomspace(0.1, 2.0, 15)
        expected = synthoseis.response_spectrum(record, 0.01, periods).sv
        self.assertTrue(np.all(expected > 0))
        libm = ctypes.CDLL("libm.so.6")
        saved = ctypes.create_string_buffer(64)
        changed = ctypes.create_string_buffer(64)
        self.assertEqual(libm.fegetenv(saved), 0)
        ctypes.memmove(changed, saved, 64)
        # x86-64 glibc fenv_t: MXCSR at byte 28; FTZ is bit 15, DAZ bit 6.
        mxcsr = int.from_bytes(changed.raw[28:32], "little") | 0x8040
        ctypes.memmove(ctypes.addressof(changed) + 28, mxcsr.to_bytes(4, "little"), 4)
        try:
            self.assertEqual(libm.fesetenv(changed), 0)
            got = synthoseis.response_spectrum(record, 0.01, periods).sv
            after = ctypes.create_string_buffer(64)
            libm.fegetenv(after)
            self.assertEqual(int.from_bytes(after.raw[28:32], "little") & 0x8040, 0x8040, "caller's mode restored")
        finally:
            libm.fesetenv(saved)
        self.assertEqual(bits(got), bits(expected))


RECORDS = SOURCE / "tests" / "data" / "records"


def csv_columns(text):
    rows = list(csv.reader(io.StringIO(text)))
    return {name: [float(row[k]) for row in rows[1:]] for k, name in enumerate(rows[0])}


class Records(unittest.TestCase):
    """Recorded motions from Python: read as the companion reads them, and
    measured with the program's oscillators."""

    def test_read_record_gives_the_files_samples_step_unit_and_provenance(self):
        record = synthoseis.read_record(RECORDS / "RSN175_IMPVALL.H_H-E12140.AT2")
        self.assertEqual((record.unit, record.time_step, len(record), record.components), ("g", 0.005, 7814, ("140",)))
        self.assertEqual(record.acceleration.shape, (7814,))
        # The file's first and last values, as its text writes them.
        self.assertEqual(record.acceleration[0], float(".3654112E-03"))
        self.assertEqual(record.provenance["station"], "El Centro Array #12")
        self.assertEqual(record.provenance["time_step_from"], "DT= on line 4")
        bbp = synthoseis.read_record(str(RECORDS / "accel_ts.bbp"), unit="cm/s2")
        self.assertEqual(bbp.acceleration.shape, (3, 4096))
        self.assertEqual(bbp.components, ("NS", "EW", "UD"))
        ew = synthoseis.read_record(RECORDS / "accel_ts.bbp", unit="cm/s2", component="EW")
        self.assertEqual(bits(ew.acceleration), bits(bbp.acceleration[1]))
        cases = [
            ("no unit", lambda: synthoseis.read_record(RECORDS / "accel_ts.bbp"), r"accel_ts\.bbp:5: .* velocity"),
            ("no step", lambda: synthoseis.read_record(self.one_column()), "does not state its time step: give dt"),
            ("bad unit", lambda: synthoseis.read_record(self.one_column(), dt=0.01, unit="furlong"), "unit"),
            ("zero step", lambda: synthoseis.read_record(self.one_column(), dt=0.0, unit="g"), "dt must be"),
        ]
        for name, call, message in cases:
            with self.subTest(name), self.assertRaisesRegex(ValueError, message):
                call()
        with self.assertRaises(FileNotFoundError):
            synthoseis.read_record(RECORDS / "none.AT2")

    def one_column(self):
        path = pathlib.Path(tempfile.mkdtemp(prefix="synthoseis-python-")) / "column.txt"
        path.write_text("0.1\n-0.2\n0.05\n")
        self.addCleanup(shutil.rmtree, path.parent)
        return path

    def test_pair_spectra_are_the_commands_and_pad_a_shorter_partner(self):
        h1 = synthoseis.read_record(RECORDS / "RSN8883_14383980_13849090.AT2")
        h2 = synthoseis.read_record(RECORDS / "RSN8883_14383980_13849360.AT2")
        periods = [0.01, 0.1, 0.5, 1.0, 3.0, 20.0]
        pair = synthoseis.pair_spectra(h1.acceleration, h2.acceleration, h1.time_step, periods, [0.05, 0.02])
        self.assertEqual(pair.rotd50.shape, (2, 6))
        done = run_program([KIT, "spectra", str(RECORDS / "RSN8883_14383980_13849090.AT2"),
                            str(RECORDS / "RSN8883_14383980_13849360.AT2"), "--periods", ",".join(map(str, periods)),
                            "--damping", "0.05,0.02"])
        self.assertEqual(done.returncode, 0, done.stderr)
        columns = csv_columns(done.stdout.decode())
        for row, z in enumerate(["5%", "2%"]):
            for name, values in [("RotD50", pair.rotd50), ("RotD100", pair.rotd100), ("GM", pair.geometric_mean),
                                 ("SRSS", pair.srss)]:
                self.assertEqual(bits(values[row]), bits(columns[f"{name} {z} [g]"]), f"{name} {z}")
        fixture = list(csv.reader(io.StringIO((RECORDS / "RSN8883_spectra.csv").read_text())))
        self.assertEqual(float(fixture[1][3]), pair.rotd50[0][0])
        short = synthoseis.read_record(RECORDS / "RSN175_IMPVALL.H_H-E12230.AT2")
        long = synthoseis.read_record(RECORDS / "RSN175_IMPVALL.H_H-E12140.AT2")
        with self.assertWarnsRegex(UserWarning, "acc2 ends 4 samples"):
            synthoseis.pair_spectra(long.acceleration, short.acceleration, 0.005, 1.0)

    def test_response_spectrum_takes_any_number_of_periods_and_is_right_below_a_thousandth(self):
        record = synthoseis.read_record(RECORDS / "RSN175_IMPVALL.H_H-E12140.AT2")
        periods = np.geomspace(0.02, 4.0, 11)
        eleven = synthoseis.response_spectrum(record.acceleration, 0.005, periods)
        for chosen in ([3], [0, 5, 10]):
            few = synthoseis.response_spectrum(record.acceleration, 0.005, periods[chosen])
            self.assertEqual(bits(few.sv), bits(eleven.sv[:, chosen]))
        # The peak is 0.1449 g: a stiff oscillator follows it, at 1e-4 s too.
        pga = np.abs(record.acceleration).max()
        tiny = synthoseis.response_spectrum(record.acceleration, 0.005, [1e-4, 5e-4, 0.001])
        self.assertLess(abs(tiny.psa[0][0] / pga - 1), 1e-3)
        self.assertAlmostEqual(tiny.psa[0][0], tiny.psa[0][2], delta=1e-14)
        self.assertAlmostEqual(tiny.sv[0][0], tiny.psa[0][0] * 1e-4 / (2 * math.pi), delta=1e-18)

    def test_match_is_the_commands_and_says_what_it_changed(self):
        deck = small_deck().replace("0\n0 0.1\n", "0\n1 0.5\n").replace("periods\n0.05 2.0", "periods\n0.05 3.0")
        deck = deck.replace("2.0 2.0\n", "3.0 2.0\n")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="synthoseis-python-"))
        self.addCleanup(shutil.rmtree, folder)
        (folder / "site.deck").write_text(deck)
        record = synthoseis.read_record(RECORDS / "A-CAT090.AT2.smc")
        run = synthoseis.match(record, folder / "site.deck")
        done = run_program([KIT, "match", str(RECORDS / "A-CAT090.AT2.smc"), "--target", str(folder / "site.deck"),
                            "--out", str(folder / "out"), "--formats", "json"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(run.report, (folder / "out" / "report.txt").read_text())
        kit_run = exact_json((folder / "out" / "run.json").read_text())
        self.assertEqual(bits(run.acceleration), bits(kit_run["acceleration"]))
        self.assertEqual(bits(run.seed_acceleration), bits(kit_run["seed_acceleration"]))
        self.assertEqual(run.source, "recorded motion")
        self.assertEqual((run.record["unit"], run.record["unit_factor"], run.record["matched"]), ("cm/s2", 0.01, True))
        self.assertEqual([change[0] for change in run.record["changes"]],
                         ["PGA", "PGV", "PGD", "Arias", "CAV", "D5-75", "D5-95", "end velocity", "end displacement"])
        self.assertEqual([change[3] is None for change in run.record["changes"]], [False] * 7 + [True] * 2)
        self.assertLessEqual(run.measures["PGA"], 3.0)
        self.assertIsNone(synthoseis.run(small_deck()).record)
        with self.assertRaisesRegex(ValueError, "coarser than the target's shortest period"):
            synthoseis.match(RECORDS / "KNG007_EW_Y.txt", small_deck().replace("0.05 2.0", "0.02 2.0")
                             .replace("0.05 8.0", "0.02 8.0"))
        with self.assertRaisesRegex(ValueError, "no component"):
            synthoseis.match(record, deck, component="EW")

    def test_ctrl_c_interrupts_a_long_call(self):
        record = synthoseis.read_record(RECORDS / "RSN175_IMPVALL.H_H-E12140.AT2").acceleration
        long_record = np.tile(record, 12)
        periods = np.geomspace(0.01, 10.0, 40000)  # tens of seconds of pair spectra
        timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
        started = time.monotonic()
        timer.start()
        with self.assertRaises(KeyboardInterrupt):
            synthoseis.pair_spectra(long_record, long_record[::-1].copy(), 0.005, periods)
        timer.join()
        self.assertLess(time.monotonic() - started, 5.0)
        # The module works on after it.
        self.assertEqual(synthoseis.response_spectrum(record, 0.005, 1.0).psa.shape, (1, 1))


class Threads(unittest.TestCase):
    def test_four_decks_on_two_threads_give_the_sequential_results_bit_for_bit(self):
        decks = [example_with_seed(12345), example_with_seed(4242),
                 (CASES / "results-three-damping-ratios" / "input.deck").read_text(), example_with_seed(99991)]
        sequential = [synthoseis.run(deck) for deck in decks]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            together = list(pool.map(synthoseis.run, decks))
        for index, (alone, pooled) in enumerate(zip(sequential, together)):
            with self.subTest(deck=index):
                self.assertEqual(pooled.report, alone.report)
                for name in ("acceleration", "velocity", "displacement", "sv"):
                    self.assertEqual(bits(getattr(pooled, name)), bits(getattr(alone, name)), name)
                self.assertEqual(pooled.measures, alone.measures)
        self.assertEqual(len({run.report for run in sequential}), 4)

    def test_the_interpreter_runs_other_threads_while_a_deck_computes(self):
        deck = EXAMPLE.read_text()
        started = time.perf_counter()
        synthoseis.run(deck)
        alone = time.perf_counter() - started
        with concurrent.futures.ThreadPoolExecutor(max_workers=1) as pool:
            longest_pause, last = 0.0, time.perf_counter()
            future = pool.submit(synthoseis.run, deck)
            while not future.done():
                now = time.perf_counter()
                longest_pause, last = max(longest_pause, now - last), now
            longest_pause = max(longest_pause, time.perf_counter() - last)
            future.result()
        # Holding the interpreter would stop this thread, wherever it is
        # between its clock readings, for the whole run.
        self.assertLess(longest_pause, alone / 2, f"run {alone:.3f} s, longest pause {longest_pause:.3f} s")


USGS_JSON = SOURCE / "tests" / "data" / "usgs" / "asce7-22-site-c.json"
NZ_SITES = SOURCE / "tests" / "data" / "nz" / "ts1170.5-sites.json"

TABLE_CSV = ("period [s],Sa [g]\n0,0.2875\n0.05,0.3953125\n0.2,0.71875\n0.6,0.71875\n1.0,0.43125\n"
             "2.0,0.215625\n4.0,0.05390625\n")


class Targets(unittest.TestCase):
    """target() against `synthoseis-kit target` with the same options."""

    def test_decks_and_points_are_the_companions(self):
        with tempfile.TemporaryDirectory() as scratch:
            table = pathlib.Path(scratch, "site table.csv")
            table.write_text(TABLE_CSV)
            cases = [
                ("ec8", dict(type=1, ground="C", ag="0.25g", dt=0.005),
                 ["--type", "1", "--ground", "C", "--ag", "0.25g", "--dt", "0.005"]),
                ("ec8", dict(type=2, ground="B", ag=2.0, vertical=True, damping=0.05, length_unit="cm", t_max=2.0),
                 ["--type", "2", "--ground", "B", "--ag", "2.0", "--vertical", "--damping", "0.05",
                  "--length-unit", "cm", "--t-max", "2"]),
                ("asce7-16", dict(sds=1.0, sd1=0.6, tl=8, mce=True), ["--sds", "1", "--sd1", "0.6", "--tl", "8", "--mce"]),
                ("asce7-16", dict(sds=1.0, sd1=0.6, tl=8, mce=False), ["--sds", "1", "--sd1", "0.6", "--tl", "8"]),
                ("table", dict(csv=table, unit="g", kind="sa"), ["--csv", str(table), "--unit", "g", "--kind", "sa"]),
                ("asce7-22", dict(usgs_json=USGS_JSON, mce=True), ["--usgs-json", str(USGS_JSON), "--mce"]),
                ("asce7-22", dict(usgs_json=str(USGS_JSON), interpolation="linear"),
                 ["--usgs-json", str(USGS_JSON), "--interpolation", "linear"]),
                ("tbec-2018", dict(sds=1.2, sd1=0.6), ["--sds", "1.2", "--sd1", "0.6"]),
                ("nz-ts1170.5", dict(pga=0.4, sas=1.0, tc=0.5, td=3), ["--pga", "0.4", "--sas", "1", "--tc", "0.5",
                                                                       "--td", "3"]),
                ("nz-ts1170.5", dict(site_json=NZ_SITES, site_class="V"),
                 ["--site-json", str(NZ_SITES), "--site-class", "V"]),
                ("gb50011", dict(alpha_max=0.16, site="II", group=1, rare=True),
                 ["--alpha-max", "0.16", "--site", "II", "--group", "1", "--rare"]),
            ]
            for code, keywords, options in cases:
                with self.subTest(code=code, options=" ".join(options)):
                    written = synthoseis.target(code, **keywords)
                    deck = run_program([KIT, "target", code, *options])
                    self.assertEqual(deck.returncode, 0, deck.stderr)
                    self.assertEqual(written.deck.encode(), deck.stdout)
                    printed = run_program([KIT, "target", code, *options, "--print"])
                    rows = [row for row in csv.reader(io.StringIO(printed.stdout.decode()))][1:]
                    self.assertEqual(list(written.periods), [float(row[0]) for row in rows])
                    self.assertEqual(list(written.values), [float(row[1]) for row in rows])
                    self.assertEqual(written.periods[0], 0.0)

    def test_refused_requests_name_the_option(self):
        cases = [
            ("ec8", dict(type=1, ground="Z", ag="0.25g"), "--ground: ground type Z"),
            ("ec8", dict(type=1, ground="C", ag="0.25g", sds=1.0), "--sds: does not apply to ec8"),
            ("ec8", dict(type=1, ground="C", ag="0.25g", colour="red"), "--colour: unknown option"),
            ("ec9", dict(), "unknown design code"),
            ("asce7-22", dict(usgs_json=USGS_JSON, t_max=12), "--t-max: 12 s goes beyond 10 s"),
            ("asce7-22", dict(usgs_json=USGS_JSON, site_class="C"), "--site-class: is not given to asce7-22"),
            ("gb50011", dict(alpha_max=0.16, site="I", group=1), '--site: site class "I" is not one of'),
        ]
        for code, keywords, message in cases:
            with self.subTest(message):
                with self.assertRaisesRegex(ValueError, message):
                    synthoseis.target(code, **keywords)
        with self.assertRaises(FileNotFoundError):
            synthoseis.target("table", csv="no such table.csv", unit="g")
        with self.assertRaises(FileNotFoundError):
            synthoseis.target("asce7-22", usgs_json="no such answer.json")

    def test_slips_warn(self):
        for code, keywords, message in [
            ("ec8", dict(type=1, ground="C", ag=0.25), "--ag 0.25 has no unit"),
            ("tbec-2018", dict(sds=120, sd1=60), "--sds 120 g lies above 3 g"),
        ]:
            with self.subTest(message):
                with self.assertWarnsRegex(UserWarning, message):
                    synthoseis.target(code, **keywords)

    def test_a_target_runs_as_its_deck(self):
        written = synthoseis.target("asce7-16", sds=1.0, sd1=0.6, tl=8, motions=1, iterations=1, states=0,
                                    rise=1, plateau=4, duration=8, periods=20)
        run = synthoseis.run(written)
        self.assertEqual(run.deck_name, "asce7-16.deck")
        self.assertEqual(run.deck_text, written.deck)
        self.assertEqual(run.report.encode(), run_program([PROGRAM], written.deck.encode()).stdout)
        self.assertTrue(run.has_motion)


class Documentation(unittest.TestCase):
    def test_the_examples_of_docs_python_md_run_in_order(self):
        blocks = re.findall(r"```python\n(.*?)```", (SOURCE / "docs" / "python.md").read_text(), re.S)
        self.assertGreater(len(blocks), 5)
        here = os.getcwd()
        with tempfile.TemporaryDirectory() as scratch:
            # The examples name paths from the top of the source tree.
            for name in ("examples", "tests"):
                os.symlink(SOURCE / name, pathlib.Path(scratch, name))
            os.chdir(scratch)
            namespace = {}
            try:
                with contextlib.redirect_stdout(io.StringIO()):
                    for number, block in enumerate(blocks, 1):
                        with self.subTest(block=number):
                            exec(compile(block, f"docs/python.md block {number}", "exec"), namespace)
            finally:
                os.chdir(here)
        self.assertEqual(len(namespace["runs"]), 4)


if __name__ == "__main__":
    if not MODULE_DIR:
        print("The Python module was not built (SYNTHOSEIS_BUILD_PYTHON, pybind11, NumPy): skipped")
        sys.exit(1 if os.environ.get("CI") == "true" else SKIP)
    unittest.main(verbosity=2)
