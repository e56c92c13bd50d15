// make_recording: writes synthetic inertial-sensor recordings for brelvik.
//
// The program generates a stream of accelerometer and gyroscope samples and
// writes it in one of several layouts: brelvik's own integer and real text
// recordings and binary data sets (8192 counts per g, 65.536 counts per
// degree per second, 50 samples per second by default), the nine-column
// padded layout of a public fall data set (200 samples per second), or a
// logger's table in m/s^2 and rad/s (100 samples per second).
//
// The default "fall" scenario is a person standing, walking, falling and
// lying on their side; "walk" is walking alone and "random" draws
// wide-ranging values, including the 16-bit limits, for cross-checking
// readers.  The scenarios "still", "impact", "turn", "sine" and "shake" are short,
// clean motions whose effect on the features is known in advance, and
// "fall15" is a 15-second fall with a hard impact.  Those, and every scenario
// at another rate or in another layout, are described in seconds: the
// number of samples follows from the rate.  The sensor may be mounted
// tilted, and its gyroscope bias chosen, so that recordings of known
// angles and rates can be made.
//
// The output depends only on the arguments: the noise comes from a seeded
// splitmix64 generator, sines are evaluated by a polynomial built from
// + - * / alone (no C library function whose last bit may differ between
// platforms), phases and times are kept as exact integer ratios, reals are
// printed by exact integer arithmetic, and files are written in binary mode.
// The same arguments therefore give the same bytes on every machine.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSampleRate = 50;  // samples per second of brelvik's own layouts
constexpr double kCountsPerG = 8192.0;
constexpr double kCountsPerDps = 65.536;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStandardGravity = 9.80665;  // m/s^2 in one g
constexpr double kRadiansPerDegree = kPi / 180.0;

constexpr const char kUsage[] =
    "Usage: make_recording [options] -o OUT\n"
    "\n"
    "Writes a synthetic recording of a six-axis inertial sensor. The output depends\n"
    "only on the options, byte for byte, on every platform.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT     file to write (required)\n"
    "  --samples N          number of samples; a scenario shorter than N repeats\n"
    "                       (default: one scenario)\n"
    "  --form F             int      text, one line \"lead,ax,ay,az,gx,gy,gz\" of raw counts\n"
    "                       real     text, the same values in g and deg/s\n"
    "                       dataset  binary data set: \"QK DataSet V1.0.0\" header,\n"
    "                                first record at offset 24, 12-byte records of\n"
    "                                six little-endian int16 (acc x,y,z, gyro x,y,z)\n"
    "                       padded9  text, nine integers a line, each padded with\n"
    "                                leading blanks to at least 4 characters, the\n"
    "                                line ending in \";\" and CR LF, no header and no\n"
    "                                leading column (see \"The padded9 sensor\")\n"
    "                       logger   text, header \"time_s,ax,ay,az,gx,gy,gz\", then\n"
    "                                the time in seconds (3 decimals), acceleration\n"
    "                                in m/s^2 (3 decimals) and angular rate in rad/s\n"
    "                                (4 decimals), LF line ends\n"
    "                       (default: int)\n"
    "  --rate HZ            samples per second, a whole number from 1 to 100000\n"
    "                       (default: 50 for int, real and dataset, 200 for padded9,\n"
    "                       100 for logger)\n"
    "  --scenario S         fall    60 s: standing 12 s, walking 32 s, 0.4 s of free\n"
    "                               fall, an impact of about 3.6 g over 0.16 s,\n"
    "                               lying still on the side for the rest\n"
    "                       fall15  15 s: standing 3 s, walking 7 s, 0.4 s of free\n"
    "                               fall, an impact of about --peak-g (default 13 g)\n"
    "                               over 0.2 s, lying still on the side to the end\n"
    "                       walk    walking only, 60 s\n"
    "                       still   standing still and level, 10 s\n"
    "                       impact  5 s standing still, with an impact at 2.5 s:\n"
    "                               the upward acceleration rises along a 0.1 s\n"
    "                               raised-cosine pulse from 1 g to --peak-g\n"
    "                               (default 12 g), reached by the sample at 2.5 s\n"
    "                       turn    standing level: still 2 s, then turning to the\n"
    "                               left (anticlockwise seen from above) at 90 deg/s\n"
    "                               for exactly --turn-s seconds (default 2: 180\n"
    "                               degrees), then still 4 s (8 s in all by default)\n"
    "                       sine    10 s standing level while the upward acceleration\n"
    "                               is 1 g + A sin(2 pi F t), F = --sine-hz (default\n"
    "                               5), A = --sine-g (default 1 g): the magnitude of\n"
    "                               the acceleration is then 1 + A sin(2 pi F t), a\n"
    "                               pure tone, as long as A is at most 1\n"
    "                       shake   standing level: still 2 s, then shaken back and\n"
    "                               forth along the forward axis, 2 g at 3 Hz,\n"
    "                               without turning, for 20 s, then still 2 s\n"
    "                       random  uniform values with frequent 16-bit extremes\n"
    "                               (int, real and dataset only; no timing)\n"
    "                       (default: fall)\n"
    "  --peak-g G           peak of the impact and fall15 scenarios, in g (at least\n"
    "                       1, up to 3 decimals)\n"
    "  --sine-hz F          frequency of the sine scenario in Hz (up to 3 decimals,\n"
    "                       below half the rate)\n"
    "  --sine-g A           amplitude of the sine scenario in g (up to 3 decimals)\n"
    "  --turn-s T           how long the turn scenario turns, in seconds (up to 3\n"
    "                       decimals, above 0 and at most 3600)\n"
    "  --mount-roll R       the int, real, dataset and logger sensor mounted turned\n"
    "  --mount-pitch P      from its level mounting: by P degrees about its y axis,\n"
    "                       then by R degrees about its x axis (each signed, up to\n"
    "                       3 decimals; R within +-180, P within +-90; default 0).\n"
    "                       Standing still it then reads g (sin P, -sin R cos P,\n"
    "                       -cos R cos P): roll R and pitch P as brelvik's second\n"
    "                       feature set names them. The rates turn with it.\n"
    "  --gyro-bias X,Y,Z    the gyroscope's constant bias on its own x, y and z in\n"
    "                       deg/s (each signed, up to 3 decimals; default\n"
    "                       0.35,-0.25,0.15)\n"
    "  --noise N            amplitude of the noise: every value gets the sum of four\n"
    "                       uniform draws in -N..N of the output's least step (a\n"
    "                       count; for logger 0.001 m/s^2 and 0.0001 rad/s); 0 for\n"
    "                       none (default: 6 for int, real and dataset, 1 for\n"
    "                       padded9, 10 for logger)\n"
    "  --seed S             seed of the noise generator, a decimal number (default: 1)\n"
    "  --lead seqno|time    leading column of the int and real forms: the sequence\n"
    "                       number (sample index as a wrapping 16-bit counter: 0..32767,\n"
    "                       then -32768..-1, 0, ...) or the time in seconds, with two\n"
    "                       decimals when the rate divides 100 and otherwise three,\n"
    "                       rounded to the millisecond (default: seqno for int, time\n"
    "                       for real)\n"
    "  --seqno              same as --lead seqno\n"
    "  --header TEXT        header line of the int, real and logger forms; an empty\n"
    "                       TEXT writes no header line (default: column names, e.g.\n"
    "                       \"seqno,accX,accY,accZ,gyroX,gyroY,gyroZ\")\n"
    "  -h, --help           print this text\n"
    "\n"
    "The motion is described in a body frame with x forward, y to the left and z\n"
    "up; accelerations are what an accelerometer senses (standing still: +1 g up).\n"
    "Every gyroscope also carries a constant bias, (0.35, -0.25, 0.15) deg/s on its\n"
    "own x, y and z unless --gyro-bias says otherwise.\n"
    "\n"
    "The int, real, dataset and logger sensor: its z axis points down and its y axis\n"
    "to the right (sensor x = x, y = -y, z = -z), so standing still it reads -1 g\n"
    "(-8192 counts, -9.807 m/s^2) on z, and a turn to the left reads a negative\n"
    "rate on z. int, real and dataset: 8192 counts per g, 65.536 counts per deg/s,\n"
    "clipped to -32768..32767. logger: clipped to +-16 g and +-2000 deg/s.\n"
    "\n"
    "The padded9 sensor, worn at the waist with its y axis vertical, pointing down:\n"
    "sensor x = x, y = -z, z = y (a proper rotation), so standing still it reads\n"
    "about -1 g on y and 0 on x and z, and a turn to the left reads a negative rate\n"
    "on y. Columns 1-3: a +-16 g accelerometer, 256 counts per g, clipped to\n"
    "-4096..4095 (13 bits); 4-6: a +-2000 deg/s gyroscope, 16.384 counts per deg/s,\n"
    "clipped to -32768..32767; 7-9: a second, +-8 g accelerometer with the same axes,\n"
    "1024 counts per g, clipped to -8192..8191 (14 bits). Values are rounded to the\n"
    "nearest count, halves away from zero, before the noise is added. brelvik reads\n"
    "columns 1-6 with AXES +x-z+y, ACCSCALINGFACTOR 32 and GYROSCALINGFACTOR 4.\n"
    "\n"
    "The fall and the walk at 50 samples per second in the int, real and dataset\n"
    "forms are the original sample-by-sample recordings (examples/fall_sample.csv\n"
    "is the fall); at other rates and in the other forms the same timelines are\n"
    "followed in seconds, the impact's 50 Hz table interpolated linearly.\n"
    "\n"
    "Real values of the real form are printed exactly (counts / 8192 and\n"
    "counts / 65.536 need at most 13 decimals), so reading them back with factors\n"
    "8192 and 65.536 gives the original counts.\n"
    "\n"
    "Exit status: 0 on success, 1 when the output cannot be written, 2 on a usage\n"
    "error.\n";

