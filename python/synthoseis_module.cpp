// The Python module `synthoseis`: the program's run, its response spectrum
// and its motion measures for Python, through the companion's library. The
// binding converts values and nothing else: texts and arrays in, the run
// value and NumPy arrays out, a refusal as an exception. While a run or a
// spectrum computes, the interpreter is free (the GIL is released), so
// several decks run at once on a thread pool, one run per thread.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "base/floating_point.h"
#include "base/version.h"
#include "kit/files/export.h"
#include "kit/files/output_files.h"
#include "kit/files/record_motion.h"
#include "kit/files/record_tables.h"
#include "kit/files/records/read_record.h"
#include "kit/files/spectra.h"
#include "kit/run/finished_run.h"
#include "kit/run/from_report.h"
#include "kit/run/in_process.h"
#include "kit/run/input_files.h"
#include "kit/run/interruption.h"
#include "kit/run/library_calls.h"
#include "kit/run/motion_measures.h"
#include "kit/run/record_run.h"
#include "kit/run/text_fields.h"
#include "kit/target/target_deck.h"

namespace py = pybind11;
namespace kit = synthoseis::kit;
namespace fs = std::filesystem;

namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A deck that cannot be read: the program's diagnostic, naming the deck
// line. Raised in Python as synthoseis.DeckReadError, a ValueError.
class DeckReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Python's error indicator has to be set before error_already_set is thrown, because that
// exception picks up the pending error when it is constructed. Both steps need the GIL, so
// export_run carries its failure out of the block that released the interpreter as plain text and
// calls this afterwards.
[[noreturn]] void raise_os_error(const std::string& reason) {
  PyErr_SetString(PyExc_OSError, reason.c_str());
  throw py::error_already_set();
}

// Runs `work` on a thread of its own while the interpreter is free, and
// answers Ctrl-C: the calling thread wakes every tenth of a second to let
// Python's signal handlers run, and on KeyboardInterrupt asks the work to
// stop (it ends at its next check: a flush point of a run's report, a
// group of a spectrum's periods), waits for it and raises. The work runs in
// the floating-point environment of a fresh process, and must not touch
// Python objects.
template <typename Work>
auto interruptible(Work&& work) -> decltype(work()) {
  using Result = decltype(work());
  // The worker reaches all these locals by reference, so they are declared outside the block that
  // starts and joins it. None of them may move into that block, since they are read again after
  // the join.
  kit::Interruption interruption;
  // Stays empty until the work returns, so the result type needs no default constructor, and stays
  // empty for good when the work throws. That is why failure is looked at before the result is
  // dereferenced at the end. The work must return a value: an optional of void does not compile.
  std::optional<Result> result;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool interrupted = false;
  {
    // Covers the whole life of the worker. The GIL comes back when this block closes, after the
    // join, so the code below it may again touch Python's error state.
    py::gil_scoped_release free_interpreter;
    std::thread worker([&] {
      {
        // The scope and the floating-point environment are made on the worker thread, where the
        // work runs, and the inner block closes before done is set. Both are therefore already
        // torn down when the caller learns that the work has ended.
        const kit::InterruptionScope scope(interruption);
        const synthoseis::FreshFloatingPoint environment;
        try {
          result.emplace(work());
        } catch (...) {
          // An exception that left a thread's function would end the process through
          // std::terminate. It is kept here instead and thrown again on the calling thread once
          // the worker is joined and the GIL is held.
          failure = std::current_exception();
        }
      }
      // The flag changes under the mutex so that the caller cannot test it, find it false and then
      // miss the notification before it starts to wait.
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
      // With a predicate, wait_for returns the predicate's value, so spurious wake-ups are
      // absorbed. True means the work has ended, even if it ended just at the timeout; false means
      // a full 100 ms passed with the work still running, and it is time to look for signals.
      if (finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      // The mutex is let go before the GIL is asked for. Another Python thread may hold the GIL
      // for a while, and a worker finishing meanwhile needs this mutex to set done.
      lock.unlock();
      {
        py::gil_scoped_acquire interpreter;
        // Python runs signal handlers only in its main thread, so on any other thread this check
        // returns 0 and the loop simply waits. After the first interruption the check is not made
        // again: the handler's exception is already pending and has to stay so until it is thrown
        // below, while the loop goes on waiting for the work to end.
        if (!interrupted && PyErr_CheckSignals() != 0) {
          interrupted = true;
          interruption.request();
        }
      }
      lock.lock();
    }
    lock.unlock();
    // Once join has returned, the worker's writes to result and failure are visible here, and both
    // can be read without the lock.
    worker.join();
  }
  // The exception the signal handler raised (KeyboardInterrupt) is pending.
  if (interrupted) throw py::error_already_set();
  // An interruption was dealt with first, so whatever the work threw or returned after being asked
  // to stop is dropped in favour of KeyboardInterrupt. Only an uninterrupted failure is passed on,
  // with its original C++ type, for pybind11 to translate.
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

// A text as Python sees it: UTF-8, with any byte that is not UTF-8 kept as
// a surrogate escape, so that a report goes back to read_report unchanged.
py::str python_text(const std::string& text) {
  // The length is passed explicitly, so a NUL byte inside the text does not cut it short. A stray
  // byte 0xE9, for example, becomes the code point U+DCE9, and text_argument, which encodes with
  // the same error handler, turns it back into 0xE9.
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (decoded == nullptr) throw py::error_already_set();
  // The decoder returns a new reference, so ownership is taken over without raising the count;
  // borrowing it instead would leak the string.
  return py::reinterpret_steal<py::str>(decoded);
}

// The bytes of a file, read by Python (its errors are Python's: a missing
// file is FileNotFoundError).
std::string file_bytes(py::handle path) {
  // Binary mode keeps line endings and undecodable bytes as they are on disk, so a deck's hash and
  // a report's text belong to the actual file. The calls go through the interpreter, so the GIL
  // must be held: callers read their files before they enter interruptible.
  const py::object file = py::module_::import("builtins").attr("open")(path, "rb");
  const py::bytes content = file.attr("read")();
  file.attr("close")();
  return std::string(content);
}

// A deck written from a design code, with the code spectrum it holds.
struct Target {
  // The code also names the deck: text_argument makes "ec8.deck" from "ec8". The vectors periods
  // and values run in parallel, values[i] belonging to periods[i].
  std::string code;
  std::string deck, summary;
  std::vector<std::string> warnings;
  std::vector<double> periods, values;  // T = 0 first, in the deck's acceleration unit
  std::string acceleration_unit;
};

// A deck or report given as text (str), as its bytes, as a path
// (pathlib.Path, os.PathLike), whose file name is then put in
// `file_name`, or as a Target.
std::string text_argument(py::handle value, const char* what, std::string* file_name) {
  // Only a Target and a path fill file_name. For str and bytes it is left as it was, and callers
  // that start with an empty string take that to mean that no name is known and use their default,
  // such as "deck". A caller that does not want the name passes null.
  if (py::isinstance<Target>(value)) {
    const Target& target = value.cast<const Target&>();
    if (file_name != nullptr) *file_name = target.code + ".deck";
    return target.deck;
  }
  if (PyBytes_Check(value.ptr())) {
    // Pointer and size are given together, so bytes after an embedded NUL are kept.
    return std::string(PyBytes_AS_STRING(value.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(value.ptr())));
  }
  if (PyUnicode_Check(value.ptr())) {
    // The reverse of python_text: surrogate escapes become the raw bytes they stand for. A
    // surrogate that is not such an escape cannot be encoded, and Python's own UnicodeEncodeError
    // goes to the caller.
    PyObject* encoded = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
    if (encoded == nullptr) throw py::error_already_set();
    const auto bytes = py::reinterpret_steal<py::bytes>(encoded);
    return std::string(bytes);
  }
  const py::module_ os = py::module_::import("os");
  // Reached only by values that are neither str nor bytes, so a str that happens to spell a path
  // is taken as the deck's or report's text and is not opened. To have a file read, the caller
  // wraps the path in pathlib.Path.
  if (py::isinstance(value, os.attr("PathLike"))) {
    // fsdecode asks the object for its path and turns a bytes path into str, so the basename below
    // is text in either case.
    const py::object path = os.attr("fsdecode")(value);
    if (file_name != nullptr) *file_name = py::cast<std::string>(os.attr("path").attr("basename")(path));
    return file_bytes(path);
  }
  throw py::type_error(std::string(what) + " must be its text (str or bytes) or a path (os.PathLike), not " +
                       py::cast<std::string>(py::type::handle_of(value).attr("__name__")));
}

// A read-only NumPy view of values that `owner` keeps alive.
py::array_t<double> view(const std::vector<double>& values, py::handle owner, std::vector<py::ssize_t> shape) {
  // Because an owner is passed, pybind11 points the array at the vector's own storage instead of
  // copying it, and the array holds a reference to the owner. The vector must therefore not be
  // resized or moved while its owner can be seen from Python, and the product of the shape must
  // equal values.size(): 2 ratios by 11 periods need 22 values.
  py::array_t<double> array(shape, values.empty() ? nullptr : values.data(), owner);
  // pybind11 marks an array over a foreign owner as writeable, even when the values are const
  // here, so the flag has to be cleared by hand.
  array.attr("flags").attr("writeable") = false;
  return array;
}

// The one-dimensional case: 11 periods give the shape (11,), and an empty vector gives (0,).
py::array_t<double> view(const std::vector<double>& values, py::handle owner) {
  return view(values, owner, {static_cast<py::ssize_t>(values.size())});
}

// A sequence of numbers (or one number) as doubles.
std::vector<double> doubles(py::handle value, const char* what) {
  // The conversion accepts lists, integers and strided arrays, and yields contiguous doubles, so
  // the pointer range returned below covers every element in order. A lone number becomes an array
  // of no dimensions and size 1, which passes the dimension test: 0.05 gives a vector holding just
  // 0.05.
  const DoubleArray array = DoubleArray::ensure(value);
  if (!array) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be a number or a sequence of numbers");
  }
  if (array.ndim() > 1) throw py::value_error(std::string(what) + " must be one-dimensional");
  return std::vector<double>(array.data(), array.data() + array.size());
}

// Used for the scalars dt and gravity. Infinity needs its own test because it would pass the
// comparison with 0; the message repeats the refused value in exact digits.
void require_positive(double value, const char* what) {
  if (!(std::isfinite(value) && value > 0)) {
    throw py::value_error(std::string(what) + " must be a positive finite number, not " + kit::exact_number_text(value));
  }
}

// An empty list passes here, having no element to refuse. The functions response_spectrum and
// pair_spectra test for emptiness themselves after this call.
void require_positive_periods(const std::vector<double>& periods) {
  for (double period : periods) {
    if (!(std::isfinite(period) && period > 0)) {
      throw py::value_error("periods must be positive finite numbers, not " + kit::exact_number_text(period));
    }
  }
}

// Damping ratios as a deck takes them: 0 (undamped) to 1 (critically
// damped) for a spectrum; the primary ratio, which the measures use, must
// be above 0, as a deck's must.
void require_damping_ratios(const std::vector<double>& damping) {
  if (damping.empty()) throw py::value_error("at least one damping ratio is needed");
  for (double ratio : damping) {
    // Written as a negated range so that NaN is refused too: both comparisons are false for it,
    // and the negation makes the test true. Writing it as ratio < 0 || ratio > 1 would let NaN
    // through.
    if (!(ratio >= 0 && ratio <= 1)) {
      throw py::value_error("a damping ratio must lie from 0 to 1, not " + kit::exact_number_text(ratio));
    }
  }
}

// Stricter than the check for spectra at one end only: 0 is refused here, while 1 is accepted by
// both. It takes a single ratio because intensity_measures works with one.
void require_primary_damping(double ratio) {
  if (!(ratio > 0 && ratio <= 1)) {
    throw py::value_error("the primary damping ratio must lie above 0 and at most 1, not " +
                          kit::exact_number_text(ratio));
  }
}

// A record as one-dimensional contiguous doubles, every one finite.
std::span<const double> record(const DoubleArray& acc, const std::string& name = "acc") {
  // The span returned points into the array's storage, so the array must outlive it. Callers keep
  // theirs as an argument for the whole call, including the time in which a worker thread reads
  // the samples without the GIL. An empty array passes, and a caller that needs samples has to
  // test for that. The index in the message counts from 0, as NumPy's does.
  if (acc.ndim() != 1) throw py::value_error(name + " must be one-dimensional");
  const std::span<const double> values(acc.data(), static_cast<std::size_t>(acc.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      throw py::value_error(name + "[" + std::to_string(i) + "] is not a finite number (" +
                            kit::exact_number_text(values[i]) + ")");
    }
  }
  return values;
}

// One Python warning per warning of the program's routines, worded as the
// report words it (its lines joined).
void warn(const synthoseis::RunWarnings& warnings) {
  for (const synthoseis::RunWarning& warning : warnings) {
    std::string text;
    for (const std::string& line : warning.lines) text += (text.empty() ? "" : " ") + line;
    // A non-zero return means that the user's warning filter turned the warning into an exception,
    // which is then pending. Throwing here passes it on; the caller's result is dropped and the
    // remaining warnings are not raised.
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 2) != 0) throw py::error_already_set();
  }
}

