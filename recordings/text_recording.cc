// The text-recording reader, a sample source: reads the input in large
// blocks, finds the data lines (first character a digit or "-"), feeds them
// to the line parser piece by piece and the samples to the processor.  A
// line that ends in CR LF is read as if it ended in LF.  It counts the data
// lines that gave no sample, or gave one from fields that were not plain
// numbers, for the warnings; a recording whose data lines gave no sample at
// all is refused, with the likeliest reason.
#include "recordings/text_recording.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/conversion.h"
#include "recordings/input_file.h"
#include "recordings/line_parser.h"

namespace {

constexpr size_t kBlockSize = 1 << 18;
// The part of a line kept to tell why no sample could be read.
constexpr size_t kKeptText = 4096;

// Counts of what the conversion passed over, for the warnings.  The
// parser counts the lines it read or skipped for what they held; these
// are the reader's.
struct LineCounts {
  int64_t dataLines = 0;
  int64_t shortLines = 0;
  int64_t lines = 0;  // line feeds read so far: the current line is lines + 1
  uint32_t seen = 0;  // the parser's seen() when last looked at
  int64_t firstCutLine = 0;    // the line of the first value cut to 16 bits, 0 while none
  int64_t firstEmptyLine = 0;  // of the first line with an empty field (moved fields under FEATURESET 1)
  int64_t firstNumberLine = 0;  // of the first line with a field that is no number
  bool byteOrderMark = false;  // FEATURESET 1: a byte-order mark kept line 1 from being a data line
  // The first data line that gave no sample: its line, the fields it
  // held, why, and its beginning.
  bool haveSkipped = false;
  int64_t skippedLine = 0;
  int64_t skippedFields = 0;
  LineParser::Fault skippedFault = LineParser::kShort;
  std::string skippedText;
  std::string pendingText;  // the beginning of a line read in pieces
};

// Records the line of the first line of each kind the parser has newly
// counted.
void NoteSeen(LineCounts* counts, uint32_t seen) {
  const uint32_t added = seen & ~counts->seen;
  counts->seen = seen;
  const int64_t line = counts->lines + 1;
  if (added & LineParser::kSeenCut) counts->firstCutLine = line;
  if (added & LineParser::kSeenEmptyField) counts->firstEmptyLine = line;
  if (added & LineParser::kSeenNotANumber) counts->firstNumberLine = line;
}

// A data line that gave no sample; text holds its beginning.
void NoteSkipped(LineCounts* counts, const LineParser& parser, std::string_view text) {
  if (parser.fault() == LineParser::kShort) ++counts->shortLines;
  if (parser.seen() != counts->seen) NoteSeen(counts, parser.seen());
  if (counts->haveSkipped) return;
  counts->haveSkipped = true;
  counts->skippedLine = counts->lines + 1;
  counts->skippedFields = parser.fieldsSeen();
  counts->skippedFault = parser.fault();
  counts->skippedText.assign(text.substr(0, kKeptText));
}

// Whether text, as the reader tests it, begins a data line.
bool BeginsDataLine(const char* p, const char* end, bool skipBlanks) {
  if (skipBlanks) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  }
  return p < end && (numbers::IsDigit(*p) || *p == '-');
}