enum class Form { kInteger, kReal, kDataSet, kPadded9, kLogger };
enum class Scenario { kFall, kWalk, kRandom, kStill, kImpact, kTurn, kSine, kFall15, kShake };
enum class Lead { kDefault, kSeqno, kTime };

struct Arguments {
  std::uint64_t samples = 0;
  bool samplesGiven = false;
  Form form = Form::kInteger;
  Scenario scenario = Scenario::kFall;
  std::uint64_t seed = 1;
  Lead lead = Lead::kDefault;
  bool headerGiven = false;
  std::string header;
  std::string output;
  bool help = false;
  // Samples per second; 0 until settled by the form's default.
  std::uint64_t rate = 0;
  // Thousandths of g and of Hz.  The peak is 0 until settled by the
  // scenario's default.
  std::uint64_t peakMilliG = 0;
  std::uint64_t sineMilliHz = 5000;
  std::uint64_t sineMilliG = 1000;
  bool sineGiven = false;
  std::uint64_t turnMs = 2000;  // how long the turn scenario turns
  bool turnGiven = false;
  // The mounting's tilt in thousandths of a degree (--mount-roll,
  // --mount-pitch), and the gyroscope bias in thousandths of a deg/s.
  std::int64_t mountRollMilli = 0;
  std::int64_t mountPitchMilli = 0;
  bool mountGiven = false;
  std::int64_t gyroBiasMilli[3] = {350, -250, 150};
  bool biasGiven = false;
  // Amplitude of each uniform noise draw in the output's least step; -1
  // until settled by the form's default.
  std::int64_t noise = -1;
};

// One raw sample in sensor counts.
struct Sample {
  std::array<std::int16_t, 3> acc;
  std::array<std::int16_t, 3> gyro;
};

// ---------------------------------------------------------------------------
// Command line

bool ParseUnsigned(std::string_view text, std::uint64_t* value) {
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

// A decimal number with at most three decimals, as a count of thousandths.
bool ParseThousandths(std::string_view text, std::uint64_t* value) {
  const std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 3)) return false;
  std::uint64_t units = 0;
  if (!ParseUnsigned(whole, &units) || units > 1000000000) return false;
  std::uint64_t thousandths = 0;
  if (!fraction.empty()) {
    if (!ParseUnsigned(fraction, &thousandths)) return false;
    for (std::size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
  }
  *value = units * 1000 + thousandths;
  return true;
}