// One Python warning per warning of a run, as its report words it.
void warn(const std::vector<std::string>& warnings, int level) {
  // Here each warning is already a single text, so nothing is joined, and the stack level is left
  // to the caller.
  for (const std::string& warning : warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), level) != 0) throw py::error_already_set();
  }
}

// The measures by their keys (kit/run/measures.h); a record's measures
// leave out those only a run has.
py::dict measure_dict(const kit::RunMeasures& m, bool of_a_run) {
  py::dict d;
  for (const kit::Measure& measure : kit::measure_table()) {
    // Each row of the table holds a pointer to a member of RunMeasures, so a measure added to the
    // table appears in the dict without a change here. Python's dicts keep the order of insertion,
    // which makes the table's order the order of the keys.
    if (of_a_run || measure.of_any_record) d[py::str(std::string(measure.key))] = m.*measure.value;
  }
  return d;
}

// The keys of the measures with their units, for the documentation.
std::string measure_keys_doc(bool of_a_run) {
  // Indexed by the integer value of the measure's unit, so the texts must stand in the order of
  // that enumeration. The module's initialisation holds the same list for MEASURES, and the two
  // have to change together.
  static const char* const kUnits[] = {"unit/s2", "unit/s", "unit", "s"};
  std::string doc;
  for (const kit::Measure& measure : kit::measure_table()) {
    if (!of_a_run && !measure.of_any_record) continue;
    if (!doc.empty()) doc += ", ";
    doc += std::string(measure.key) + " [" + kUnits[static_cast<int>(measure.unit)] + "]";
  }
  return doc;
}

// The run value with its spectra laid out for NumPy: one row per damping
// ratio, pseudo-acceleration beside pseudo-velocity.
struct Run {
  // The tables sv and psa are stored row after row. With 11 periods, the value for the second
  // damping ratio at the fourth period is at index 1 * 11 + 3 = 14. The vector target_psa has a
  // single row. Python sees these vectors as views, so they are not changed once make_run has
  // returned.
  kit::FinishedRun run;
  std::vector<double> damping;
  std::vector<double> sv, psa, target_psa;
};