// Reads the whole input, handing each sample to the sink.  Returns false
// with *error filled on a read error.  The form of the values (real or
// integer), the passing over of leading blanks and the feature set's rules
// are chosen at compile time, out of the per-line loop.
template <bool real, bool skipBlanks, bool strict, typename Sink>
bool ReadLines(platform::InputFile* in, LineParser* parser, Sink* sink, LineCounts* counts, std::string* error) {
  enum State { kLineStart, kData, kDataSkipRest, kSkip };
  State state = kLineStart;
  bool pendingCR = false;  // a data line's piece ended in CR; LF may follow
  bool firstBlock = true;
  SensorSample sample{};
  static const char kCR = '\r';
  static const char kLF = '\n';

  auto endLine = [&]() {
    ++counts->dataLines;
    if (parser->EndLine(&sample)) {
      if (parser->seen() != counts->seen) NoteSeen(counts, parser->seen());
      (*sink)(&sample);
    } else {
      NoteSkipped(counts, *parser, counts->pendingText);
    }
  };
  auto feed = [&](const char* p, const char* end) {
    if (state == kData && parser->Feed(p, end)) state = kDataSkipRest;
  };

  // The bytes after what was read are zeros that the in-memory parse may
  // read past a line's end.
  std::unique_ptr<char[]> block(new char[kBlockSize + LineParser::kInMemoryPadding]);
  for (;;) {
    size_t n = 0;
    if (!in->Read(block.get(), kBlockSize, &n, error)) return false;
    if (n == 0) break;
    std::memset(block.get() + n, 0, LineParser::kInMemoryPadding);
    char* p = block.get();
    char* const end = p + n;
    if (firstBlock) {
      // A UTF-8 byte-order mark (as Notepad writes one) at the start of the
      // recording: passed over under FEATURESET 2; under 1 it keeps the
      // first line from being a data line, as it always did.  The first
      // block holds the whole of it, since reads are short only at the end.
      firstBlock = false;
      if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        if constexpr (strict) {
          p += 3;
        } else {
          counts->byteOrderMark = BeginsDataLine(p + 3, end, skipBlanks);
        }
      }
    }
    while (p < end) {
      char* nl = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (state == kLineStart) {
        if constexpr (skipBlanks) {
          while (p < end && (*p == ' ' || *p == '\t')) ++p;
          if (p == end) break;  // the line goes on in the next block
        }
        const char c = *p;
        if (numbers::IsDigit(c) || c == '-') {
          if (nl) {
            // The whole line is in the block: parse it in one pass, its
            // CR LF turned into LF in place.
            const char* lineEnd = nl + 1;
            if (nl > p && nl[-1] == '\r') {
              nl[-1] = '\n';
              lineEnd = nl;
            }
            ++counts->dataLines;
            bool complete;
            if constexpr (strict) {
              complete = parser->ParseStrictLineInMemory(p, lineEnd, &sample);
            } else if constexpr (real) {
              complete = parser->ParseRealLineInMemory(p, lineEnd, &sample);
            } else {
              complete = parser->ParseIntegerLineInMemory(p, lineEnd, &sample);
            }
            if (complete) {
              if (parser->seen() != counts->seen) NoteSeen(counts, parser->seen());
              (*sink)(&sample);
            } else {
              NoteSkipped(counts, *parser, std::string_view(p, static_cast<size_t>(lineEnd - p)));
            }
            ++counts->lines;
            p = nl + 1;
            continue;
          }
          state = kData;
          parser->BeginLine();
          if (!counts->haveSkipped) {
            counts->pendingText.assign(p, std::min(static_cast<size_t>(end - p), kKeptText));
          }
        } else {
          state = kSkip;
        }
      }
      if (state == kSkip) {
        if (!nl) break;
        ++counts->lines;
        p = nl + 1;
        state = kLineStart;
        continue;
      }
      // A data line.  A CR held back from the previous block is a character
      // of the line unless the LF follows at once.
      if (pendingCR) {
        pendingCR = false;
        if (p != nl) feed(&kCR, &kCR + 1);
      }
      if (nl) {
        if (nl > p && nl[-1] == '\r') {
          feed(p, nl - 1);
          feed(&kLF, &kLF + 1);
        } else {
          feed(p, nl + 1);
        }
        endLine();
        ++counts->lines;
        p = nl + 1;
        state = kLineStart;
      } else {
        const char* body = end[-1] == '\r' ? end - 1 : end;
        pendingCR = body != end;
        feed(p, body);
        break;
      }
    }
  }
  if (state == kData || state == kDataSkipRest) {
    if (pendingCR) feed(&kCR, &kCR + 1);
    endLine();
  }
  return true;
}

// The count of a kind of line with its noun: "3 data line(s)".
std::string DataLines(int64_t count) { return std::to_string(count) + " data line(s)"; }

// The name of the feature set's file type in a message: "FILETYPE 1".
std::string FileTypeKey(const ConversionOptions& options) { return "FILETYPE " + std::to_string(options.fileType); }

