// The table reader, a sample source.
#include "recordings/table_recording.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/conversion.h"
#include "recordings/input_file.h"
#include "recordings/number_fields.h"
#include "recordings/table_layout.h"
#include "recordings/table_rows.h"

double TimedRowRate(const ConversionOptions& o) {
  // The rate the filters see, in the form of the feature set in force.
  double filters = 50.0;
  if (o.featureSet == 2) {
    if (IsRealRate(o.samplingFrequencyReal)) filters = o.samplingFrequencyReal;
  } else if (o.samplingFrequency > 0) {
    filters = static_cast<double>(o.samplingFrequency);
  }
  return o.resampleCount > 1 ? filters * static_cast<double>(o.resampleCount) : filters;
}

namespace {

// A time in seconds for a message: "12.345 s".
std::string Seconds(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g s", seconds);
  return text;
}

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One stream of rows: the rows of one file, or those its tags select.
struct Stream {
  std::unique_ptr<TableRowReader> reader;
  std::string file;   // the file, for messages
  std::string what;   // "", or which rows of the file ("the acceleration rows (ACCROWS 6=0)")
  int offset = 0;     // where its values go among the six
  // Timed streams: the row before the time being made and the one at or
  // after it, their times in seconds from the origin.  The two take turns
  // in two slots, so that a row is read in place, never copied.
  TableRow slots[2]{};
  int afterSlot = 0;
  TableRow& after() { return slots[afterSlot]; }
  TableRow& before() { return slots[afterSlot ^ 1]; }
  TableRow& spare() { return slots[afterSlot ^ 1]; }
  double beforeTime = 0, afterTime = 0;
  bool haveAfter = false;
  bool ended = false;
  int64_t rows = 0;  // rows taken
  int64_t extraRows = 0;  // rows beyond the other stream's last (rows without times)
  // Times that are not after the one before: passed over.
  int64_t backwards = 0, firstBackwardsLine = 0;
  // Steps between two times longer than the gap limit.
  int64_t gaps = 0, firstGapLine = 0;
  double firstGapFrom = 0, firstGapTo = 0, longestGap = 0;
  double firstTime = 0, lastTime = 0;

  std::string Name() const { return what.empty() ? file : what + " of " + file; }
};

class TableSource : public SampleSource {
 public:
  TableSource(const ConversionOptions& options, std::vector<Stream> streams)
      : options_(options), streams_(std::move(streams)) {
    timed_ = options.timeColumn != 0;
    research_ = options.featureSet == 2;
    fullRange_ = options.fullRange != 0;
    const bool real = options.fileType == 2;
    accFactor_ = real ? static_cast<double>(options.accScalingFactorReal) : static_cast<double>(options.accScalingFactor);
    gyroFactor_ = real ? static_cast<double>(options.gyroScalingFactorReal) : static_cast<double>(options.gyroScalingFactor);
    rate_ = TimedRowRate(options);
    gapLimit_ = options.gapLimit > 0 ? options.gapLimit : 5.0 / rate_;
    unit_ = options.timeUnit;
  }

  bool wideValues() const override { return fullRange_; }
  bool timedSamples() const override { return timed_; }

  bool Pump(SampleProcessor* processor, std::string* error) override {
    return timed_ ? PumpTimed(processor, error) : PumpRows(processor, error);
  }

  void WarnAboutSkipped(const std::string& inputName) const override;

