// brelvik._core: the Python module's bridge to the program's own routines.
// The pure-Python package (brelvik/) checks and documents the arguments and
// turns what this returns into DataFrames, warnings and exceptions; this
// side only calls the routines the command line calls, with their messages
// caught (catch_output.h), and hands numbers over as numpy arrays that own
// the columns' memory (no copy).
//
// The program keeps run-wide state (the messages caught, the count of
// warnings), so one call at a time goes into it: the calls hold a lock,
// with the interpreter released, so that other Python threads run meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/summary_file.h"
#include "features/processor.h"
#include "python/array_source.h"
#include "python/catch_output.h"
#include "python/column_sink.h"
#include "python/conversions.h"
#include "python/feature_reader.h"
#include "python/settings.h"
#include "python/timed_table.h"
#include "recordings/output_name.h"
#include "recordings/table_recording.h"

namespace py = pybind11;

namespace {

std::mutex& ProgramLock() {
  static std::mutex lock;
  return lock;
}

// Runs work with the interpreter released and the program to itself.
template <typename Work>
void InProgram(Work&& work) {
  py::gil_scoped_release released;
  std::lock_guard<std::mutex> held(ProgramLock());
  work();
}

// A block of columns as a numpy array of shape (columns, rows) that owns
// the values (a column every `capacity` values).
template <typename T>
py::array BlockArray(std::unique_ptr<T[], BlockRelease> block, int columns, int64_t rows, int64_t capacity) {
  T* data = block.get();
  py::capsule release(block.release(), [](void* p) { ReleaseBlock(p); });
  const py::ssize_t size = sizeof(T);
  return py::array_t<T>({static_cast<py::ssize_t>(columns), static_cast<py::ssize_t>(rows)},
                        {static_cast<py::ssize_t>(capacity) * size, size}, data, release);
}

// The columns as (names, which are real, the whole-number block, the real
// block), the blocks of shape (columns, rows), the columns in the order of
// the names, the whole numbers and the reals apart.
py::tuple ToPython(FeatureColumns&& columns) {
  py::list names, real;
  for (size_t c = 0; c < columns.names().size(); ++c) {
    names.append(columns.names()[c]);
    real.append(static_cast<bool>(columns.real()[c]));
  }
  const int64_t rows = columns.rows, capacity = columns.capacity();
  const int ints = columns.integerColumns(), reals = columns.realColumns();
  py::array integers = BlockArray(columns.TakeIntegers(), ints, rows, capacity);
  py::array realValues = BlockArray(columns.TakeReals(), reals, rows, capacity);
  return py::make_tuple(names, real, integers, realValues);
}

// Paths and messages as bytes: a file's name need not be UTF-8, and Python
// decodes them as it decodes file names (os.fsdecode).
py::tuple ToPython(const Outcome& o) {
  return py::make_tuple(py::bytes(o.path), py::bytes(o.output), std::string(1, o.status), py::bytes(o.messages),
                        py::bytes(o.summary));
}

// Three values a row of a float64 array of shape (n, 3).
ValueRows RowsOf(const py::array_t<double>& a) {
  return ValueRows{a.data(), a.strides(0) / static_cast<py::ssize_t>(sizeof(double)),
                   a.strides(1) / static_cast<py::ssize_t>(sizeof(double))};
}

// The settings read, or None, and the messages.
py::tuple ReadSettingsFor(const std::vector<std::tuple<bool, std::string, std::string>>& sources) {
  std::vector<SettingsSource> list;
  for (const auto& [file, name, text] : sources) list.push_back(SettingsSource{file, name, text});
  auto options = std::make_unique<ConversionOptions>();
  bool read = false;
  std::string messages;
  InProgram([&] {
    CatchOutput caught;
    read = ReadSettings(list, options.get());
    messages = std::move(caught.err);
  });
  if (!read) return py::make_tuple(py::none(), py::bytes(messages));
  return py::make_tuple(py::cast(std::move(options)), py::bytes(messages));
}

// The features of arrays: (columns or None, error, messages).
py::tuple FeaturesCall(const ConversionOptions& settings, const py::array_t<double>& acc, const py::array_t<double>& gyro,
                   std::optional<py::array_t<double>> time, const std::string& name) {
  const int64_t samples = acc.shape(0);
  const ValueRows accRows = RowsOf(acc);
  const ValueRows gyroRows = RowsOf(gyro);
  const double* times = time ? time->data() : nullptr;
  const py::ssize_t timeStride = time ? time->strides(0) / static_cast<py::ssize_t>(sizeof(double)) : 0;
  FeatureColumns columns;
  std::string error, messages;
  bool done = false;
  InProgram([&] {
    CatchOutput caught;
    ConversionOptions options = settings;
    if (times) {
      // The table the arrays make: time, then acceleration, then angular
      // rate, in one file of comma-separated rows, the time in seconds.
      options.separator = ',';
      options.timeColumn = 1;
      options.timeUnit = 1.0;
      options.timeUnitName = "s";
      for (int i = 0; i < 3; ++i) {
        options.accColumns[i] = 2 + i;
        options.gyroColumns[i] = 5 + i;
      }
      options.gyroFileFrom.clear();
      options.gyroFileTo.clear();
      options.accRows.clear();
      options.gyroRows.clear();
    }
    try {
      std::unique_ptr<SampleSource> source;
      if (times) {
        source = OpenTableRecordingFrom(
            std::make_unique<TimedTableInput>(times, timeStride, accRows, gyroRows, samples), name, options, &error);
      } else {
        source = std::make_unique<ArraySource>(accRows, gyroRows, samples, options);
      }
      if (source) {
        int64_t expected = !times && options.resampleCount > 1
                               ? (samples + options.resampleCount - 1) / options.resampleCount
                               : samples;
        if (times && samples > 1) {
          // Resampled rows: about the span of the times at the row rate
          // (after any decimation), not a row a sample; the block grows if
          // more come.
          const double span = times[(samples - 1) * timeStride] - times[0];
          const double rate = TimedRowRate(options) / (options.resampleCount > 1 ? options.resampleCount : 1);
          const double rows = span * rate + 2;
          if (rows > 0 && rows < static_cast<double>(samples)) expected = static_cast<int64_t>(rows);
        }
        ColumnSink sink(options, expected > 0 ? expected : 1);
        SampleProcessor processor;
        if (OpenProcessorToSink(&processor, &options, &sink, &error) == 0) {
          processor.wideValues = source->wideValues();
          processor.timedRows = source->timedSamples();
          if (source->Pump(&processor, &error)) {
            CloseProcessor(&processor, &error);
            source->WarnAboutSkipped(name);
            columns = sink.Finish();
            done = true;
          } else {
            AbandonProcessor(&processor);
          }
        }
      }
    } catch (const std::bad_alloc&) {
      error = "out of memory: the system would not give the conversion the memory it needs";
    }
    messages = std::move(caught.err);
  });
  if (!done) return py::make_tuple(py::none(), py::bytes(error), py::bytes(messages));
  return py::make_tuple(ToPython(std::move(columns)), py::bytes(error), py::bytes(messages));
}

// The header's names for the settings, without rows.
std::vector<std::string> ColumnNames(const ConversionOptions& settings) {
  return HeaderNames(FeatureHeader(settings));
}

py::tuple ConvertCall(const ConversionOptions& settings, const std::string& input, std::optional<std::string> output,
                  bool summarize) {
  Outcome outcome;
  InProgram([&] {
    CatchOutput caught;
    ConversionOptions options = settings;
    outcome = ConvertNamed(input, output ? &*output : nullptr, summarize, &options);
  });
  return ToPython(outcome);
}

// (outcomes, the walk's own warnings, its line of counts).
py::tuple WalkCall(const ConversionOptions& settings, const std::string& directory, std::optional<std::string> pattern,
               bool recursive, int jobs, bool summarize, bool listOnly) {
  WalkResult result;
  std::string counts;
  // An interrupt (Ctrl-C, a notebook's stop) is looked for before each
  // conversion: the walk then ends after those under way, and it is raised.
  bool interrupted = false;
  const std::function<bool()> stop = [&interrupted] {
    py::gil_scoped_acquire held;
    interrupted = interrupted || PyErr_CheckSignals() != 0;
    return interrupted;
  };
  InProgram([&] {
    CatchOutput caught;
    ConversionOptions options = settings;
    RunWalk(directory, pattern ? &*pattern : nullptr, recursive, jobs, summarize, listOnly, &options, &result, stop);
    counts = CountsText(result.counts);
  });
  if (interrupted) throw py::error_already_set();
  py::list outcomes;
  for (const Outcome& o : result.outcomes) outcomes.append(ToPython(o));
  return py::make_tuple(outcomes, py::bytes(result.warnings), counts);
}

// (columns or None, feature set, error).
py::tuple ReadCall(const std::string& path) {
  FeatureColumns columns;
  int32_t featureSet = 0;
  std::string error;
  bool read = false;
  InProgram([&] {
    CatchOutput caught;
    try {
      read = ReadFeatureFile(path, &columns, &featureSet, &error);
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
  });
  if (!read) return py::make_tuple(py::none(), 0, py::bytes(error));
  return py::make_tuple(ToPython(std::move(columns)), featureSet, py::bytes(error));
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "brelvik's conversions, from the program's own routines (use the brelvik package).";
  py::class_<ConversionOptions>(m, "Settings", "Settings read from configuration lines (brelvik.settings).")
      .def_property_readonly("feature_set", [](const ConversionOptions& o) { return o.featureSet; })
      .def_property_readonly("sampling_frequency",
                             [](const ConversionOptions& o) {
                               // The rate in force, as the log shows it.
                               return o.featureSet == 2 ? RateText(o.samplingFrequencyReal)
                                                        : std::to_string(o.samplingFrequency);
                             })
      .def_property_readonly("attitude_frequency_set",
                             [](const ConversionOptions& o) { return o.attitudeFrequencySet; })
      .def_property_readonly("resample_count", [](const ConversionOptions& o) { return o.resampleCount; })
      .def_property_readonly("txt_recordings", [](const ConversionOptions& o) { return o.txtRecordings != 0; })
      .def_property_readonly("dat_recordings", [](const ConversionOptions& o) { return o.datRecordings != 0; });
  m.def("read_settings", &ReadSettingsFor, py::arg("sources"));
  m.def("features", &FeaturesCall, py::arg("settings"), py::arg("acc"), py::arg("gyro"), py::arg("time"),
        py::arg("name"));
  m.def("column_names", &ColumnNames, py::arg("settings"));
  m.def("convert", &ConvertCall, py::arg("settings"), py::arg("input"), py::arg("output"), py::arg("summarize"));
  m.def("walk", &WalkCall, py::arg("settings"), py::arg("directory"), py::arg("pattern"), py::arg("recursive"),
        py::arg("jobs"), py::arg("summarize"), py::arg("list_only"));
  m.def("read", &ReadCall, py::arg("path"));
  m.def("output_name", [](const std::string& path) { return py::bytes(DefaultOutputName(path)); }, py::arg("path"));
  m.attr("summary_header") = std::string(kSummaryHeader);
  m.attr("version") = BRELVIK_VERSION;
  m.attr("source_profiles") = BRELVIK_SOURCE_PROFILES;
}