// Called inside the work of interruptible, on the worker thread and without the GIL, so it uses
// C++ values only and leaves Python's warnings and exceptions to its callers.
std::shared_ptr<Run> make_run(kit::FinishedRun finished) {
  auto made = std::make_shared<Run>();
  made->run = std::move(finished);
  // Taken from the stored run, because the parameter has just been moved from and its contents can
  // no longer be relied on.
  const kit::FinishedRun& run = made->run;
  const std::vector<double>& periods = run.periods();
  for (const kit::DampedSpectrum& spectrum : run.spectra) {
    // Damping, sv and psa grow together, one row per spectrum, so row i of each table belongs to
    // damping[i]. Each spectrum must hold a value for every one of the run's periods, since the
    // loop below indexes it by them.
    made->damping.push_back(spectrum.damping);
    made->sv.insert(made->sv.end(), spectrum.sv.begin(), spectrum.sv.end());
    for (std::size_t j = 0; j < periods.size(); ++j) {
      made->psa.push_back(kit::pseudo_acceleration(spectrum.sv[j], periods[j]));
    }
  }
  // A run without spectra still tells the ratios its deck names, so damping may then have entries
  // while sv and psa have no rows. The count is read from the deck, so it is held between 0 and
  // MAX_DAMP_VALS before it serves as an offset into DAMP_RATIOS; a count of -1 gives an empty
  // list.
  if (run.spectra.empty()) {
    const auto count = std::clamp(run.deck.deck.N_DAMP_RATIOS, 0, synthoseis::MAX_DAMP_VALS);
    made->damping.assign(run.deck.deck.DAMP_RATIOS.begin(), run.deck.deck.DAMP_RATIOS.begin() + count);
  }
  // Ends at the shorter of the two lists, so a run that has no target values gives an empty
  // target_psa instead of reading past the end.
  for (std::size_t j = 0; j < periods.size() && j < run.target_sv().size(); ++j) {
    made->target_psa.push_back(kit::pseudo_acceleration(run.target_sv()[j], periods[j]));
  }
  return made;
}

std::shared_ptr<Run> run_deck(py::object deck, std::optional<std::string> name) {
  std::string file_name;
  // The deck is turned into bytes here, while the GIL is held, because the work below may not
  // touch the Python object. An explicit name wins over the file's, and text given directly
  // without a name is called "deck".
  std::string text = text_argument(deck, "deck", &file_name);
  const std::string deck_name = name ? *name : (file_name.empty() ? std::string("deck") : file_name);
  // The text is moved into the run, which is possible because interruptible calls its work exactly
  // once. The layout for NumPy is made in the same work, so it too happens while the interpreter
  // is free.
  std::shared_ptr<Run> made =
      interruptible([&] { return make_run(kit::run_in_process(deck_name, std::move(text))); });
  const kit::FinishedRun& run = made->run;
  // Only these two ends become exceptions, DeckReadError and RuntimeError, each with the first
  // line of the standard error. A run that stopped on a check falls through and is returned, so
  // callers have to look at its stopped property.
  if (run.end == kit::RunEnd::unreadable) throw DeckReadFailure(kit::first_line(run.standard_error));
  if (run.end == kit::RunEnd::failed) throw std::runtime_error(kit::first_line(run.standard_error));
  warn(run.warnings, 2);
  return made;
}

std::shared_ptr<Run> read_report(py::object deck, py::object report, std::optional<std::string> deck_name,
                                 std::optional<std::string> report_name) {
  std::string deck_file, report_file;
  std::string deck_text = text_argument(deck, "deck", &deck_file);
  std::string report_text = text_argument(report, "report", &report_file);
  std::string refusal;
  // The worker writes refusal through the captured reference, and it is read only after
  // interruptible has joined the thread. The layout by make_run is made even when the report is
  // refused, so it has to cope with a run value that has no spectra.
  std::shared_ptr<Run> made = interruptible([&] {
    return make_run(kit::run_from_report(deck_name ? *deck_name : (deck_file.empty() ? "deck" : deck_file),
                                         std::move(deck_text),
                                         report_name ? *report_name : (report_file.empty() ? "report" : report_file),
                                         std::move(report_text), refusal));
  });
  // The refusal decides, not the pointer: made is set in either case, and its contents count only
  // when the refusal is empty.
  if (!refusal.empty()) throw py::value_error(refusal);
  warn(made->run.warnings, 2);
  return made;
}