 private:
  // The count of a value as stored: the value times its factor, rounded to
  // the nearest whole count (halves away from zero) under FEATURESET 2,
  // cut toward zero under 1; held at the 16-bit limits, or the 32-bit ones
  // at full range.
  int32_t Count(double value, int index) {
    const double product = value * (index < 3 ? accFactor_ : gyroFactor_);
    double whole;
    if (research_) {
      whole = product < 0 ? -static_cast<double>(static_cast<int64_t>(-product + 0.5))
                          : static_cast<double>(static_cast<int64_t>(product + 0.5));
      if (!(product > -4e18 && product < 4e18)) whole = product;
    } else {
      whole = product > -4e18 && product < 4e18 ? static_cast<double>(static_cast<int64_t>(product)) : product;
    }
    const double most = fullRange_ ? 2147483647.0 : 32767.0;
    const double least = fullRange_ ? -2147483648.0 : -32768.0;
    if (whole > most) {
      ++heldValues_;
      return static_cast<int32_t>(most);
    }
    if (whole < least) {
      ++heldValues_;
      return static_cast<int32_t>(least);
    }
    return static_cast<int32_t>(whole);
  }

  void Emit(SampleProcessor* processor, const double values[6], int64_t seqno, double time) {
    SensorSample sample;
    sample.seqno = research_ ? seqno : numbers::Low16(static_cast<uint32_t>(static_cast<uint64_t>(seqno)));
    sample.accX = Count(values[0], 0);
    sample.accY = Count(values[1], 1);
    sample.accZ = Count(values[2], 2);
    sample.gyroX = Count(values[3], 3);
    sample.gyroY = Count(values[4], 4);
    sample.gyroZ = Count(values[5], 5);
    sample.time = time;
    ProcessSample(processor, &sample);
    ++samples_;
  }

  // Reads the stream's next row; false at its end.
  bool Read(Stream* s, TableRow* row, std::string* error) {
    const TableRowReader::Result result = s->reader->Next(row, error);
    if (result == TableRowReader::kError) {
      *error = "read error in " + s->file + ": " + *error;
      failed_ = true;
      return false;
    }
    return result == TableRowReader::kRow;
  }

  bool PumpRows(SampleProcessor* processor, std::string* error);
  bool PumpTimed(SampleProcessor* processor, std::string* error);
  bool Advance(Stream* s, std::string* error);
  std::string NoRows(const Stream& s) const;