// The same with an optional leading minus sign.
bool ParseSignedThousandths(std::string_view text, std::int64_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  if (!ParseThousandths(text, &magnitude)) return false;
  *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool IsCountsForm(Form form) {
  return form == Form::kInteger || form == Form::kReal || form == Form::kDataSet;
}

// Fills `args` from the command line. Returns 0, or -1 with `error` set.
int ParseArguments(int argc, char** argv, Arguments* args, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
        hasInlineValue = true;
      }
    }

    if (name == "-h" || name == "--help") {
      args->help = true;
      continue;
    }
    if (name == "--seqno") {
      if (hasInlineValue) {
        *error = "option --seqno takes no value";
        return -1;
      }
      args->lead = Lead::kSeqno;
      continue;
    }

    const bool takesValue = name == "-o" || name == "--output" || name == "--samples" ||
                            name == "--form" || name == "--scenario" || name == "--seed" ||
                            name == "--lead" || name == "--header" || name == "--rate" ||
                            name == "--peak-g" || name == "--sine-hz" || name == "--sine-g" ||
                            name == "--noise" || name == "--turn-s" || name == "--mount-roll" ||
                            name == "--mount-pitch" || name == "--gyro-bias";
    if (!takesValue) {
      *error = "unknown argument '" + std::string(arg) + "'";
      return -1;
    }
    std::string_view value;
    if (hasInlineValue) {
      value = inlineValue;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      *error = "option " + std::string(name) + " needs a value";
      return -1;
    }

    if (name == "-o" || name == "--output") {
      if (value.empty()) {
        *error = "the output name is empty";
        return -1;
      }
      args->output = std::string(value);
    } else if (name == "--samples") {
      if (!ParseUnsigned(value, &args->samples)) {
        *error = "--samples needs a non-negative decimal number, got '" + std::string(value) + "'";
        return -1;
      }
      args->samplesGiven = true;
    } else if (name == "--seed") {
      if (!ParseUnsigned(value, &args->seed)) {
        *error = "--seed needs a non-negative decimal number, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--form") {
      if (value == "int") {
        args->form = Form::kInteger;
      } else if (value == "real") {
        args->form = Form::kReal;
      } else if (value == "dataset") {
        args->form = Form::kDataSet;
      } else if (value == "padded9") {
        args->form = Form::kPadded9;
      } else if (value == "logger") {
        args->form = Form::kLogger;
      } else {
        *error = "--form must be int, real, dataset, padded9 or logger, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--scenario") {
      if (value == "fall") {
        args->scenario = Scenario::kFall;
      } else if (value == "walk") {
        args->scenario = Scenario::kWalk;
      } else if (value == "random") {
        args->scenario = Scenario::kRandom;
      } else if (value == "still") {
        args->scenario = Scenario::kStill;
      } else if (value == "impact") {
        args->scenario = Scenario::kImpact;
      } else if (value == "turn") {
        args->scenario = Scenario::kTurn;
      } else if (value == "sine") {
        args->scenario = Scenario::kSine;
      } else if (value == "fall15") {
        args->scenario = Scenario::kFall15;
      } else if (value == "shake") {
        args->scenario = Scenario::kShake;
      } else {
        *error = "--scenario must be fall, fall15, walk, still, impact, turn, sine, shake or random, got '" +
                 std::string(value) + "'";
        return -1;
      }
    } else if (name == "--rate") {
      if (!ParseUnsigned(value, &args->rate) || args->rate < 1 || args->rate > 100000) {
        *error = "--rate needs a whole number of samples per second from 1 to 100000, got '" +
                 std::string(value) + "'";
        return -1;
      }
    } else if (name == "--peak-g") {
      if (!ParseThousandths(value, &args->peakMilliG) || args->peakMilliG < 1000 ||
          args->peakMilliG > 1000000) {
        *error = "--peak-g needs a number of g from 1 to 1000 with at most 3 decimals, got '" +
                 std::string(value) + "'";
        return -1;
      }
    } else if (name == "--sine-hz") {
      if (!ParseThousandths(value, &args->sineMilliHz) || args->sineMilliHz == 0) {
        *error = "--sine-hz needs a positive number of Hz with at most 3 decimals, got '" +
                 std::string(value) + "'";
        return -1;
      }
      args->sineGiven = true;
    } else if (name == "--sine-g") {
      if (!ParseThousandths(value, &args->sineMilliG) || args->sineMilliG > 1000000) {
        *error = "--sine-g needs a number of g up to 1000 with at most 3 decimals, got '" +
                 std::string(value) + "'";
        return -1;
      }
      args->sineGiven = true;
    } else if (name == "--turn-s") {
      if (!ParseThousandths(value, &args->turnMs) || args->turnMs == 0 || args->turnMs > 3600000) {
        *error = "--turn-s needs a number of seconds above 0 and at most 3600 with at most 3 decimals, got '" +
                 std::string(value) + "'";
        return -1;
      }
      args->turnGiven = true;
    } else if (name == "--mount-roll" || name == "--mount-pitch") {
      const bool roll = name == "--mount-roll";
      std::int64_t* angle = roll ? &args->mountRollMilli : &args->mountPitchMilli;
      const std::int64_t limit = roll ? 180000 : 90000;
      if (!ParseSignedThousandths(value, angle) || *angle < -limit || *angle > limit) {
        *error = std::string(name) + " needs a number of degrees within +-" + std::to_string(limit / 1000) +
                 " with at most 3 decimals, got '" + std::string(value) + "'";
        return -1;
      }
      args->mountGiven = true;
    } else if (name == "--gyro-bias") {
      std::string_view rest = value;
      for (int axis = 0; axis < 3; ++axis) {
        const std::size_t comma = rest.find(',');
        const std::string_view one = rest.substr(0, comma);
        const bool last = axis == 2;
        if ((comma == std::string_view::npos) != last || !ParseSignedThousandths(one, &args->gyroBiasMilli[axis]) ||
            args->gyroBiasMilli[axis] < -1000000 || args->gyroBiasMilli[axis] > 1000000) {
          *error = "--gyro-bias needs three numbers of deg/s within +-1000, separated by commas, with at most 3 "
                   "decimals, got '" + std::string(value) + "'";
          return -1;
        }
        if (!last) rest.remove_prefix(comma + 1);
      }
      args->biasGiven = true;
    } else if (name == "--noise") {
      std::uint64_t noise = 0;
      if (!ParseUnsigned(value, &noise) || noise > 1000000) {
        *error = "--noise needs a whole number from 0 to 1000000, got '" + std::string(value) + "'";
        return -1;
      }
      args->noise = static_cast<std::int64_t>(noise);
    } else if (name == "--lead") {
      if (value == "seqno") {
        args->lead = Lead::kSeqno;
      } else if (value == "time") {
        args->lead = Lead::kTime;
      } else {
        *error = "--lead must be seqno or time, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--header") {
      if (value.find_first_of("\r\n") != std::string_view::npos) {
        *error = "the header text must be a single line";
        return -1;
      }
      args->header = std::string(value);
      args->headerGiven = true;
    }
  }

  if (args->help) return 0;
  if (args->output.empty()) {
    *error = "no output file given (-o OUT)";
    return -1;
  }
  if (args->form == Form::kDataSet && (args->headerGiven || args->lead != Lead::kDefault)) {
    *error = "--header, --lead and --seqno apply to the text forms only";
    return -1;
  }
  if (args->form == Form::kPadded9 && (args->headerGiven || args->lead != Lead::kDefault)) {
    *error = "--header, --lead and --seqno do not apply to padded9 (no header, no leading column)";
    return -1;
  }
  if (args->form == Form::kLogger && args->lead != Lead::kDefault) {
    *error = "--lead and --seqno do not apply to logger (its first column is the time)";
    return -1;
  }
  if (args->scenario == Scenario::kRandom && !IsCountsForm(args->form)) {
    *error = "the random scenario applies to the int, real and dataset forms only";
    return -1;
  }
  const bool hasPeak = args->scenario == Scenario::kImpact || args->scenario == Scenario::kFall15;
  if (args->peakMilliG != 0 && !hasPeak) {
    *error = "--peak-g applies to the impact and fall15 scenarios only";
    return -1;
  }
  if (args->sineGiven && args->scenario != Scenario::kSine) {
    *error = "--sine-hz and --sine-g apply to the sine scenario only";
    return -1;
  }
  if (args->turnGiven && args->scenario != Scenario::kTurn) {
    *error = "--turn-s applies to the turn scenario only";
    return -1;
  }
  if (args->mountGiven && (args->form == Form::kPadded9 || args->scenario == Scenario::kRandom)) {
    *error = "--mount-roll and --mount-pitch apply to the int, real, dataset and logger forms, not to the random "
             "scenario";
    return -1;
  }
  if (args->biasGiven && args->scenario == Scenario::kRandom) {
    *error = "--gyro-bias does not apply to the random scenario";
    return -1;
  }

  // The defaults that depend on the form and the scenario.
  if (args->rate == 0) {
    args->rate = args->form == Form::kPadded9 ? 200 : args->form == Form::kLogger ? 100 : kSampleRate;
  }
  if (args->noise < 0) args->noise = args->form == Form::kPadded9 ? 1 : args->form == Form::kLogger ? 10 : 6;
  if (args->peakMilliG == 0) args->peakMilliG = args->scenario == Scenario::kFall15 ? 13000 : 12000;
  if (args->scenario == Scenario::kSine && 2 * args->sineMilliHz >= 1000 * args->rate) {
    *error = "--sine-hz must lie below half the rate (" + std::to_string(args->rate) + " samples per second)";
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Deterministic arithmetic

// splitmix64: a small, well-mixed 64-bit generator; its sequence is fixed by
// the seed alone.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform integer in [-amplitude, amplitude]; the tiny modulo bias does not
  // matter for noise.
  std::int32_t Uniform(std::int32_t amplitude) {
    const std::uint64_t span = static_cast<std::uint64_t>(2 * amplitude + 1);
    return static_cast<std::int32_t>(Next() % span) - amplitude;
  }

  // Bell-shaped noise: the sum of four uniform draws, within +-4 * amplitude.
  std::int32_t Noise(std::int32_t amplitude) {
    return Uniform(amplitude) + Uniform(amplitude) + Uniform(amplitude) + Uniform(amplitude);
  }

 private:
  std::uint64_t state_;
};

// sin(2 pi t) for a phase t given in turns. The phase is folded into a quarter
// turn and the Taylor series is summed to x^15 (error below 1e-9), using only
// correctly rounded operations, so every platform gets the same bits.
double SinTurns(double t) {
  while (t >= 1.0) t -= 1.0;
  while (t < 0.0) t += 1.0;
  double sign = 1.0;
  if (t >= 0.5) {
    t -= 0.5;
    sign = -1.0;
  }
  if (t > 0.25) t = 0.5 - t;
  const double x = t * (2.0 * kPi);
  const double x2 = x * x;
  double p = -1.0 / 1307674368000.0;           // -1/15!
  p = p * x2 + 1.0 / 6227020800.0;             // 1/13!
  p = p * x2 - 1.0 / 39916800.0;               // -1/11!
  p = p * x2 + 1.0 / 362880.0;                 // 1/9!
  p = p * x2 - 1.0 / 5040.0;                   // -1/7!
  p = p * x2 + 1.0 / 120.0;                    // 1/5!
  p = p * x2 - 1.0 / 6.0;                      // -1/3!
  p = p * x2 + 1.0;
  return sign * (x * p);
}

double CosTurns(double t) { return SinTurns(t + 0.25); }

// Phase in turns of a tone of `numerator / denominator` cycles per sample at
// sample `k`, shifted by `offset / denominator` turns. Integer arithmetic
// keeps the phase exact however long the recording is.
double Phase(std::uint64_t k, std::uint64_t numerator, std::uint64_t denominator,
             std::uint64_t offset) {
  return static_cast<double>((k * numerator + offset) % denominator) /
         static_cast<double>(denominator);
}

// Rounds to the nearest integer, halves away from zero, adds the noise and
// clips to lowest..highest (which lie within +-1e6).
std::int32_t RoundAndClip(double value, std::int32_t noise, std::int32_t lowest, std::int32_t highest) {
  if (value > 1e6) value = 1e6;  // far outside the range, and safe to convert
  if (value < -1e6) value = -1e6;
  double rounded;
  if (value >= 0.0) {
    rounded = static_cast<double>(static_cast<std::int64_t>(value + 0.5));
  } else {
    rounded = -static_cast<double>(static_cast<std::int64_t>(0.5 - value));
  }
  rounded += static_cast<double>(noise);
  if (rounded > static_cast<double>(highest)) return highest;
  if (rounded < static_cast<double>(lowest)) return lowest;
  return static_cast<std::int32_t>(rounded);
}

// Rounds to the nearest integer, halves away from zero, and clips to int16.
std::int16_t ToCounts(double value, std::int32_t noise) {
  return static_cast<std::int16_t>(RoundAndClip(value, noise, -32768, 32767));
}

// ---------------------------------------------------------------------------
// Scenarios

// Physical state of the sensor at one instant: acceleration in g, angular
// rate in degrees per second, both in the sensor's frame.
struct Motion {
  double acc[3];
  double gyro[3];
};

// Walking: steps at 1.85 Hz (37/1000 cycles per sample), a stride of two
// steps, the vertical axis z around 1 g. `k` counts samples since walking
// began; the motion swells in over the first second.
Motion Walking(std::uint64_t k) {
  const double envelope = k < 50 ? static_cast<double>(k + 1) / 50.0 : 1.0;
  const double step = SinTurns(Phase(k, 37, 1000, 0));
  const double stepLead = SinTurns(Phase(k, 37, 1000, 250));
  const double stepLate = SinTurns(Phase(k, 37, 1000, 600));
  const double harmonic = SinTurns(Phase(k, 37, 500, 50));
  const double stride = SinTurns(Phase(k, 37, 2000, 0));
  const double strideLead = SinTurns(Phase(k, 37, 2000, 500));
  const double strideLate = SinTurns(Phase(k, 37, 2000, 1000));
  Motion m;
  m.acc[0] = 0.02 + envelope * (0.12 * stepLead);
  m.acc[1] = -0.01 + envelope * (0.08 * stride);
  m.acc[2] = 1.0 + envelope * (0.25 * step + 0.06 * harmonic);
  m.gyro[0] = envelope * (10.0 * strideLead);
  m.gyro[1] = envelope * (28.0 * stepLate);
  m.gyro[2] = envelope * (14.0 * strideLate);
  return m;
}

// The fall scenario, sample by sample.
constexpr std::uint64_t kStandEnd = 600;                 // 12 s standing
constexpr std::uint64_t kWalkEnd = 2200;                 // 32 s walking
constexpr std::uint64_t kFreeFallEnd = 2220;             // 0.4 s free fall
constexpr std::uint64_t kFreeFallLength = kFreeFallEnd - kWalkEnd;
constexpr std::uint64_t kImpactLength = 8;
constexpr std::uint64_t kImpactEnd = kFreeFallEnd + kImpactLength;
constexpr std::uint64_t kFallScenarioLength = 3000;      // lying to the end, 15.4 s
constexpr std::uint64_t kWalkScenarioLength = 3000;
constexpr std::uint64_t kRandomScenarioLength = 3000;

// The impact on the ground after the free fall, lying on the side (gravity on
// y): acceleration in thousandths of g (peak about 3.57 g) and angular rate in
// degrees per second as the body stops and bounces.
constexpr std::int32_t kImpactAcc[kImpactLength][3] = {
    {150, 1500, -300}, {600, 3400, -900}, {-300, 2200, 400}, {200, 400, -200},
    {-100, 1600, 150}, {50, 1200, -80},   {20, 850, -60},    {30, 1050, -50}};
constexpr std::int32_t kImpactGyro[kImpactLength][3] = {
    {60, -40, 20}, {-120, 90, -60}, {80, -50, 30}, {-40, 20, -15},
    {20, -10, 8},  {-8, 5, -3},     {3, -2, 1},    {0, 0, 0}};

Motion Fall(std::uint64_t position) {
  Motion m{};
  if (position < kStandEnd) {
    // Upright and still, slightly tilted.
    m.acc[0] = 0.015;
    m.acc[1] = -0.01;
    m.acc[2] = 1.0;
  } else if (position < kWalkEnd) {
    m = Walking(position - kStandEnd);
  } else if (position < kFreeFallEnd) {
    // Free fall while the body rolls 90 degrees about x, which turns the
    // sensed "up" from +z to +y. The roll follows theta = 90 (1 - cos(pi s)) / 2
    // over the fall, s running from 0 to 1; its rate peaks at about 353 deg/s.
    const double s = (static_cast<double>(position - kWalkEnd) + 0.5) /
                     static_cast<double>(kFreeFallLength);
    const double theta = 90.0 * (1.0 - CosTurns(s / 2.0)) / 2.0;
    const double seconds = static_cast<double>(kFreeFallLength) / kSampleRate;
    const double rate = 90.0 * kPi / 2.0 * SinTurns(s / 2.0) / seconds;
    const double residual = 0.12;  // drag and limbs: not quite weightless
    m.acc[0] = 0.03;
    m.acc[1] = residual * SinTurns(theta / 360.0);
    m.acc[2] = residual * CosTurns(theta / 360.0);
    m.gyro[0] = rate;
  } else if (position < kImpactEnd) {
    const std::uint64_t k = position - kFreeFallEnd;
    for (int axis = 0; axis < 3; ++axis) {
      m.acc[axis] = static_cast<double>(kImpactAcc[k][axis]) / 1000.0;
      m.gyro[axis] = static_cast<double>(kImpactGyro[k][axis]);
    }
  } else {
    // Lying still on the side.
    m.acc[0] = 0.03;
    m.acc[1] = 0.998;
    m.acc[2] = -0.05;
  }
  return m;
}

// How the sensor is turned from its level mounting and what its gyroscope
// adds: the sines and cosines of the tilt, and the constant bias in degrees
// per second on the sensor's own x, y and z.
struct Imperfections {
  bool tilted;
  double sinRoll, cosRoll, sinPitch, cosPitch;
  double gyroBias[3];
};

Imperfections ImperfectionsOf(const Arguments& args) {
  Imperfections i{};
  i.tilted = args.mountRollMilli != 0 || args.mountPitchMilli != 0;
  // Thousandths of a degree as turns: 360,000 of them to a turn.
  const double roll = static_cast<double>(args.mountRollMilli) / 360000.0;
  const double pitch = static_cast<double>(args.mountPitchMilli) / 360000.0;
  i.sinRoll = SinTurns(roll);
  i.cosRoll = CosTurns(roll);
  i.sinPitch = SinTurns(pitch);
  i.cosPitch = CosTurns(pitch);
  for (int axis = 0; axis < 3; ++axis) i.gyroBias[axis] = static_cast<double>(args.gyroBiasMilli[axis]) / 1000.0;
  return i;
}

// A vector of the level sensor's frame in the tilted sensor's frame: turned
// back by the pitch about y, then by the roll about x (the transpose of
// Ry(pitch) Rx(roll)).
void Tilt(const Imperfections& t, double v[3]) {
  const double x = t.cosPitch * v[0] - t.sinPitch * v[2];
  const double z = t.sinPitch * v[0] + t.cosPitch * v[2];
  const double y = t.cosRoll * v[1] + t.sinRoll * z;
  v[2] = t.cosRoll * z - t.sinRoll * v[1];
  v[0] = x;
  v[1] = y;
}

// Produces the samples of one scenario in order, repeating it as needed: the
// original scenarios at 50 samples per second in brelvik's counts.
class Generator {
 public:
  Generator(Scenario scenario, std::uint64_t seed, std::int32_t noise, const Imperfections& imperfections)
      : scenario_(scenario), random_(seed), accNoise_(noise), gyroNoise_(noise), imperfections_(imperfections) {}

  static std::uint64_t ScenarioLength(Scenario scenario) {
    switch (scenario) {
      case Scenario::kFall:
        return kFallScenarioLength;
      case Scenario::kWalk:
        return kWalkScenarioLength;
      case Scenario::kRandom:
        return kRandomScenarioLength;
      default:
        break;  // the scenarios in seconds are made by TimedGenerator
    }
    return kFallScenarioLength;
  }

  Sample Next() {
    const std::uint64_t n = index_++;
    if (scenario_ == Scenario::kRandom) return RandomSample();
    const Motion m = scenario_ == Scenario::kFall ? Fall(n % kFallScenarioLength) : Walking(n);
    // The scenarios are written with "up" on +z; the sensor is mounted the
    // other way up (its z axis points down, so at rest it reads -1 g on z),
    // which turns y and z of both the acceleration and the angular rate.
    static constexpr double kMounting[3] = {1.0, -1.0, -1.0};
    double acc[3], gyro[3];
    for (int axis = 0; axis < 3; ++axis) {
      acc[axis] = kMounting[axis] * m.acc[axis];
      gyro[axis] = kMounting[axis] * m.gyro[axis];
    }
    if (imperfections_.tilted) {
      Tilt(imperfections_, acc);
      Tilt(imperfections_, gyro);
    }
    Sample sample;
    for (int axis = 0; axis < 3; ++axis) {
      sample.acc[axis] = ToCounts(acc[axis] * kCountsPerG, random_.Noise(accNoise_));
    }
    for (int axis = 0; axis < 3; ++axis) {
      const double rate = gyro[axis] + imperfections_.gyroBias[axis];
      sample.gyro[axis] = ToCounts(rate * kCountsPerDps, random_.Noise(gyroNoise_));
    }
    return sample;
  }

 private:

  // Uniform 16-bit values, one in eight replaced by a value at or next to the
  // limits of the range or of zero.
  std::int16_t RandomValue() {
    static constexpr std::int16_t kEdges[8] = {-32768, -32767, -1, 0, 1, 32766, 32767, -32768};
    const std::uint64_t r = random_.Next();
    if ((r & 7) == 0) return kEdges[(r >> 3) & 7];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(r >> 48));
  }

  Sample RandomSample() {
    Sample sample;
    for (auto& v : sample.acc) v = RandomValue();
    for (auto& v : sample.gyro) v = RandomValue();
    return sample;
  }

  Scenario scenario_;
  Random random_;
  // Sensor imperfections present in every phase: white noise (counts, per
  // uniform draw) and the constant gyro bias.
  std::int32_t accNoise_;
  std::int32_t gyroNoise_;
  Imperfections imperfections_;
  std::uint64_t index_ = 0;
};


// ---------------------------------------------------------------------------
// Scenarios in seconds, at any rate
//
// Times are whole milliseconds and sample n lies at n / rate seconds, so
// every phase boundary and every phase of a tone is an exact ratio of
// integers, and a given rate always gives the same samples.

// The first sample at or after `ms` milliseconds.
std::uint64_t FirstSampleAt(std::uint64_t ms, std::uint64_t rate) { return (ms * rate + 999) / 1000; }

// sin(2 pi f t + 2 pi o) at sample k, f in thousandths of Hz, o in
// thousandths of a turn.
double Tone(std::uint64_t k, std::uint64_t rate, std::uint64_t milliHz, std::uint64_t milliTurns) {
  const std::uint64_t turn = 1000 * rate;
  return SinTurns(static_cast<double>((k * milliHz + milliTurns * rate) % turn) / static_cast<double>(turn));
}

// A raised-cosine pulse, 1 at `centreMs` and 0 from `widthMs` / 2 away.
double Bump(std::uint64_t n, std::uint64_t rate, std::uint64_t centreMs, std::uint64_t widthMs) {
  const std::int64_t offset = static_cast<std::int64_t>(n * 1000) - static_cast<std::int64_t>(centreMs * rate);
  const double u = static_cast<double>(offset) / static_cast<double>(widthMs * rate);
  if (u <= -0.5 || u >= 0.5) return 0.0;
  return (1.0 + CosTurns(u)) / 2.0;
}

// Walking as in Walking(), its tones in hertz: steps at 1.85 Hz, the stride
// at 0.925 Hz. `k` counts samples since walking began; the motion swells in
// over the first second.
Motion WalkingAt(std::uint64_t k, std::uint64_t rate) {
  const double envelope = k < rate ? static_cast<double>(k + 1) / static_cast<double>(rate) : 1.0;
  const double step = Tone(k, rate, 1850, 0);
  const double stepLead = Tone(k, rate, 1850, 250);
  const double stepLate = Tone(k, rate, 1850, 600);
  const double harmonic = Tone(k, rate, 3700, 100);
  const double stride = Tone(k, rate, 925, 0);
  const double strideLead = Tone(k, rate, 925, 250);
  const double strideLate = Tone(k, rate, 925, 500);
  Motion m;
  m.acc[0] = 0.02 + envelope * (0.12 * stepLead);
  m.acc[1] = -0.01 + envelope * (0.08 * stride);
  m.acc[2] = 1.0 + envelope * (0.25 * step + 0.06 * harmonic);
  m.gyro[0] = envelope * (10.0 * strideLead);
  m.gyro[1] = envelope * (28.0 * stepLate);
  m.gyro[2] = envelope * (14.0 * strideLate);
  return m;
}

// The timeline of a fall, each phase's start in milliseconds.
struct FallPlan {
  std::uint64_t walkMs;      // standing before
  std::uint64_t freeFallMs;
  std::uint64_t impactMs;
  std::uint64_t lyingMs;
  std::uint64_t endMs;
  bool hardImpact;  // a pulse of the peak given (fall15), or the table of the 60 s fall
};

constexpr FallPlan kFall60 = {12000, 44000, 44400, 44560, 60000, false};
constexpr FallPlan kFall15 = {3000, 10000, 10400, 10600, 15000, true};

// Lying still on the side, as in Fall().
constexpr double kLying[3] = {0.03, 0.998, -0.05};

Motion FallAt(const FallPlan& plan, std::uint64_t n, std::uint64_t rate, double peakG) {
  Motion m{};
  const std::uint64_t walk = FirstSampleAt(plan.walkMs, rate);
  const std::uint64_t freeFall = FirstSampleAt(plan.freeFallMs, rate);
  const std::uint64_t impact = FirstSampleAt(plan.impactMs, rate);
  const std::uint64_t lying = FirstSampleAt(plan.lyingMs, rate);
  if (n < walk) {
    // Upright and still, slightly tilted.
    m.acc[0] = 0.015;
    m.acc[1] = -0.01;
    m.acc[2] = 1.0;
  } else if (n < freeFall) {
    m = WalkingAt(n - walk, rate);
  } else if (n < impact) {
    // The roll of 90 degrees about x of Fall(), over the samples of the fall.
    const double s = (static_cast<double>(n - freeFall) + 0.5) / static_cast<double>(impact - freeFall);
    const double theta = 90.0 * (1.0 - CosTurns(s / 2.0)) / 2.0;
    const double seconds = static_cast<double>(plan.impactMs - plan.freeFallMs) / 1000.0;
    const double rollRate = 90.0 * kPi / 2.0 * SinTurns(s / 2.0) / seconds;
    const double residual = 0.12;  // drag and limbs: not quite weightless
    m.acc[0] = 0.03;
    m.acc[1] = residual * SinTurns(theta / 360.0);
    m.acc[2] = residual * CosTurns(theta / 360.0);
    m.gyro[0] = rollRate;
  } else if (n < lying) {
    if (plan.hardImpact) {
      // The blow along the body's new "up" (+y), a little off axis, then a
      // rebound of a quarter of it, 0.1 s later; the body rocks as it stops.
      const double blow = Bump(n, rate, plan.impactMs + 50, 100);
      const double rebound = Bump(n, rate, plan.impactMs + 150, 100);
      const double extra = (peakG - 1.0) * (blow + 0.25 * rebound);
      m.acc[0] = kLying[0] + 0.10 * extra;
      m.acc[1] = kLying[1] + 0.99 * extra;
      m.acc[2] = kLying[2] - 0.10 * extra;
      m.gyro[0] = -120.0 * blow + 40.0 * rebound;
      m.gyro[1] = 90.0 * blow - 20.0 * rebound;
      m.gyro[2] = -60.0 * blow + 10.0 * rebound;
    } else {
      // The 50 Hz table of Fall(), interpolated linearly in time; after its
      // last entry it runs into lying still.
      const std::uint64_t num = (n * 1000 - plan.impactMs * rate) * kSampleRate;
      const std::uint64_t den = 1000 * rate;
      const std::uint64_t k = num / den;
      const double f = static_cast<double>(num % den) / static_cast<double>(den);
      for (int axis = 0; axis < 3; ++axis) {
        const double a = static_cast<double>(kImpactAcc[k][axis]) / 1000.0;
        const double b = k + 1 < kImpactLength ? static_cast<double>(kImpactAcc[k + 1][axis]) / 1000.0 : kLying[axis];
        const double ga = static_cast<double>(kImpactGyro[k][axis]);
        const double gb = k + 1 < kImpactLength ? static_cast<double>(kImpactGyro[k + 1][axis]) : 0.0;
        m.acc[axis] = a + (b - a) * f;
        m.gyro[axis] = ga + (gb - ga) * f;
      }
    }
  } else {
    for (int axis = 0; axis < 3; ++axis) m.acc[axis] = kLying[axis];
  }
  return m;
}

// Length of a scenario in milliseconds.
std::uint64_t ScenarioMilliseconds(const Arguments& args) {
  switch (args.scenario) {
    case Scenario::kFall:
      return kFall60.endMs;
    case Scenario::kFall15:
      return kFall15.endMs;
    case Scenario::kWalk:
      return 60000;
    case Scenario::kStill:
    case Scenario::kSine:
      return 10000;
    case Scenario::kImpact:
      return 5000;
    case Scenario::kTurn:
      return 2000 + args.turnMs + 4000;
    case Scenario::kShake:
      return 24000;
    case Scenario::kRandom:
      break;
  }
  return 60000;
}

// The motion of a scenario at sample n, in the body frame (x forward, y
// left, z up; g and deg/s).
Motion TimedMotion(const Arguments& args, std::uint64_t n) {
  const std::uint64_t rate = args.rate;
  Motion level{};
  level.acc[2] = 1.0;
  switch (args.scenario) {
    case Scenario::kFall:
      return FallAt(kFall60, n, rate, 0.0);
    case Scenario::kFall15:
      return FallAt(kFall15, n, rate, static_cast<double>(args.peakMilliG) / 1000.0);
    case Scenario::kWalk:
      return WalkingAt(n, rate);
    case Scenario::kStill:
    case Scenario::kRandom:
      return level;
    case Scenario::kImpact: {
      const double peak = static_cast<double>(args.peakMilliG) / 1000.0;
      level.acc[2] = 1.0 + (peak - 1.0) * Bump(n, rate, 2500, 100);
      return level;
    }
    case Scenario::kTurn:
      if (n >= FirstSampleAt(2000, rate) && n < FirstSampleAt(2000 + args.turnMs, rate)) level.gyro[2] = 90.0;
      return level;
    case Scenario::kSine: {
      const double amplitude = static_cast<double>(args.sineMilliG) / 1000.0;
      level.acc[2] = 1.0 + amplitude * Tone(n, rate, args.sineMilliHz, 0);
      return level;
    }
    case Scenario::kShake:
      if (n >= FirstSampleAt(2000, rate) && n < FirstSampleAt(22000, rate)) level.acc[0] = 2.0 * Tone(n, rate, 3000, 0);
      return level;
  }
  return level;
}

// How a sensor is mounted on the body: its axis i is the body's axis
// source[i] times sign[i]. Both mountings are proper rotations.
struct Mounting {
  int source[3];
  double sign[3];
};

// z down, y to the right: brelvik's own frame (the Generator's kMounting).
constexpr Mounting kZDown = {{0, 1, 2}, {1.0, -1.0, -1.0}};
// At the waist, y vertical and pointing down: x = x, y = -z, z = y.
constexpr Mounting kYDown = {{0, 2, 1}, {1.0, -1.0, 1.0}};

// The motion as the mounted sensor senses it, turned by its tilt, its gyro
// bias included.
Motion Sensed(const Motion& body, const Mounting& mounting, const Imperfections& imperfections) {
  Motion s;
  for (int axis = 0; axis < 3; ++axis) {
    s.acc[axis] = mounting.sign[axis] * body.acc[mounting.source[axis]];
    s.gyro[axis] = mounting.sign[axis] * body.gyro[mounting.source[axis]];
  }
  if (imperfections.tilted) {
    Tilt(imperfections, s.acc);
    Tilt(imperfections, s.gyro);
  }
  for (int axis = 0; axis < 3; ++axis) s.gyro[axis] += imperfections.gyroBias[axis];
  return s;
}

// ---------------------------------------------------------------------------
// Output

// A binary-mode output file with a large buffer.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 20;
  static constexpr std::size_t kMaxRecord = 256;  // longest line or record

  OutputFile() : buffer_(kBufferSize) {}
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      *error = "cannot create '" + path + "': " + std::strerror(errno);
      return -1;
    }
    return 0;
  }

  // Room for one record of at most kMaxRecord bytes, or nullptr when the
  // buffer could not be emptied; Commit says how much of it was used.
  char* Reserve(std::string* error) {
    if (buffer_.size() - used_ < kMaxRecord && Flush(error) != 0) return nullptr;
    return buffer_.data() + used_;
  }
  void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  int Write(std::string_view bytes, std::string* error) {
    while (!bytes.empty()) {
      if (used_ == buffer_.size() && Flush(error) != 0) return -1;
      const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
    }
    return 0;
  }

  int Close(std::string* error) {
    const int flushed = Flush(error);
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (flushed != 0) return -1;
    if (closed != 0) {
      *error = std::string("cannot close the output: ") + std::strerror(errno);
      return -1;
    }
    return 0;
  }

 private:
  int Flush(std::string* error) {
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
      *error = std::string("cannot write the output: ") + std::strerror(errno);
      return -1;
    }
    used_ = 0;
    return 0;
  }

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