std::vector<std::string> export_run(const Run& value, py::object folder_argument, py::object formats_argument,
                                    std::optional<std::string> name) {
  const kit::FinishedRun& run = value.run;
  // fsdecode accepts str, bytes and path objects, so the folder can be given in any of these
  // forms.
  const fs::path folder = py::cast<std::string>(py::module_::import("os").attr("fsdecode")(folder_argument));
  std::vector<std::string> formats;
  if (formats_argument.is_none()) {
    formats = kit::kExportFormats;
  } else if (py::isinstance<py::str>(formats_argument)) {
    // A str can itself be iterated, so it is told apart before the loop below; otherwise "csv"
    // would be taken as the three formats "c", "s" and "v".
    formats.push_back(py::cast<std::string>(formats_argument));
  } else {
    for (py::handle format : formats_argument) formats.push_back(py::cast<std::string>(format));
  }
  // All formats are checked before the folder is created or a file is made, so one unknown name in
  // a list leaves the disk untouched. The message lists the names that are accepted.
  for (const std::string& format : formats) {
    if (std::find(kit::kExportFormats.begin(), kit::kExportFormats.end(), format) == kit::kExportFormats.end()) {
      std::string known;
      for (const std::string& one : kit::kExportFormats) known += (known.empty() ? "" : ", ") + one;
      throw py::value_error("unknown format \"" + format + "\"; the formats are " + known);
    }
  }
  // The second question is asked only when the first found nothing, so the reason given is the
  // first that applies. This too comes before anything is written.
  std::string refusal = kit::motion_refusal(run);
  if (refusal.empty()) refusal = kit::export_unit(run.deck.deck).refusal;
  if (!refusal.empty()) throw py::value_error(refusal);
  // A name given by the caller goes through safe_stem before it becomes part of a file name;
  // without one the stem comes from the run.
  const std::string stem = name ? kit::safe_stem(*name) : kit::run_stem(run);

  // Declared outside the block below because no Python exception or warning may be raised while
  // the GIL is released. The block only fills these values, and they are turned into Python's
  // terms once it has closed.
  std::vector<std::string> warnings, paths;
  std::string failure;
  {
    py::gil_scoped_release free_interpreter;
    std::error_code error;
    // This overload reports through the error code instead of throwing. A folder that already
    // exists is not an error, so exporting twice to the same place passes this step.
    fs::create_directories(folder, error);
    if (error) {
      failure = "cannot create " + folder.string() + ": " + error.message();
    } else {
      const auto files = kit::export_files(run, folder, stem, formats, warnings);
      // Returns the reason as text, empty on success. The paths are collected in either case, but
      // after a failure the raise below comes first and they do not reach the caller.
      failure = kit::write_all_or_nothing(files);
      for (const kit::OutputFile& file : files) paths.push_back(file.path.string());
    }
  }
  // Comes before the warnings, so a failed export raises OSError alone. In the other direction, a
  // warning that the user's filter turns into an exception is raised when the files are already
  // written: they stay, though the call returns no paths.
  if (!failure.empty()) raise_os_error(failure);
  for (const std::string& warning : warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
  return paths;
}

// SPECT of a record, laid out for NumPy like a run's spectra.
struct Spectrum {
  // Element (i, j) of each table is at i * periods.size() + j, for damping[i] and periods[j]. The
  // two pfa values are single numbers, not one per ratio.
  std::vector<double> periods, damping;
  std::vector<double> sv, psa, time_max;  // one row per damping ratio
  double pfa = 0, pfa_period = 0;
};

std::shared_ptr<Spectrum> response_spectrum(const DoubleArray& acc, double dt, py::object periods_argument,
                                            py::object damping_argument) {
  const std::span<const double> values = record(acc);
  require_positive(dt, "dt");
  auto made = std::make_shared<Spectrum>();
  made->periods = doubles(periods_argument, "periods");
  // Either a single ratio or a sequence is accepted. All arguments are checked before the worker
  // starts, so a bad value raises at once and no computation is wasted.
  made->damping = doubles(damping_argument, "damping");
  require_positive_periods(made->periods);
  require_damping_ratios(made->damping);
  if (made->periods.empty()) throw py::value_error("at least one period is needed");
  const kit::SpectrumResult result =
      interruptible([&] { return kit::response_spectrum(values, dt, made->periods, made->damping); });
  // A stop is an exception here, whereas run returns it as a result: a spectrum that stopped has
  // no run value to carry the message.
  if (!result.stop_message.empty()) throw py::value_error(result.stop_message);
  warn(result.warnings);
  // Row after row: NumPy's damping x period.
  for (const kit::DampedSpectrum& row : result.rows) {
    made->sv.insert(made->sv.end(), row.sv.begin(), row.sv.end());
    made->time_max.insert(made->time_max.end(), row.time_max.begin(), row.time_max.end());
    // The pseudo-acceleration is derived from the pseudo-velocity just appended, at the same
    // period, so sv and psa have the same layout and length.
    for (std::size_t j = 0; j < made->periods.size(); ++j) {
      made->psa.push_back(kit::pseudo_acceleration(row.sv[j], made->periods[j]));
    }
  }
  made->pfa = result.pfa_max;
  made->pfa_period = result.pfa_period;
  return made;
}

py::dict intensity_measures(const DoubleArray& acc, double dt, double gravity, py::object periods_argument,
                            double damping) {
  const std::span<const double> values = record(acc);
  require_positive(dt, "dt");
  require_positive(gravity, "gravity");
  require_primary_damping(damping);
  // None and an empty list differ: None selects the companion's default periods, while an empty
  // list is handed on as it is. The default is put through the same check as a caller's own list.
  const std::vector<double> periods =
      periods_argument.is_none() ? kit::default_measure_periods() : doubles(periods_argument, "periods");
  require_positive_periods(periods);
  const kit::MotionMeasures measured =
      interruptible([&] { return kit::motion_measures(values, dt, gravity, periods, damping); });
  if (!measured.refusal.empty()) throw py::value_error(measured.refusal);
  warn(measured.warnings);
  // Passing false leaves out the rows of the table that have a meaning for a run only, so the dict
  // has fewer keys than a run's measures.
  return measure_dict(measured.measures, false);
}

// A recorded motion read by the companion's readers: its components'
// samples exactly as the file's decimal values give them, in its own unit.
struct Record {
  // The samples are held a second time in one flat vector because a NumPy view needs contiguous
  // storage, which the separate components do not offer. With n samples each, the second component
  // starts at index n; this layout needs components of equal length.
  kit::records::Record record;
  std::vector<double> samples;  // component after component
};

std::shared_ptr<Record> read_record(py::object path, std::optional<double> dt, std::optional<std::string> unit,
                                    std::optional<std::string> component, std::optional<std::string> format) {
  // The options are gathered as texts and checked before the file is opened, so a wrong unit or
  // format is reported even when the path is wrong as well. An argument left at None does not
  // touch its field.
  kit::records::OptionTexts given;
  given.dt = dt;
  if (unit) given.unit = *unit;
  if (component) given.component = *component;
  if (format) given.format = *format;
  kit::records::ReadOptions options;
  const std::string reason = kit::records::read_options(given, options);
  if (!reason.empty()) throw py::value_error(reason);
  // Unlike a deck or report argument, a plain str is a path here. The decoded name is used both
  // for reading and as the file name in the reader's refusals.
  const py::object name = py::module_::import("os").attr("fsdecode")(path);
  const std::string file = py::cast<std::string>(name);
  const std::string bytes = file_bytes(name);
  // The size is compared once the file is in memory but before it is parsed, so the limit bounds
  // the parser's work. A file of exactly kLargestInput bytes is still accepted.
  if (bytes.size() > kit::kLargestInput) throw py::value_error(kit::too_large_text(file, bytes.size()));
  std::string refusal;
  auto made = std::make_shared<Record>();
  // The bytes, name and options live in this function, which waits for the worker, so the lambda
  // may refer to them. The file was read beforehand because reading goes through Python.
  made->record = interruptible([&] { return kit::records::read_record(bytes, file, options, refusal); });
  if (!refusal.empty()) throw py::value_error(refusal);
  for (const kit::records::Component& one : made->record.components) {
    made->samples.insert(made->samples.end(), one.samples.begin(), one.samples.end());
  }
  return made;
}

py::dict provenance_dict(const kit::records::Provenance& p) {
  py::dict d;
  d["file"] = p.file;
  d["format"] = p.format;
  // Texts taken from the record may hold bytes that are not UTF-8. pybind11's own conversion of a
  // std::string decodes strictly and would raise on them, so they go through python_text, and so
  // does each header line.
  d["name"] = python_text(p.name);
  d["event"] = python_text(p.event);
  d["date"] = python_text(p.date);
  d["station"] = python_text(p.station);
  d["component"] = python_text(p.component);
  py::list header;
  for (const std::string& line : p.header) header.append(python_text(line));
  d["header"] = header;
  d["unit_text"] = python_text(p.unit_text);
  d["unit_from"] = p.unit_from;
  d["time_step_from"] = p.time_step_from;
  d["notes"] = p.notes;
  return d;
}

// The pair spectra of two horizontals, laid out for NumPy: damping x period.
struct PairSpectra {
  // The six tables have the same shape and row order as those of Spectrum, one row per damping
  // ratio, so the same index picks the same ratio and period in each of them.
  std::vector<double> periods, damping;
  std::vector<double> first, second, geometric_mean, srss, rotd50, rotd100;
};

std::shared_ptr<PairSpectra> pair_spectra(const DoubleArray& acc1, const DoubleArray& acc2, double dt,
                                          py::object periods_argument, py::object damping_argument) {
  // The names are passed so that a bad sample is reported as, say, acc2[17] and not under the
  // default name.
  std::span<const double> one = record(acc1, "acc1"), two = record(acc2, "acc2");
  require_positive(dt, "dt");
  auto made = std::make_shared<PairSpectra>();
  made->periods = doubles(periods_argument, "periods");
  made->damping = doubles(damping_argument, "damping");
  require_positive_periods(made->periods);
  require_damping_ratios(made->damping);
  if (made->periods.empty()) throw py::value_error("at least one period is needed");
  // Needed because record accepts an empty array: it checks the number of dimensions and the
  // values, not the length.
  if (one.empty() || two.empty()) throw py::value_error("acc1 and acc2 must hold samples");
  // Copies, so that evening out the two lengths leaves the caller's NumPy arrays as they were.
  // They also free the computation from the arrays' storage.
  std::vector<double> first(one.begin(), one.end()), second(two.begin(), two.end());
  const std::string note = kit::same_length("acc1", first, "acc2", second, dt);
  // Raised before the spectra are computed, so a filter that makes warnings into errors ends the
  // call without the cost of the computation.
  if (!note.empty() && PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0) throw py::error_already_set();
  const std::vector<kit::PairSpectraResult> rows = interruptible([&] {
    std::vector<kit::PairSpectraResult> computed;
    // One call per ratio, in the order asked for, so the rows line up with made->damping. Each
    // call yields all six quantities for that ratio.
    for (double ratio : made->damping) computed.push_back(kit::pair_spectra_of(first, second, dt, made->periods, ratio));
    return computed;
  });
  for (const kit::PairSpectraResult& row : rows) {
    // A problem in any row refuses the whole call; the rows appended before it go away with made,
    // which is not returned.
    if (!row.problem.empty()) throw py::value_error(row.problem);
    made->first.insert(made->first.end(), row.first.begin(), row.first.end());
    made->second.insert(made->second.end(), row.second.begin(), row.second.end());
    made->geometric_mean.insert(made->geometric_mean.end(), row.geometric_mean.begin(), row.geometric_mean.end());
    made->srss.insert(made->srss.end(), row.srss.begin(), row.srss.end());
    made->rotd50.insert(made->rotd50.end(), row.rotd50.begin(), row.rotd50.end());
    made->rotd100.insert(made->rotd100.end(), row.rotd100.begin(), row.rotd100.end());
  }
  return made;
}

std::shared_ptr<Run> match(py::object record_argument, py::object target, std::optional<std::string> component,
                           std::optional<std::string> name) {
  kit::records::Record record;
  if (py::isinstance<Record>(record_argument)) {
    // A copy, so keeping a single component below does not change the Record that the caller still
    // holds. For anything but a Record the argument is read as a path, with no options given.
    record = record_argument.cast<const Record&>().record;
  } else {
    record = read_record(record_argument, std::nullopt, std::nullopt, std::nullopt, std::nullopt)->record;
  }
  if (component) {
    // Starts as a copy of the whole record so that the time step, unit and provenance stay with
    // the component that is kept; only the list of components is emptied and filled again.
    kit::records::Record kept = record;
    kept.components.clear();
    for (std::size_t i = 0; i < record.components.size(); ++i) {
      // A component answers to its name and to its position counted from 1, so "2" finds
      // record.components[1]. The provenance is set to the component's name even when it was
      // chosen by number.
      if (record.components[i].name == *component || std::to_string(i + 1) == *component) {
        kept.components.push_back(record.components[i]);
        kept.provenance.component = record.components[i].name;
      }
    }
    if (kept.components.empty()) throw py::value_error("the record has no component \"" + *component + "\"");
    record = std::move(kept);
  }
  std::string file_name;
  std::string deck_text = text_argument(target, "target", &file_name);
  const std::string deck_name = name ? *name : (file_name.empty() ? std::string("deck") : file_name);
  std::string refusal;
  // The return type is spelled out because the lambda returns both nullptr and a shared pointer,
  // from which no common type could be deduced. A null result goes with a non-empty refusal, so
  // the refusal must be looked at before made is dereferenced.
  std::shared_ptr<Run> made = interruptible([&]() -> std::shared_ptr<Run> {
    const kit::PreparedDeck deck = kit::prepare_deck(deck_text);
    kit::RecordedMotion motion;
    // The motion is converted only for a deck that is ready; otherwise the deck's own message
    // becomes the refusal. Each step runs only if the one before it gave no refusal, so the first
    // reason is the one reported.
    refusal = deck.status == kit::PreparedDeck::Status::ready ? kit::recorded_motion(record, deck, motion)
                                                              : "the deck does not run: " + deck.message;
    if (!refusal.empty()) return nullptr;
    kit::FinishedRun run;
    refusal = kit::run_of_record(deck_name, deck_text, motion, kit::RecordUse::match, run);
    if (!refusal.empty()) return nullptr;
    return make_run(std::move(run));
  });
  if (!refusal.empty()) throw py::value_error(refusal);
  warn(made->run.warnings, 2);
  return made;
}

py::object record_dict(const kit::FinishedRun& run) {
  // A run of a deck has no record, and Python sees None instead of an empty dict. The optional
  // must be tested before it is dereferenced on the next line.
  if (!run.record) return py::none();
  const kit::RecordSeed& r = *run.record;
  const kit::RecordOrigin& o = r.origin;
  py::dict d;
  d["file"] = o.file;
  d["format"] = o.format;
  d["name"] = python_text(o.name);
  d["event"] = python_text(o.event);
  d["date"] = python_text(o.date);
  d["station"] = python_text(o.station);
  d["component"] = python_text(o.component);
  d["unit"] = o.unit;
  d["unit_factor"] = o.unit_factor;
  d["conversion"] = o.conversion;
  d["notes"] = o.notes;
  d["matched"] = r.matched;
  d["target_deck"] = r.target_deck_name;
  d["target_deck_sha256"] = r.target_deck_sha256;
  d["scale_factor"] = r.scale_factor;
  d["t_rms"] = r.t_rms;
  d["seed_measures"] = measure_dict(r.measures, false);
  py::list changes;
  // Each change becomes a tuple of name, seed value, matched value and percentage, in the order of
  // change_table.
  for (const kit::MeasureChange& change : kit::change_table(run)) {
    // No percentage of the end values, both at rest to rounding.
    changes.append(py::make_tuple(change.name, change.seed, change.matched,
                                  change.relative ? py::object(py::float_(change.percent)) : py::object(py::none())));
  }
  d["changes"] = changes;
  return d;
}

// A keyword's value as the companion's command line would give it: flags
// true or false, numbers in their shortest exact form, paths as text.
std::string option_text(py::handle value) {
  // Flags come first because str() would give "True" with a capital letter. An integer reaches the
  // last line and keeps its plain form, so type=1 becomes "1"; a float such as 0.005 goes through
  // exact_text; a str passes unchanged.
  if (PyBool_Check(value.ptr())) return value.ptr() == Py_True ? "true" : "false";
  if (PyFloat_Check(value.ptr())) return kit::exact_text(py::cast<double>(value));
  const py::module_ os = py::module_::import("os");
  if (py::isinstance(value, os.attr("PathLike"))) return py::cast<std::string>(os.attr("fsdecode")(value));
  return py::cast<std::string>(py::str(value));
}

std::shared_ptr<Target> target(const std::string& code, py::kwargs options) {
  kit::TargetRequest request;
  request.code = code;
  const auto& deck_names = kit::deck_option_names();
  for (const auto& [key, value] : options) {
    // Python's keywords spell the options' dashes as underscores.
    std::string name = py::cast<std::string>(key);
    // The keyword site_class becomes "site-class", since a dash cannot stand in a Python keyword.
    // The replacement comes before the lookup because the companion's names are spelled with
    // dashes.
    std::replace(name.begin(), name.end(), '_', '-');
    // A name that is not among the deck's options is taken as a parameter of the code. Unknown
    // names are not refused at this point; they go on in the request to target_deck, whose error
    // is raised below.
    const bool for_deck = std::find(deck_names.begin(), deck_names.end(), name) != deck_names.end();
    (for_deck ? request.deck_options : request.parameters).push_back({name, option_text(value)});
  }
  // The file a code reads (a table's CSV, a USGS answer), the first given.
  const std::vector<std::string> file_options = kit::code_file_options(code);
  // Follows the order in which the keywords were given and stops at the first that names a file.
  // The values are text by now, path objects included, so the file can be opened by name. When no
  // option names a file, table_text stays as it was made.
  for (const auto& [name, value] : request.parameters) {
    if (std::find(file_options.begin(), file_options.end(), name) != file_options.end()) {
      request.table_text = file_bytes(py::str(value));
      break;
    }
  }
  const kit::TargetDeck deck = kit::target_deck(request);
  if (!deck.error.empty()) throw py::value_error(deck.error);
  // Asked for only once target_deck has accepted the same request, so the deck and the points come
  // from identical inputs. The points are kept for Python to show; running the Target uses its
  // deck text alone.
  const kit::TargetPoints points = kit::target_points(request);
  auto made = std::make_shared<Target>();
  made->code = code;
  made->deck = deck.text;
  made->summary = deck.summary;
  made->warnings = deck.warnings;
  made->periods = points.periods;
  made->values = points.values;
  made->acceleration_unit = points.acceleration_unit;
  // The warnings are both raised here and kept on the Target, so a caller whose filter hides them
  // can still read them there.
  for (const std::string& warning : made->warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
  return made;
}

// The companion's in-process run of a deck, timed in C++ alone: the
// baseline of the module's overhead benchmark (bench/python_overhead.py).
std::vector<double> time_companion_runs(py::object deck, int repeats) {
  // Read before the GIL is released, since text_argument works on a Python object. The text is
  // const, so every repeat runs the same deck.
  const std::string text = text_argument(deck, "deck", nullptr);
  std::vector<double> seconds;
  // Holds to the end of the function; the vector is converted to a Python list only after the GIL
  // is back. Zero or negative repeats give an empty list.
  py::gil_scoped_release free_interpreter;
  for (int i = 0; i < repeats; ++i) {
    // steady_clock is not moved by adjustments of the system time. The interval covers
    // run_in_process only: neither the layout by make_run nor the destruction of the finished run
    // is counted.
    const auto start = std::chrono::steady_clock::now();
    const kit::FinishedRun run = kit::run_in_process("deck", text);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return seconds;
}

const char* const kModuleDoc = R"doc(SYNTHOSEIS from Python: artificial ground motions matched to a design
spectrum, computed by the program's own routines.

    run(deck)                     run a deck; returns a Run (MEASURES: its measures' keys)
    target(code, **options)       a deck from a design-code spectrum
    read_report(deck, report)     the Run of a report made elsewhere
    export(run, folder, formats)  the files `synthoseis-kit export` writes
    read_record(path)             a recorded motion from its file (AT2, SMC, .bbp, columns, CSV)
    response_spectrum(acc, dt, periods, damping)
    pair_spectra(acc1, acc2, dt, periods, damping)   GM, SRSS, RotD50, RotD100
    match(record, target)         a record matched to a deck's target; returns a Run
    intensity_measures(acc, dt, gravity)

Lengths are in the deck's unit, times and periods in seconds.)doc";

}  // namespace

// Each class is registered before the functions that take or return it by its C++ type. pybind11
// writes a function's signature into its docstring at the time of def, and a type not yet
// registered would appear there under its C++ name.
PYBIND11_MODULE(synthoseis, m) {
  m.doc() = kModuleDoc;
  // Kept for the module's life: the documentation of Run.measures.
  static const std::string measures_doc =
      "Peak values and intensity measures of the final motion (empty without one), lengths in the deck's unit: " +
      measure_keys_doc(true) +
      ". Housner is the integral of the primary damping's pseudo-velocity over 0.1-2.5 s; D5-95 and D5-75 are "
      "significant durations; ID+ and ID- destructive potentials; PFA the peak floor acceleration.";
  m.attr("__version__") = std::string(synthoseis::program_version());
  // Made a tuple so that Python code cannot change the list in place; export checks against the
  // C++ list in any case.
  m.attr("EXPORT_FORMATS") = py::tuple(py::cast(kit::kExportFormats));
  {
    // The measure table (kit/run/measures.h): the keys of Run.measures, in
    // their order, with their titles and units.
    static const char* const kUnits[] = {"unit/s2", "unit/s", "unit", "s"};
    py::list measures;
    for (const kit::Measure& measure : kit::measure_table()) {
      measures.append(py::make_tuple(std::string(measure.key), std::string(measure.title),
                                     kUnits[static_cast<int>(measure.unit)]));
    }
    m.attr("MEASURES") = py::tuple(measures);
  }
  // From here on a DeckReadFailure leaving any bound function arrives in Python as
  // synthoseis.DeckReadError. With ValueError as its base, code that catches ValueError also
  // catches unreadable decks.
  py::register_exception<DeckReadFailure>(m, "DeckReadError", PyExc_ValueError);

  // The holder is shared_ptr because the functions return std::shared_ptr<Run>. Properties that
  // give arrays take the Python object itself as self, not a Run, since the view needs that object
  // as its owner: an array then stays valid after the last other reference to the run is gone.
  py::class_<Run, std::shared_ptr<Run>>(m, "Run", R"doc(A finished run: how it ended, its report, the final motion at full
precision, its response spectra, measures and provenance. Arrays are
read-only views (copy them to change them).)doc")
      .def_property_readonly("report", [](const Run& r) { return python_text(r.run.report); },
                             "The report, byte for byte the program's (str; bytes that are not UTF-8 as surrogate escapes).")
      .def_property_readonly("stopped", [](const Run& r) { return r.run.end == kit::RunEnd::stopped; },
                             "True when the run ended on one of the program's checks (a STOP).")
      .def_property_readonly("stop_message", [](const Run& r) { return r.run.stop_message; },
                             "The stop's message, without \"STOP \" ('' unless stopped).")
      .def_property_readonly("exit_status", [](const Run& r) { return r.run.exit_status; },
                             "The program's exit status: 0 for a complete or stopped run.")
      .def_property_readonly("standard_error", [](const Run& r) { return python_text(r.run.standard_error); },
                             "What the program writes on standard error (the floating-point note and stop line).")
      .def_property_readonly("has_motion", [](const Run& r) { return r.run.has_motion; },
                             "True when the run generated a final motion.")
      .def_property_readonly("warnings", [](const Run& r) { return r.run.warnings; },
                             "The run's WARNING lines, as the report words them.")
      .def_property_readonly("title", [](const Run& r) { return python_text(kit::trimmed(r.run.deck.deck.TITLE)); })
      .def_property_readonly("unit", [](const Run& r) { return kit::export_unit(r.run.deck.deck).length; },
                             "The deck's length unit ('' when it gives none).")
      .def_property_readonly("time_step", [](const Run& r) { return r.run.time_step(); },
                             "The deck's exact time step [s] (the report prints it to 4 decimals).")
      .def_property_readonly("gravity", [](const Run& r) { return r.run.gravity(); },
                             "The deck's gravitational acceleration [unit/s2].")
      .def_property_readonly("acceleration", [](py::object self) { return view(self.cast<Run&>().run.acceleration, self); },
                             "Ground acceleration [unit/s2], sample i at i * time_step.")
      .def_property_readonly("velocity", [](py::object self) { return view(self.cast<Run&>().run.velocity, self); },
                             "Ground velocity [unit/s].")
      .def_property_readonly("displacement", [](py::object self) { return view(self.cast<Run&>().run.displacement, self); },
                             "Ground displacement [unit].")
      .def_property_readonly("husid", [](py::object self) { return view(self.cast<Run&>().run.husid, self); },
                             "Normalised Arias intensity at every sample (empty when the motion carries no energy).")
      .def_property_readonly("periods", [](py::object self) { return view(self.cast<Run&>().run.periods(), self); },
                             "The periods [s] at which the run computed its spectra.")
      .def_property_readonly("damping", [](py::object self) { return view(self.cast<Run&>().damping, self); },
                             "The damping ratios of the spectra, primary first.")
      .def_property_readonly("sv",
                             [](py::object self) {
                               const Run& r = self.cast<Run&>();
                               // The number of rows comes from the spectra and not from damping,
                               // because a run without spectra still lists its deck's ratios. With
                               // 2 ratios, 11 periods and no motion, the shape is (0, 11), which
                               // fits the empty vector; (2, 11) would not.
                               return view(r.sv, self, {static_cast<py::ssize_t>(r.run.spectra.size()),
                                                        static_cast<py::ssize_t>(r.run.periods().size())});
                             },
                             "Pseudo-velocity [unit/s], damping x period (no rows without a motion).")
      .def_property_readonly("psa",
                             [](py::object self) {
                               const Run& r = self.cast<Run&>();
                               return view(r.psa, self, {static_cast<py::ssize_t>(r.run.spectra.size()),
                                                         static_cast<py::ssize_t>(r.run.periods().size())});
                             },
                             "Pseudo-acceleration [unit/s2], damping x period (no rows without a motion).")
      .def_property_readonly("target",
                             [](py::object self) {
                               Run& r = self.cast<Run&>();
                               // Both views share the run as their owner. The second can be
                               // shorter than the first, since make_run ends at the shorter of the
                               // periods and the target's values.
                               return py::make_tuple(view(r.run.periods(), self), view(r.target_psa, self));
                             },
                             "(periods, pseudo-acceleration): the working target at the run's periods.")
      .def_property_readonly("target_sv", [](py::object self) { return view(self.cast<Run&>().run.target_sv(), self); },
                             "The working target's pseudo-velocity at the run's periods [unit/s].")
      .def_property_readonly("measures",
                             [](const Run& r) { return r.run.has_motion ? measure_dict(r.run.measures, true) : py::dict(); },
                             measures_doc.c_str())
      .def_property_readonly("record", [](const Run& r) { return record_dict(r.run); },
                             "For a recorded motion (synthoseis.match): where it came from, how it became the deck's "
                             "unit, the seed's scale factor, T_RMS and measures, and what matching changed, as "
                             "(measure, seed, matched, percent) in `changes` (percent None for the end velocity and "
                             "displacement); None for a run of a deck.")
      .def_property_readonly("seed_acceleration",
                             [](py::object self) {
                               const Run& r = self.cast<Run&>();
                               // A static vector, because the view needs an object that outlives
                               // this call. It is const so that both branches of the conditional
                               // below are of the same type and yield a reference; with differing
                               // types the expression would be a temporary copy, and the view
                               // would point into freed storage.
                               static const std::vector<double> none;
                               return view(r.run.record ? r.run.record->acceleration : none, self);
                             },
                             "A matched record's seed [unit/s2]: the record baseline-corrected and scaled to the "
                             "target (empty for a run of a deck).")
      .def_property_readonly("deck_name", [](const Run& r) { return r.run.deck_name; })
      .def_property_readonly("deck_text", [](const Run& r) { return python_text(r.run.deck_text); })
      .def_property_readonly("deck_sha256", [](const Run& r) { return r.run.deck_sha256; },
                             "SHA-256 of the deck's bytes.")
      .def_property_readonly("version", [](const Run&) { return std::string(synthoseis::program_version()); },
                             "The version of the program that made the run.")
      .def_property_readonly("made_by", [](const Run& r) { return r.run.made_by; })
      .def_property_readonly("source", [](const Run& r) { return std::string(kit::source_name(r.run.source)); },
                             "'in-process run' (full precision) or 'report' (the report's printed digits).")
      .def("__repr__", [](const Run& r) {
        const kit::FinishedRun& run = r.run;
        std::string text = "<synthoseis.Run '" + kit::trimmed(run.deck.deck.TITLE) + "': " + kit::end_name(run.end);
        if (run.end == kit::RunEnd::stopped) text += " (STOP " + run.stop_message + ")";
        // A run with a motion adds its size to the text: 101 samples at a step of 0.01 s give ",
        // 101 samples at 0.01 s". Without a motion this part is left out.
        if (run.has_motion) {
          text += ", " + std::to_string(run.samples()) + " samples at " + kit::exact_number_text(run.time_step()) + " s";
        }
        return text + ">";
      });

  py::class_<Spectrum, std::shared_ptr<Spectrum>>(m, "Spectrum", "Response spectra of a record, damping x period.")
      .def_property_readonly("periods", [](py::object self) { return view(self.cast<Spectrum&>().periods, self); })
      .def_property_readonly("damping", [](py::object self) { return view(self.cast<Spectrum&>().damping, self); })
      .def_property_readonly("sv",
                             [](py::object self) {
                               const Spectrum& s = self.cast<Spectrum&>();
                               // Here the ratios asked for give the number of rows, so the shape
                               // relies on kit::response_spectrum returning one row for each. A
                               // Spectrum reaches Python only from a computation that did not
                               // stop.
                               return view(s.sv, self, {static_cast<py::ssize_t>(s.damping.size()),
                                                        static_cast<py::ssize_t>(s.periods.size())});
                             },
                             "Pseudo-velocity (omega times the peak relative displacement) [unit/s].")
      .def_property_readonly("psa",
                             [](py::object self) {
                               const Spectrum& s = self.cast<Spectrum&>();
                               return view(s.psa, self, {static_cast<py::ssize_t>(s.damping.size()),
                                                         static_cast<py::ssize_t>(s.periods.size())});
                             },
                             "Pseudo-acceleration (omega times the pseudo-velocity) [unit/s2].")
      .def_property_readonly("time_max",
                             [](py::object self) {
                               const Spectrum& s = self.cast<Spectrum&>();
                               return view(s.time_max, self, {static_cast<py::ssize_t>(s.damping.size()),
                                                              static_cast<py::ssize_t>(s.periods.size())});
                             },
                             "Time of the peak relative displacement [s].")
      .def_property_readonly("pfa", [](const Spectrum& s) { return s.pfa; },
                             "Peak absolute acceleration of the oscillators of the first damping ratio.")
      .def_property_readonly("pfa_period", [](const Spectrum& s) { return s.pfa_period; })
      .def("__repr__", [](const Spectrum& s) {
        return "<synthoseis.Spectrum: " + std::to_string(s.damping.size()) + " damping x " +
               std::to_string(s.periods.size()) + " periods>";
      });

  m.def("run", &run_deck, py::arg("deck"), py::arg("name") = py::none(),
        R"doc(Runs a deck through the program's run sequence in this process.

deck: the deck's text (str or bytes) or a path to its file. name: the
deck's file name as the exported files record it (default: the file's
name, or "deck"). Returns a Run: a run that stops on one of the program's
checks is a result (run.stopped, run.stop_message); each of the run's
warnings is raised as a UserWarning of its own; a deck that cannot be
read raises DeckReadError (a ValueError) with the program's diagnostic,
which names the deck line. The interpreter is free while the run
computes: runs on several threads go on at once.)doc");
  m.def("read_report", &read_report, py::arg("deck"), py::arg("report"), py::arg("deck_name") = py::none(),
        py::arg("report_name") = py::none(),
        R"doc(The Run of a report made elsewhere by the program, with the deck it was
made from (each as text, bytes or a path). The motion carries the
report's printed digits; its spectra are computed from it. A report that
is incomplete, stopped, damaged or of another deck raises ValueError
with the reason.)doc");
  // The C++ function has a different name because export is a reserved word in C++.
  m.def("export", &export_run, py::arg("run"), py::arg("folder"), py::arg("formats") = py::none(),
        py::arg("name") = py::none(),
        R"doc(Writes the final motion as `synthoseis-kit export` does, into folder
(created when missing): formats from EXPORT_FORMATS (default all), file
names from name (default the deck's file name without its suffix). The
files appear all or none. Returns their paths. A run without a motion
raises ValueError; a failed write, OSError; what the companion warns
about, a UserWarning.)doc");
  m.def("match", &match, py::arg("record"), py::arg("target"), py::arg("component") = py::none(),
        py::arg("name") = py::none(),
        R"doc(Matches a recorded motion to a deck's target, as `synthoseis-kit match`
does: the record (a Record, or a path read with read_record's defaults;
`component` keeps one of a file of several), in the deck's unit, is
baseline-corrected and scaled to the target in the least-squares sense,
brought to the deck's PGA_TARGET by ADJUST_PGA and improved by the
program's corrective wavelets (Phase 2). target: a deck (text, bytes, a
path or a Target). Returns a Run like synthoseis.run's, with run.record
and run.seed_acceleration; a record the deck cannot take (too long, too
coarse a step for the target's shortest period, a unit that cannot
become the deck's) raises ValueError with the reason. Ctrl-C stops it.)doc");
  // The default damping is a single number, which doubles makes into a list of one. The arrays
  // keep two dimensions all the same: with 3 periods, sv has the shape (1, 3).
  m.def("response_spectrum", &response_spectrum, py::arg("acc"), py::arg("dt"), py::arg("periods"),
        py::arg("damping") = 0.05,
        R"doc(Response spectra of any acceleration record by the program's SPECT
(oscillators integrated exactly for piecewise-linear ground motion, each
followed by about two periods of free vibration). acc: samples at dt
seconds; periods [s]: any number, each positive (one below 0.001 s is
integrated as 0.001 s, whose oscillator follows the ground as any shorter
one does: its pseudo-acceleration is given, and the pseudo-velocity at
the period asked for); damping: one ratio or several, each between 0 and
1. Returns a Spectrum whose arrays are damping x period. Ctrl-C stops a
long computation.)doc");
  py::class_<Record, std::shared_ptr<Record>>(m, "Record", R"doc(A recorded ground motion as read from its file: the samples exactly as
the file's decimal values give them, in the record's own unit.)doc")
      .def_property_readonly("acceleration",
                             [](py::object self) {
                               const Record& r = self.cast<Record&>();
                               const auto n = static_cast<py::ssize_t>(r.record.samples_per_component());
                               const auto c = static_cast<py::ssize_t>(r.record.components.size());
                               // One component gives a plain array of n samples, so that it can be
                               // passed straight to response_spectrum, which refuses two
                               // dimensions. With several, the caller picks a row first, as in
                               // acceleration[0].
                               if (c == 1) return view(r.samples, self);
                               return view(r.samples, self, {c, n});
                             },
                             "The accelerations [unit], sample i at start_time + i * time_step; components x samples "
                             "for a file of several.")
      .def_property_readonly("components",
                             [](const Record& r) {
                               std::vector<py::str> names;
                               // Names go through python_text, since a name in the file need not
                               // be UTF-8.
                               for (const auto& one : r.record.components) names.push_back(python_text(one.name));
                               return py::tuple(py::cast(names));
                             },
                             "The components' names, in the file's order.")
      .def_property_readonly("time_step", [](const Record& r) { return r.record.time_step; },
                             "The time step [s] as the file states it (or as given).")
      .def_property_readonly("start_time", [](const Record& r) { return r.record.start_time; },
                             "The time of the first sample [s], where the file has a time column.")
      .def_property_readonly("unit", [](const Record& r) { return std::string(kit::records::unit_name(r.record.unit)); },
                             "The unit of acceleration: g, m/s2, cm/s2, mm/s2, ft/s2 or in/s2.")
      .def_property_readonly("samples", [](const Record& r) { return r.record.samples_per_component(); })
      .def_property_readonly("provenance", [](const Record& r) { return provenance_dict(r.record.provenance); },
                             "What the file says of the record: file, format, name, event, date, station, component, "
                             "header (its lines), unit_text, unit_from, time_step_from and notes.")
      .def("__len__", [](const Record& r) { return r.record.samples_per_component(); })
      .def("__repr__", [](const Record& r) {
        // Shows the file's name without its folder; the full path as given stays in the
        // provenance.
        const auto& p = r.record.provenance;
        return "<synthoseis.Record " + fs::path(p.file).filename().string() + ": " + p.format + ", " +
               std::to_string(r.record.components.size()) + " component(s) of " +
               std::to_string(r.record.samples_per_component()) + " samples at " +
               kit::exact_text(r.record.time_step) + " s, " + kit::records::unit_name(r.record.unit) + ">";
      });
  m.def("read_record", &read_record, py::arg("path"), py::arg("dt") = py::none(), py::arg("unit") = py::none(),
        py::arg("component") = py::none(), py::arg("format") = py::none(),
        R"doc(Reads a recorded motion: PEER AT2 (NGA-West2 and the older layout), USGS
SMC, SCEC .bbp, plain one or two columns, CSV with a header row, or the
companion's own AT2, CSV and JSON exports. dt [s] and unit ("g", "cm/s2",
...) for a file that does not state them (what it states must agree);
component (a name or a number from 1) keeps one component of a file of
several; format ("at2", "smc", "bbp", "plain", "csv", "json") when the
name and content cannot tell it. Nothing is guessed: a file that does not
say what is needed, or is malformed, raises ValueError naming the file and
line. Returns a Record.)doc");

  py::class_<PairSpectra, std::shared_ptr<PairSpectra>>(m, "PairSpectra",
                                                        "Spectra of two horizontal components, damping x period.")
      .def_property_readonly("periods", [](py::object self) { return view(self.cast<PairSpectra&>().periods, self); })
      .def_property_readonly("damping", [](py::object self) { return view(self.cast<PairSpectra&>().damping, self); })
#define PAIR_ROW(name, doc)                                                                                  \
  .def_property_readonly(                                                                                    \
      #name,                                                                                                 \
      [](py::object self) {                                                                                  \
        const PairSpectra& s = self.cast<PairSpectra&>();                                                    \
        return view(s.name, self,                                                                            \
                    {static_cast<py::ssize_t>(s.damping.size()), static_cast<py::ssize_t>(s.periods.size())}); \
      },                                                                                                     \
      doc)
      PAIR_ROW(first, "Pseudo-acceleration of acc1 [unit].")
      PAIR_ROW(second, "Pseudo-acceleration of acc2 [unit].")
      PAIR_ROW(geometric_mean, "Geometric mean of the two: sqrt(first * second).")
      PAIR_ROW(srss, "Square root of the sum of their squares.")
      PAIR_ROW(rotd50, "RotD50: the median over the angles 0-179 degrees of the peak rotated response.")
      PAIR_ROW(rotd100, "RotD100: the peak of the response in the direction of greatest response.")
#undef PAIR_ROW
      .def("__repr__", [](const PairSpectra& s) {
        return "<synthoseis.PairSpectra: " + std::to_string(s.damping.size()) + " damping x " +
               std::to_string(s.periods.size()) + " periods>";
      });
  m.def("pair_spectra", &pair_spectra, py::arg("acc1"), py::arg("acc2"), py::arg("dt"), py::arg("periods"),
        py::arg("damping") = 0.05,
        R"doc(The spectra of two horizontal components recorded together, by the
oscillators of response_spectrum: each one's, their geometric mean and
SRSS, RotD50 and RotD100 (pseudo-accelerations in the records' unit).
acc1, acc2: samples at dt seconds (a shorter one is taken as the ground
at rest after its end, with a UserWarning); periods [s]; damping: one
ratio or several. Returns a PairSpectra whose arrays are damping x period.)doc");
  // Unlike in response_spectrum, damping is bound as a C++ double, so pybind11 itself refuses a
  // list with a TypeError before the function is entered.
  m.def("intensity_measures", &intensity_measures, py::arg("acc"), py::arg("dt"), py::arg("gravity"),
        py::arg("periods") = py::none(), py::arg("damping") = 0.05,
        R"doc(The program's measures of any acceleration record (2 to 100001
samples), as a dict with the keys of Run.measures but those of a run
alone (PGA before scaling and its time): integration from
rest, Arias intensity and CAV, significant durations, and the Housner
intensity from the spectrum at `periods` (default 0.01-10 s, 100 per
decade) for `damping`. gravity is in the record's acceleration unit
(9.81 for m/s2). With a run's motion, periods and primary damping, the
values are the run's own.)doc");
  py::class_<Target, std::shared_ptr<Target>>(m, "Target", "A deck written from a design code; synthoseis.run takes it as a deck.")
      .def_property_readonly("deck", [](const Target& t) { return python_text(t.deck); }, "The deck's text.")
      .def_property_readonly("summary", [](const Target& t) { return t.summary; },
                             "One line: the basis, the points, the PGA.")
      .def_property_readonly("warnings", [](const Target& t) { return t.warnings; })
      .def_property_readonly("periods", [](py::object self) { return view(self.cast<Target&>().periods, self); },
                             "Periods [s] of the code spectrum as the deck holds it, T = 0 first.")
      .def_property_readonly("values", [](py::object self) { return view(self.cast<Target&>().values, self); },
                             "Pseudo-acceleration at those periods, in acceleration_unit (the PGA at T = 0).")
      .def_property_readonly("acceleration_unit", [](const Target& t) { return t.acceleration_unit; })
      .def("__str__", [](const Target& t) { return python_text(t.deck); })
      .def("__repr__", [](const Target& t) { return "<synthoseis.Target " + t.summary + ">"; });

  m.def("target", &target, py::arg("code"),
        R"doc(A complete deck from a design-code spectrum, as `synthoseis-kit target`
writes it: code "ec8" (EN 1998-1), "asce7-16", "asce7-22", "tbec-2018",
"nz-ts1170.5" (TS 1170.5), "gb50011" or "table", with the command's options
as keywords, underscores for its dashes:

    target("ec8", type=1, ground="C", ag="0.25g", dt=0.005)
    target("asce7-16", sds=1.0, sd1=0.6, tl=8, mce=True)
    target("asce7-22", usgs_json="site.json", mce=True)
    target("tbec-2018", sds=1.2, sd1=0.6)
    target("nz-ts1170.5", site_json="sites.json", site_class="IV")
    target("gb50011", alpha_max=0.16, site="II", group=1)
    target("table", csv="target.csv", unit="g", kind="sa")

Returns a Target (run it with synthoseis.run(target)); what the companion
warns about is a UserWarning; a refused request raises ValueError naming
the option.)doc");
  m.def("_time_companion_runs", &time_companion_runs, py::arg("deck"), py::arg("repeats"),
        "Seconds of each of `repeats` in-process runs of the deck in C++ alone (the benchmark's baseline).");
}