// Why a recording with data lines gave no sample: the likeliest cause, from
// its first data line and from what became of all of them, and the key or
// the change that would read it.
std::string NoSampleCause(const LineCounts& counts, const LineParser& parser, const ConversionOptions& options,
                          bool real) {
  const std::string_view text = std::string_view(counts.skippedText).substr(0, counts.skippedText.find('\n'));
  // ';' between the fields (one that ends the line aside), as some
  // spreadsheets write: the whole line is one field.
  size_t semicolons = 0, commas = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') ++commas;
    if (text[i] != ';') continue;
    size_t j = i + 1;
    while (j < text.size() && numbers::IsSpace(text[j])) ++j;
    if (j < text.size()) ++semicolons;
  }
  if (semicolons >= 5 && semicolons > commas) {
    if (commas == 0) {
      return "fields are separated by ';', and brelvik separates fields by commas only (no key changes that): "
             "replace each ';' by ','";
    }
    return "fields are separated by ';' and the numbers have decimal commas, and brelvik separates fields by commas "
           "and reads decimal points only (no key changes that): replace each ',' by '.', then each ';' by ',', "
           "and read the values with FILETYPE 2";
  }
  const int64_t needed = parser.fieldsNeeded();
  const int64_t held = counts.skippedFields;
  const int64_t leading = needed - 6;
  if (counts.shortLines == counts.dataLines && options.noLeadingColumn == 0 && held >= 6 && held < needed) {
    const std::string line = "its data lines are too short: the first, line " + std::to_string(counts.skippedLine) +
                             ", holds " + std::to_string(held) + " fields, ";
    if (held == 6) {
      if (leading == 1) return line + "and the first field is taken as a leading column: NOLEADINGCOLUMN 1 reads six values from field 1";
      return line + "and SKIPDATACOUNT " + std::to_string(leading) + " takes the first " + std::to_string(leading) +
             " as leading columns: NOLEADINGCOLUMN 1 reads six values from field 1";
    }
    return line + "and SKIPDATACOUNT " + std::to_string(leading) + " takes the first " + std::to_string(leading) +
           " as leading columns: SKIPDATACOUNT " + std::to_string(held - 6) + " reads six values from field " +
           std::to_string(held - 5);
  }
  if (!real && counts.skippedFault == LineParser::kNotANumber && text.find('.') != std::string_view::npos) {
    return "the values are real numbers (the first data line, line " + std::to_string(counts.skippedLine) +
           ", holds a decimal point), and " + FileTypeKey(options) + " reads integers: FILETYPE 2 reads real values";
  }
  // Otherwise what became of the lines, kind by kind.
  std::string kinds;
  auto add = [&kinds](int64_t count, const std::string& what) {
    if (count == 0) return;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::to_string(count) + " " + what;
  };
  add(counts.shortLines, "with fewer than " + std::to_string(needed) + " fields");
  if (parser.strict()) {
    add(parser.emptyFieldLines(), "with an empty field");
    add(parser.notANumberLines(), "with a field that is not a number or has characters after its number");
  }
  return kinds + " (the first: line " + std::to_string(counts.skippedLine) +
         "); the keys FILETYPE, SKIPDATACOUNT and NOLEADINGCOLUMN set the layout that is read";
}

// Where a conversion's samples go: the processor.
struct ToProcessor {
  SampleProcessor* processor;
  void operator()(SensorSample* sample) const { ProcessSample(processor, sample); }
};

// Where the samples of ReadTextSamples go.
struct ToFunction {
  const std::function<void(const SensorSample&)>* take;
  void operator()(SensorSample* sample) const { (*take)(*sample); }
};

class TextSource : public SampleSource {
 public:
  TextSource(std::unique_ptr<platform::InputFile> in, const ConversionOptions& options)
      : in_(std::move(in)),
        options_(options),
        parser_(options, options.fileType == 2),
        real_(options.fileType == 2),
        skipBlanks_(options.skipLeadingBlanks != 0),
        strict_(options.featureSet == 2),
        wide_(options.fullRange != 0) {}

  bool wideValues() const override { return wide_; }

  bool Pump(SampleProcessor* processor, std::string* error) override {
    ToProcessor sink{processor};
    return Read(&sink, error);
  }