  ConversionOptions options_;
  std::vector<Stream> streams_;
  bool timed_, research_, fullRange_;
  bool failed_ = false;
  double accFactor_, gyroFactor_;
  double rate_, gapLimit_, unit_;
  double origin_ = 0;  // the first time read, in the time column's unit
  int64_t samples_ = 0;
  int64_t heldValues_ = 0;
};

// Why a stream gave no row at all.
std::string TableSource::NoRows(const Stream& s) const {
  const RowDefects& d = s.reader->defects();
  const std::string name = s.Name();
  if (d.dataLines == 0 && d.tooLong == 0) {
    return "no sample: " + name + " has no data lines (a data line begins with a digit, a sign or a point)";
  }
  if (d.skipped() == 0) {
    std::string tags;
    for (const RowTag& tag : s.reader->columns().tags) {
      if (!tags.empty()) tags += ",";
      tags += std::to_string(tag.column) + "=" + tag.value;
    }
    return "no sample: none of the " + Plural(d.dataLines, "data line", "data lines") + " of " + name +
           " is a row the tags " + tags + " select";
  }
  std::string kinds;
  auto add = [&kinds](int64_t count, const std::string& what) {
    if (count == 0) return;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::to_string(count) + " " + what;
  };
  add(d.shortLines, "too short (the first, line " + std::to_string(d.firstShort) + ", holds " +
                        std::to_string(d.fieldsOfFirstShort) + " field(s))");
  add(d.emptyFields, "with an empty field (the first: line " + std::to_string(d.firstEmpty) + ")");
  add(d.notNumbers, "with a field that is no number (the first: line " + std::to_string(d.firstNotNumber) + ")");
  add(d.tooLong, "longer than a line may be (the first: line " + std::to_string(d.firstTooLong) + ")");
  return "no sample: every data line of " + name + " was passed over: " + kinds +
         "; the keys SEPARATOR, ACCCOLUMNS, GYROCOLUMNS and TIMECOLUMN set the layout that is read";
}

bool TableSource::PumpRows(SampleProcessor* processor, std::string* error) {
  double values[6];
  TableRow rows[2];
  for (;;) {
    bool all = true;
    for (size_t i = 0; i < streams_.size(); ++i) {
      if (!Read(&streams_[i], &rows[i], error)) {
        if (failed_) return false;
        all = false;
        streams_[i].ended = true;
        // The rows already read for this sample have no partner.
        for (size_t j = 0; j < i; ++j) {
          --streams_[j].rows;
          ++streams_[j].extraRows;
        }
        break;
      }
      ++streams_[i].rows;
    }
    if (!all) break;
    if (streams_.size() == 1) {
      for (int v = 0; v < 6; ++v) values[v] = rows[0].values[v];
    } else {
      for (int v = 0; v < 3; ++v) {
        values[v] = rows[0].values[v];
        values[3 + v] = rows[1].values[v];
      }
    }
    const int64_t seqno = options_.timeColumn == 0 && streams_.size() == 1 && streams_[0].reader->columns().seqno != 0
                              ? rows[0].seqno
                              : samples_;
    Emit(processor, values, seqno, 0.0);
  }
  for (Stream& s : streams_) {
    if (s.rows == 0 && !s.ended) continue;
    if (s.rows == 0) {
      *error = NoRows(s);
      return false;
    }
  }
  // Rows of one stream beyond the other's last: counted, for the warning.
  if (streams_.size() == 2) {
    for (Stream& s : streams_) {
      if (s.ended) continue;
      TableRow row;
      while (Read(&s, &row, error)) ++s.extraRows;
      if (failed_) return false;
      if (s.rows == 0 && s.extraRows == 0) {
        *error = NoRows(s);
        return false;
      }
    }
    for (Stream& s : streams_) {
      if (s.rows == 0 && s.extraRows == 0) {
        *error = NoRows(s);
        return false;
      }
    }
  }
  return true;
}

// Moves the stream on by one row, passing over rows whose time is not after
// the one before and noting gaps.  False at its end (or on a read error,
// with failed_ set).
bool TableSource::Advance(Stream* s, std::string* error) {
  // The new row is read over the row before, which the next time made no
  // longer needs (and at the stream's end, no time is made).
  TableRow& row = s->spare();
  for (;;) {
    if (!Read(s, &row, error)) {
      s->ended = true;
      return false;
    }
    if (samples_ == 0 && s->rows == 0 && s == &streams_[0] && origin_ == 0) origin_ = row.time;
    const double time = (row.time - origin_) * unit_;
    if (s->haveAfter || s->rows > 0) {
      const double previous = s->afterTime;
      if (!(time > previous)) {
        if (s->backwards++ == 0) s->firstBackwardsLine = row.line;
        continue;
      }
      const double step = time - previous;
      if (step > gapLimit_) {
        if (s->gaps++ == 0) {
          s->firstGapLine = s->after().line;
          s->firstGapFrom = previous;
          s->firstGapTo = time;
        }
        if (step > s->longestGap) s->longestGap = step;
      }
      s->beforeTime = s->afterTime;
    } else {
      s->firstTime = time;
    }
    s->afterSlot ^= 1;  // the row read is the one after; the one after, the one before
    s->afterTime = time;
    s->lastTime = time;
    s->haveAfter = true;
    ++s->rows;
    return true;
  }
}

bool TableSource::PumpTimed(SampleProcessor* processor, std::string* error) {
  // The origin of the times is the first time of the first stream, so
  // that differences stay exact however large the times are.
  for (Stream& s : streams_) {
    if (!Advance(&s, error)) {
      if (failed_) return false;
      *error = NoRows(s);
      return false;
    }
  }
  double start = streams_[0].firstTime;
  for (const Stream& s : streams_) start = s.firstTime > start ? s.firstTime : start;
  double values[6];
  for (int64_t k = 0;; ++k) {
    const double t = start + static_cast<double>(k) / rate_;
    for (Stream& s : streams_) {
      while (s.afterTime < t) {
        if (!Advance(&s, error)) {
          if (failed_) return false;
          break;
        }
      }
      if (s.afterTime < t) {
        // The stream ended before this time: so does the recording.
        if (samples_ == 0) {
          *error = "no sample: the times of " + streams_[0].Name() + " (" + Seconds(streams_[0].firstTime) + " to " +
                   Seconds(streams_[0].lastTime) + " after the first) and of " + streams_[1].Name() + " (" +
                   Seconds(streams_[1].firstTime) + " to " + Seconds(streams_[1].lastTime) + ") do not overlap";
          return false;
        }
        return true;
      }
    }
    for (Stream& s : streams_) {
      const int count = streams_.size() == 1 ? 6 : 3;
      if (s.afterTime == t || s.rows < 2) {
        for (int v = 0; v < count; ++v) values[s.offset + v] = s.after().values[v];
      } else {
        const double w = (t - s.beforeTime) / (s.afterTime - s.beforeTime);
        for (int v = 0; v < count; ++v) {
          const double a = s.before().values[v];
          values[s.offset + v] = a + (s.after().values[v] - a) * w;
        }
      }
    }
    Emit(processor, values, k, origin_ * unit_ + t);
  }
}

void TableSource::WarnAboutSkipped(const std::string& inputName) const {
  for (const Stream& s : streams_) {
    const RowDefects& d = s.reader->defects();
    const std::string& file = s.file;
    const std::string of = s.what.empty() ? "" : " of " + s.what;
    if (d.shortLines > 0) {
      ReportWarning(file, Plural(d.shortLines, "data line", "data lines") + of + " with too few fields passed over (the first: line " +
                              std::to_string(d.firstShort) + ", " + std::to_string(d.fieldsOfFirstShort) + " field(s))");
    }
    if (d.emptyFields > 0) {
      ReportWarning(file, Plural(d.emptyFields, "data line", "data lines") + of +
                              " with an empty field passed over (the first: line " + std::to_string(d.firstEmpty) + ")");
    }
    if (d.notNumbers > 0) {
      ReportWarning(file, Plural(d.notNumbers, "data line", "data lines") + of +
                              " with a field that is no number passed over (the first: line " +
                              std::to_string(d.firstNotNumber) + ")");
    }
    if (d.tooLong > 0) {
      ReportWarning(file, Plural(d.tooLong, "line", "lines") + of + " longer than 1 MiB passed over (the first: line " +
                              std::to_string(d.firstTooLong) + ")");
    }
    if (s.backwards > 0) {
      ReportWarning(file, Plural(s.backwards, "row", "rows") + of +
                              " whose time is not after the one before passed over (the first: line " +
                              std::to_string(s.firstBackwardsLine) + ")");
    }
    if (s.gaps > 0) {
      ReportWarning(file, Plural(s.gaps, "gap", "gaps") + of + " longer than " + Seconds(gapLimit_) +
                              " between two times (the first after line " + std::to_string(s.firstGapLine) + ", from " +
                              Seconds(s.firstGapFrom) + " to " + Seconds(s.firstGapTo) + " after the first time; the longest " +
                              Seconds(s.longestGap) + "): the values across them are interpolated");
    }
    if (s.extraRows > 0) {
      ReportWarning(file, Plural(s.extraRows, "row", "rows") + of + " beyond the last of " +
                              streams_[&s == &streams_[0] ? 1 : 0].Name() +
                              " passed over: rows without times are paired row by row, and the two differ in length");
    }
  }
  if (heldValues_ > 0) {
    ReportWarning(inputName, Plural(heldValues_, "value", "values") + " beyond the range of " +
                                 (fullRange_ ? "32" : "16") + " bits held at its limits" +
                                 (fullRange_ ? "" : " (FULLRANGE 1 keeps values up to 32 bits)"));
  }
  if (samples_ == 0) {
    ReportWarning(inputName, "no sample made; the feature file holds the header only");
  }
}

// The columns of a layout whose six values lie in one stream of rows.
RowColumns SingleStreamColumns(const TableLayout& layout) {
  RowColumns both;
  both.separator = layout.separator;
  both.time = layout.timeColumn;
  both.seqno = layout.timeColumn == 0 ? layout.seqnoColumn : 0;
  both.valueCount = 6;
  for (int i = 0; i < 3; ++i) {
    both.values[i] = layout.accColumns[i];
    both.values[3 + i] = layout.gyroColumns[i];
  }
  return both;
}

}  // namespace