char* PutInt(char* p, std::int64_t value) {
  return std::to_chars(p, p + 24, value).ptr;
}

// Writes numerator / 8192 exactly: 8192 is 2^13, so 13 decimals always
// suffice. Trailing zeros are dropped, one decimal is kept ("1.0", "-0.5").
char* PutEighths(char* p, std::int64_t numerator) {
  if (numerator < 0) {
    *p++ = '-';
    numerator = -numerator;
  }
  p = PutInt(p, numerator / 8192);
  *p++ = '.';
  std::int64_t fraction = (numerator % 8192) * 1220703125;  // * 10^13 / 8192
  char digits[13];
  for (int i = 12; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  int count = 13;
  while (count > 1 && digits[count - 1] == '0') --count;
  std::memcpy(p, digits, static_cast<std::size_t>(count));
  return p + count;
}

// Acceleration in g: counts / 8192.
char* PutG(char* p, std::int16_t counts) { return PutEighths(p, counts); }

// Angular rate in deg/s: counts / 65.536 = counts * 125 / 8192.
char* PutDps(char* p, std::int16_t counts) {
  return PutEighths(p, static_cast<std::int64_t>(counts) * 125);
}

// Time of sample n in seconds, exactly, with two decimals.
// Writes value / 10^decimals with exactly `decimals` decimals ("-0.004").
char* PutFixed(char* p, std::int64_t value, int decimals) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (value < 0) *p++ = '-';
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  p = std::to_chars(p, p + 24, magnitude / scale).ptr;
  *p++ = '.';
  std::uint64_t fraction = magnitude % scale;
  for (int i = decimals - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return p + decimals;
}

// Time of sample n in seconds, rounded to the millisecond, three decimals.
char* PutMilliseconds(char* p, std::uint64_t n, std::uint64_t rate) {
  return PutFixed(p, static_cast<std::int64_t>((n * 2000 + rate) / (2 * rate)), 3);
}

// Time of sample n at `rate` samples per second: exactly, with two decimals,
// when the rate divides 100; otherwise rounded to the millisecond, with
// three.
char* PutTime(char* p, std::uint64_t n, std::uint64_t rate) {
  if (100 % rate == 0) {
    p = PutInt(p, static_cast<std::int64_t>(n / rate));
    const unsigned hundredths = static_cast<unsigned>(n % rate) * static_cast<unsigned>(100 / rate);
    *p++ = '.';
    *p++ = static_cast<char>('0' + hundredths / 10);
    *p++ = static_cast<char>('0' + hundredths % 10);
    return p;
  }
  return PutMilliseconds(p, n, rate);
}

// An integer right-aligned in at least `width` characters, blanks before it.
char* PutPadded(char* p, std::int64_t value, int width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  for (int i = length; i < width; ++i) *p++ = ' ';
  std::memcpy(p, digits, static_cast<std::size_t>(length));
  return p + length;
}

// The sample index as a 16-bit counter that wraps from 32767 to -32768.
std::int16_t SequenceNumber(std::uint64_t n) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
}

