// The text-recording reader, a sample source: reads the input in large
// blocks, finds the data lines (first character a digit or "-"), feeds them
// to the line parser piece by piece and the samples to the processor.  A
// line that ends in CR LF is read as if it ended in LF.
#include "recordings/text_recording.h"

#include <cstring>
#include <memory>
#include <string>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/conversion.h"
#include "recordings/input_file.h"
#include "recordings/line_parser.h"

namespace {

constexpr size_t kBlockSize = 1 << 18;

// Counts of what the conversion passed over, for the warnings.
struct LineCounts {
  int64_t dataLines = 0;
  int64_t shortLines = 0;
  int64_t lines = 0;          // line feeds read so far: the current line is lines + 1
  int64_t firstWrapLine = 0;  // the line of the first value cut to 16 bits, 0 while none
};

// Reads the whole input.  Returns false with *error filled on a read error.
// The form of the values (real or integer) and the passing over of leading
// blanks are chosen at compile time, out of the per-line loop.
template <bool real, bool skipBlanks>
bool ReadLines(platform::InputFile* in, LineParser* parser, SampleProcessor* processor, LineCounts* counts,
               std::string* error) {
  enum State { kLineStart, kData, kDataSkipRest, kSkip };
  State state = kLineStart;
  bool pendingCR = false;  // a data line's piece ended in CR; LF may follow
  SensorSample sample{};
  static const char kCR = '\r';
  static const char kLF = '\n';

  auto noteWrap = [&]() {
    if (counts->firstWrapLine == 0 && parser->valuesOutOfRange() != 0) counts->firstWrapLine = counts->lines + 1;
  };
  auto endLine = [&]() {
    ++counts->dataLines;
    if (parser->EndLine(&sample)) {
      noteWrap();
      ProcessSample(processor, &sample);
    } else {
      ++counts->shortLines;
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
            const bool complete = real ? parser->ParseRealLineInMemory(p, lineEnd, &sample)
                                       : parser->ParseIntegerLineInMemory(p, lineEnd, &sample);
            if (complete) {
              noteWrap();
              ProcessSample(processor, &sample);
            } else {
              ++counts->shortLines;
            }
            ++counts->lines;
            p = nl + 1;
            continue;
          }
          state = kData;
          parser->BeginLine();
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

class TextSource : public SampleSource {
 public:
  TextSource(std::unique_ptr<platform::InputFile> in, const ConversionOptions& options)
      : in_(std::move(in)),
        parser_(options, options.fileType == 2),
        real_(options.fileType == 2),
        skipBlanks_(options.skipLeadingBlanks != 0),
        wide_(options.fullRange != 0) {}

  bool wideValues() const override { return wide_; }

  bool Pump(SampleProcessor* processor, std::string* error) override {
    // The counts live in a local while the lines are read, where the
    // compiler can keep them in registers across the processor's calls.
    std::string reason;
    LineCounts counts;
    auto read = &ReadLines<false, false>;
    if (real_) read = skipBlanks_ ? &ReadLines<true, true> : &ReadLines<true, false>;
    else if (skipBlanks_) read = &ReadLines<false, true>;
    const bool complete = read(in_.get(), &parser_, processor, &counts, &reason);
    counts_ = counts;
    if (complete) return true;
    *error = "read error: " + reason;
    return false;
  }

  void WarnAboutSkipped(const std::string& inputName) const override {
    if (counts_.dataLines == 0) {
      ReportWarning(inputName,
                    "no data lines (a data line begins with a digit or \"-\"); the feature file holds the header only");
    }
    if (counts_.shortLines > 0) {
      ReportWarning(inputName, std::to_string(counts_.shortLines) + " data line(s) with fewer than " +
                                   std::to_string(parser_.fieldsNeeded()) + " fields skipped");
    }
    if (parser_.valuesOutOfRange() > 0) {
      ReportWarning(inputName, std::to_string(parser_.valuesOutOfRange()) +
                                   " value(s) outside -32768..32767 were cut to 16 bits (the first on line " +
                                   std::to_string(counts_.firstWrapLine) +
                                   "); FULLRANGE 1 keeps them whole");
    }
  }

 private:
  std::unique_ptr<platform::InputFile> in_;
  LineParser parser_;
  bool real_;
  bool skipBlanks_;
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

int ConvertTextFile(const std::string& inputName, const std::string* outputName,
                    ConversionOptions* options, std::string* error) {
  return ConvertRecording(NameKind::kTextRecording, inputName, outputName, options, error);
}