std::unique_ptr<SampleSource> OpenTableRecordingFrom(std::unique_ptr<platform::InputFile> in,
                                                     const std::string& inputName, const ConversionOptions& options,
                                                     std::string* error) {
  const TableLayout layout = LayoutOf(options);
  if (layout.twoStreams()) {
    *error = "the layout reads the angular rate from rows or a file of its own, and only one table is given";
    return nullptr;
  }
  std::vector<Stream> streams(1);
  streams[0].reader = std::make_unique<TableRowReader>(std::move(in), SingleStreamColumns(layout));
  streams[0].file = inputName;
  return std::make_unique<TableSource>(options, std::move(streams));
}

std::unique_ptr<SampleSource> OpenTableRecording(const std::string& inputName, const ConversionOptions& options,
                                                 std::string* error, platform::OpenMode mode) {
  const TableLayout layout = LayoutOf(options);
  RowColumns common;
  common.separator = layout.separator;
  common.time = layout.timeColumn;
  std::vector<Stream> streams;
  auto open = [&](const std::string& path, RowColumns columns, std::string what, int offset) -> bool {
    std::unique_ptr<platform::InputFile> in = OpenInput(path, error, mode);
    if (!in) return false;
    Stream s;
    s.reader = std::make_unique<TableRowReader>(std::move(in), std::move(columns));
    s.file = path;
    s.what = std::move(what);
    s.offset = offset;
    streams.push_back(std::move(s));
    return true;
  };
  RowColumns acc = common;
  RowColumns gyro = common;
  acc.valueCount = 3;
  gyro.valueCount = 3;
  for (int i = 0; i < 3; ++i) {
    acc.values[i] = layout.accColumns[i];
    gyro.values[i] = layout.gyroColumns[i];
  }
  if (!layout.twoStreams()) {
    if (!open(inputName, SingleStreamColumns(layout), "", 0)) return nullptr;
  } else if (layout.partnerFile) {
    std::string partner;
    if (!PartnerPath(inputName, options, &partner)) {
      *error = "not an acceleration file: its path holds no \"" + options.gyroFileFrom +
               "\" to make the name of its angular rate's file from (GYROFILE)";
      return nullptr;
    }
    if (!open(inputName, acc, "", 0)) return nullptr;
    std::string reason;
    if (!open(partner, gyro, "", 3)) {
      *error = "its angular rate's file " + partner + " (GYROFILE): " + *error;
      return nullptr;
    }
  } else {
    // The two kinds of rows are read in two passes over the same file.
    acc.tags = layout.accRows;
    gyro.tags = layout.gyroRows;
    if (!open(inputName, acc, "the acceleration rows", 0)) return nullptr;
    platform::FileInfo first;
    std::string reason;
    if (!streams[0].reader->input()->Examine(&first, &reason) || !first.regular) {
      *error = "rows of acceleration and angular rate told apart by tags (ACCROWS, GYROROWS) are read in two passes, "
               "and this is not a regular file that can be read twice";
      return nullptr;
    }
    if (!open(inputName, gyro, "the angular-rate rows", 3)) return nullptr;
    platform::FileInfo second;
    if (!streams[1].reader->input()->Examine(&second, &reason) || second.device != first.device ||
        second.inode != first.inode) {
      *error = "the file was replaced while it was opened; nothing read";
      return nullptr;
    }
  }
  return std::make_unique<TableSource>(options, std::move(streams));
}