char* PutLittleEndian16(char* p, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  *p++ = static_cast<char>(bits & 0xFF);
  *p++ = static_cast<char>(bits >> 8);
  return p;
}

std::string DefaultHeader(Form form, Lead lead) {
  if (form == Form::kLogger) return "time_s,ax,ay,az,gx,gy,gz";
  const std::string first = lead == Lead::kTime ? "time_s" : "seqno";
  if (form == Form::kReal) return first + ",ax_g,ay_g,az_g,gx_dps,gy_dps,gz_dps";
  return first + ",accX,accY,accZ,gyroX,gyroY,gyroZ";
}

// The samples of a scenario in seconds, as one form's sensor senses them,
// with the sensor's noise; the scenario repeats as needed.
class TimedGenerator {
 public:
  explicit TimedGenerator(const Arguments& args)
      : args_(args),
        random_(args.seed),
        length_(std::max<std::uint64_t>(1, FirstSampleAt(ScenarioMilliseconds(args), args.rate))),
        mounting_(args.form == Form::kPadded9 ? kYDown : kZDown),
        imperfections_(ImperfectionsOf(args)),
        noise_(static_cast<std::int32_t>(args.noise)) {}

  std::uint64_t length() const { return length_; }

  // The next sample in g and deg/s, in the sensor's frame.
  Motion Next() { return Sensed(TimedMotion(args_, index_++ % length_), mounting_, imperfections_); }