  // Reads every sample into the sink, then judges the recording: false
  // with *error filled after a read error, or when it has data lines and
  // none of them gave a sample.
  template <typename Sink>
  bool Read(Sink* sink, std::string* error) {
    // The counts live in a local while the lines are read, where the
    // compiler can keep them in registers across the sink's calls.
    std::string reason;
    LineCounts counts;
    static constexpr decltype(&ReadLines<false, false, false, Sink>) kReaders[2][2][2] = {
        {{&ReadLines<false, false, false, Sink>, &ReadLines<false, false, true, Sink>},
         {&ReadLines<false, true, false, Sink>, &ReadLines<false, true, true, Sink>}},
        {{&ReadLines<true, false, false, Sink>, &ReadLines<true, false, true, Sink>},
         {&ReadLines<true, true, false, Sink>, &ReadLines<true, true, true, Sink>}}};
    const bool complete = kReaders[real_][skipBlanks_][strict_](in_.get(), &parser_, sink, &counts, &reason);
    counts_ = std::move(counts);
    if (!complete) {
      *error = "read error: " + reason;
      return false;
    }
    if (counts_.dataLines > 0 && parser_.samples() == 0) {
      // Data lines, none of them read: a layout other than the one
      // configured, never a recording to leave a feature file of.
      *error = "no sample read from its " + DataLines(counts_.dataLines) + ": " +
               NoSampleCause(counts_, parser_, options_, real_);
      return false;
    }
    return true;
  }

  void WarnAboutSkipped(const std::string& inputName) const override {
    if (counts_.byteOrderMark) {
      ReportWarning(inputName,
                    "line 1 was skipped: a UTF-8 byte-order mark before it made it no data line (FEATURESET 2 "
                    "passes over the mark)");
    }
    if (counts_.dataLines == 0) {
      ReportWarning(inputName,
                    "no data lines (a data line begins with a digit or \"-\"); the feature file holds the header only");
    }
    if (counts_.shortLines > 0) {
      ReportWarning(inputName, DataLines(counts_.shortLines) + " with fewer than " +
                                   std::to_string(parser_.fieldsNeeded()) + " fields skipped");
    }
    const std::string first = "(the first: line ";
    if (parser_.emptyFieldLines() > 0) {
      const std::string line = first + std::to_string(counts_.firstEmptyLine) + ")";
      ReportWarning(inputName, DataLines(parser_.emptyFieldLines()) + " with an empty field " +
                                   (strict_ ? "skipped " + line
                                            : "read with the fields after it moved up one place " + line +
                                                  "; FEATURESET 2 skips such lines"));
    }
    if (parser_.notANumberLines() > 0) {
      const std::string line = first + std::to_string(counts_.firstNumberLine) + ")";
      ReportWarning(inputName, DataLines(parser_.notANumberLines()) +
                                   " with a field that is not a number or has characters after its number " +
                                   (strict_ ? "skipped " + line
                                            : "read as 0 or as the number it begins with " + line +
                                                  "; FEATURESET 2 skips such lines"));
    }
    if (parser_.valuesOutOfRange() > 0) {
      ReportWarning(inputName, std::to_string(parser_.valuesOutOfRange()) +
                                   " value(s) outside -32768..32767 were cut to 16 bits (the first on line " +
                                   std::to_string(counts_.firstCutLine) +
                                   "); FULLRANGE 1 keeps them whole");
    }
  }

 private:
  std::unique_ptr<platform::InputFile> in_;
  ConversionOptions options_;
  LineParser parser_;
  bool real_;
  bool skipBlanks_;
  bool strict_;
  bool wide_;
  LineCounts counts_;
};

}  // namespace

std::unique_ptr<SampleSource> OpenTextRecording(const std::string& inputName, const ConversionOptions& options,
                                                std::string* error, platform::OpenMode mode) {
  std::unique_ptr<platform::InputFile> in = OpenInput(inputName, error, mode);
  if (!in) return nullptr;
  return std::make_unique<TextSource>(std::move(in), options);
}

int ReadTextSamples(const std::string& inputName, const ConversionOptions& options,
                    const std::function<void(const SensorSample&)>& take, std::string* error) {
  std::unique_ptr<platform::InputFile> in = OpenInput(inputName, error, platform::OpenMode::kAny);
  if (!in) return -1;
  TextSource source(std::move(in), options);
  ToFunction sink{&take};
  if (!source.Read(&sink, error)) return -1;
  source.WarnAboutSkipped(inputName);
  return 0;
}

int ConvertTextFile(const std::string& inputName, const std::string* outputName,
                    ConversionOptions* options, std::string* error) {
  return ConvertRecording(NameKind::kTextRecording, inputName, outputName, options, error);
}