  // Noise for one value, in the output's least step.
  std::int32_t Noise() { return random_.Noise(noise_); }

 private:
  const Arguments& args_;
  Random random_;
  std::uint64_t length_;
  Mounting mounting_;
  Imperfections imperfections_;
  std::int32_t noise_;
  std::uint64_t index_ = 0;
};

// brelvik's counts of a sensed motion: acceleration x, y, z, then angular
// rate x, y, z, each with its noise.
Sample CountsOf(const Motion& m, TimedGenerator* generator) {
  Sample sample;
  for (int axis = 0; axis < 3; ++axis) sample.acc[axis] = ToCounts(m.acc[axis] * kCountsPerG, generator->Noise());
  for (int axis = 0; axis < 3; ++axis) {
    sample.gyro[axis] = ToCounts(m.gyro[axis] * kCountsPerDps, generator->Noise());
  }
  return sample;
}

// The nine columns of padded9: the 16 g accelerometer, the gyroscope and the
// 8 g accelerometer, in that order, each value with its noise.
char* PutPadded9(char* p, const Motion& m, TimedGenerator* generator) {
  std::int32_t values[9];
  for (int axis = 0; axis < 3; ++axis) {
    values[axis] = RoundAndClip(m.acc[axis] * 256.0, generator->Noise(), -4096, 4095);
  }
  for (int axis = 0; axis < 3; ++axis) {
    values[3 + axis] = RoundAndClip(m.gyro[axis] * 16.384, generator->Noise(), -32768, 32767);
  }
  for (int axis = 0; axis < 3; ++axis) {
    values[6 + axis] = RoundAndClip(m.acc[axis] * 1024.0, generator->Noise(), -8192, 8191);
  }
  for (int i = 0; i < 9; ++i) {
    if (i > 0) *p++ = ',';
    p = PutPadded(p, values[i], 4);
  }
  *p++ = ';';
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// A logger row after its time: m/s^2 in thousandths (within +-16 g) and
// rad/s in ten-thousandths (within +-2000 deg/s), each value with its noise.
char* PutLoggerValues(char* p, const Motion& m, TimedGenerator* generator) {
  constexpr std::int32_t kAccLimit = 156906;  // 16 g in mm/s^2
  constexpr std::int32_t kGyroLimit = 349065;  // 2000 deg/s in 0.1 mrad/s
  for (int axis = 0; axis < 3; ++axis) {
    const double milli = m.acc[axis] * kStandardGravity * 1000.0;
    *p++ = ',';
    p = PutFixed(p, RoundAndClip(milli, generator->Noise(), -kAccLimit, kAccLimit), 3);
  }
  for (int axis = 0; axis < 3; ++axis) {
    const double tenThousandths = m.gyro[axis] * kRadiansPerDegree * 10000.0;
    *p++ = ',';
    p = PutFixed(p, RoundAndClip(tenThousandths, generator->Noise(), -kGyroLimit, kGyroLimit), 4);
  }
  *p++ = '\n';
  return p;
}

// Writes one sample of brelvik's own forms.
char* PutCounts(char* p, const Arguments& args, Lead lead, std::uint64_t n, const Sample& s) {
  switch (args.form) {
    case Form::kDataSet:
      for (auto v : s.acc) p = PutLittleEndian16(p, v);
      for (auto v : s.gyro) p = PutLittleEndian16(p, v);
      break;
    case Form::kInteger:
    case Form::kReal:
    case Form::kPadded9:
    case Form::kLogger:
      p = lead == Lead::kTime ? PutTime(p, n, args.rate) : PutInt(p, SequenceNumber(n));
      for (auto v : s.acc) {
        *p++ = ',';
        p = args.form == Form::kReal ? PutG(p, v) : PutInt(p, v);
      }
      for (auto v : s.gyro) {
        *p++ = ',';
        p = args.form == Form::kReal ? PutDps(p, v) : PutInt(p, v);
      }
      *p++ = '\n';
      break;
  }
  return p;
}

int WriteRecording(const Arguments& args, std::string* error) {
  OutputFile out;
  if (out.Open(args.output, error) != 0) return -1;

  Lead lead = args.lead;
  if (lead == Lead::kDefault) lead = args.form == Form::kReal ? Lead::kTime : Lead::kSeqno;

  if (args.form == Form::kDataSet) {
    // Magic text, its terminating zero, two unused bytes, then the int32
    // offset of the first record (24), little-endian.
    static constexpr char kHeader[24] = {'Q', 'K', ' ', 'D', 'a', 't', 'a', 'S', 'e', 't', ' ', 'V',
                                         '1', '.', '0', '.', '0', 0,   0,   0,   24,  0,   0,   0};
    if (out.Write(std::string_view(kHeader, sizeof kHeader), error) != 0) return -1;
  } else if (args.form != Form::kPadded9) {
    const std::string header = args.headerGiven ? args.header : DefaultHeader(args.form, lead);
    if (!header.empty() && (out.Write(header, error) != 0 || out.Write("\n", error) != 0)) {
      return -1;
    }
  }

  // The original scenarios at 50 samples per second in brelvik's counts
  // keep their sample-by-sample definition; the random one has no timing.
  const bool original = IsCountsForm(args.form) &&
                        (args.scenario == Scenario::kRandom ||
                         (args.rate == kSampleRate &&
                          (args.scenario == Scenario::kFall || args.scenario == Scenario::kWalk)));
  const std::int32_t noise = static_cast<std::int32_t>(args.noise);
  if (original) {
    const std::uint64_t count =
        args.samplesGiven ? args.samples : Generator::ScenarioLength(args.scenario);
    Generator generator(args.scenario, args.seed, noise, ImperfectionsOf(args));
    for (std::uint64_t n = 0; n < count; ++n) {
      const Sample s = generator.Next();
      char* p = out.Reserve(error);
      if (p == nullptr) return -1;
      out.Commit(PutCounts(p, args, lead, n, s));
    }
    return out.Close(error);
  }

  TimedGenerator generator(args);
  const std::uint64_t count = args.samplesGiven ? args.samples : generator.length();
  for (std::uint64_t n = 0; n < count; ++n) {
    const Motion m = generator.Next();
    char* p = out.Reserve(error);
    if (p == nullptr) return -1;
    switch (args.form) {
      case Form::kPadded9:
        p = PutPadded9(p, m, &generator);
        break;
      case Form::kLogger:
        p = PutMilliseconds(p, n, args.rate);
        p = PutLoggerValues(p, m, &generator);
        break;
      case Form::kInteger:
      case Form::kReal:
      case Form::kDataSet:
        p = PutCounts(p, args, lead, n, CountsOf(m, &generator));
        break;
    }
    out.Commit(p);
  }
  return out.Close(error);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (ParseArguments(argc, argv, &args, &error) != 0) {
    std::fprintf(stderr, "make_recording: %s\nTry 'make_recording --help'.\n", error.c_str());
    return 2;
  }
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (WriteRecording(args, &error) != 0) {
    std::fprintf(stderr, "make_recording: %s\n", error.c_str());
    std::remove(args.output.c_str());
    return 1;
  }
  return 0;
}
