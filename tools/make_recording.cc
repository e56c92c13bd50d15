// make_recording: writes synthetic inertial-sensor recordings for brelvik.
//
// The program generates a stream of accelerometer and gyroscope samples and
// writes it in one of several layouts: brelvik's own integer and real text
// recordings and binary data sets (8192 counts per g, 65.536 counts per
// degree per second, 50 samples per second by default), the nine-column
// padded layout of a public fall dataset (200 samples per second), a
// logger's table in m/s^2 and rad/s (100 samples per second), or the layouts
// of six more public fall datasets (kfall, mobifall, umafall, weda,
// fallalld, smartfallmm), each in its own units, rates and line ends, some
// in two files.
//
// In the dataset layouts the accelerometer and the gyroscope may each have
// their own rate (any number of thousandths of a sample per second), start
// and timing (regular, jittered, in bursts), and the samples are the motion
// at exactly the time each row carries, so that a reader that resamples
// them can be checked against the scenario. Defects can be planted on given
// rows (a malformed number, an empty field, a short line, a time that goes
// back, a gap) or files (a given number of rows, a header alone, an empty
// file), for testing how readers report them.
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
// platforms), phases and times are kept as exact integer ratios (the data
// set layouts' times as integer nanoseconds), reals are printed by exact
// integer arithmetic, and files are written in binary mode.
// The same arguments therefore give the same bytes on every machine.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    "                       (default: one scenario). The dataset layouts last as\n"
    "                       long as N samples of the accelerometer: kfall and\n"
    "                       fallalld then have N rows\n"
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
    "                       kfall, mobifall, umafall, weda, fallalld, smartfallmm\n"
    "                                the layouts of six public fall datasets, in\n"
    "                                their units; mobifall, weda, fallalld and\n"
    "                                smartfallmm write two files (see \"The dataset\n"
    "                                layouts\")\n"
    "                       (default: int)\n"
    "  --rate HZ            samples per second, a whole number from 1 to 100000; in\n"
    "                       the dataset layouts a number above 0 and at most 500\n"
    "                       with up to 3 decimals, for both streams (default: 50 for\n"
    "                       int, real and dataset, 200 for padded9, 100 for logger;\n"
    "                       for the dataset layouts see below)\n"
    "  --acc-rate HZ        the accelerometer's and the gyroscope's rates, as --rate,\n"
    "  --gyro-rate HZ       where the gyroscope has times of its own (mobifall,\n"
    "                       umafall, weda, smartfallmm)\n"
    "  --gyro-lag S         the gyroscope's first sample comes S seconds after the\n"
    "                       accelerometer's (signed, up to 3 decimals; negative:\n"
    "                       before); the stream that starts first starts at time 0\n"
    "                       (mobifall, umafall, weda, smartfallmm)\n"
    "  --timing T           when the samples of a dataset layout's streams are\n"
    "                       taken, sample k of a stream at its start + k / rate:\n"
    "                       regular  at those times\n"
    "                       jitter   every sample after the first delayed by a\n"
    "                                uniform draw of 0 up to a quarter of the period\n"
    "                       bursts   in groups of 5: the group's first sample\n"
    "                                delayed by a draw of 0 up to one period (none\n"
    "                                for the first group), each next one 1 or 2 ms\n"
    "                                after the one before (rates up to 200)\n"
    "                       The draws are seeded by --seed. fallalld: regular only\n"
    "  --line-end LE        lf or crlf: the line ends of a dataset layout\n"
    "  --crlf               same as --line-end crlf\n"
    "  --defect D           plants a fault in a dataset recording; repeatable, at\n"
    "                       most one on each row and on each file. D is\n"
    "                       [acc:|gyro:]WHAT, in the accelerometer's stream (the\n"
    "                       default) or the gyroscope's, ROW counting that stream's\n"
    "                       data rows from 1 (kfall and fallalld: the file's rows):\n"
    "                       number@ROW       the row's x value is \"1.012.598.156\"\n"
    "                       empty-field@ROW  the row's x field is empty\n"
    "                       short-line@ROW   the row ends after its x field\n"
    "                       backwards@ROW    the row's time lies halfway between\n"
    "                                        those of the two rows before it, so\n"
    "                                        it goes back (ROW at least 3)\n"
    "                       gap=S@ROW        this row and all after it come S\n"
    "                                        seconds later (ROW at least 2): the\n"
    "                                        samples that would lie in the gap are\n"
    "                                        missing\n"
    "                       rows=N           the stream has N rows, its times and\n"
    "                                        the scenario going on as needed\n"
    "                                        (fallalld: files of unequal length)\n"
    "                       stub             the header alone, no rows (no bytes\n"
    "                                        where the layout has no header)\n"
    "                       empty-file       a file of no bytes\n"
    "                       In umafall acc: and gyro: are the waist tag's sensors,\n"
    "                       stub and empty-file its one file; fallalld has no times\n"
    "                       for backwards and gap\n"
    "  --waist-id N         umafall: the Sensor_ID of the waist tag, 1 to 4\n"
    "                       (default: 2)\n"
    "  --interleave         umafall: the rows of all sensors in the order of their\n"
    "                       times (default: each sensor's rows together, as the\n"
    "                       published files have them)\n"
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
    "                       count; for logger 0.001 m/s^2 and 0.0001 rad/s; for the\n"
    "                       dataset layouts 0.001 g and 0.01 deg/s, added before\n"
    "                       the value is rounded); 0 for none (default: 6 for int,\n"
    "                       real and dataset, 1 for padded9, 10 for logger, 2 for\n"
    "                       the dataset layouts)\n"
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
    "The dataset layouts. Time 0 is the first sample of the stream that starts\n"
    "first; every stream ends before the scenario does (or --samples). Each row\n"
    "carries its time rounded down to its layout's clock, and its values are the\n"
    "motion at exactly that time, rounded to the layout's step (halves away from\n"
    "zero) and clipped to the range of the dataset's sensor; the scenario repeats\n"
    "past its end. \"Shortest\" numbers have as few decimals as show them exactly,\n"
    "and at least one (\"0.0\", \"0.01\", \"-0.25\").\n"
    "  kfall        one .csv, header \"TimeStamp(s),FrameCounter,AccX,AccY,AccZ,\n"
    "               GyrX,GyrY,GyrZ,EulerX,EulerY,EulerZ\", LF. TimeStamp: seconds,\n"
    "               whole microseconds, shortest, the time plus one period (the\n"
    "               first row 0.01 at 100 samples per second); FrameCounter counts\n"
    "               the rows from 1; acceleration in g (within +-4 g) and angular\n"
    "               rate in deg/s, shortest with at most 3 decimals; Euler angles\n"
    "               0.0. The sensor as padded9's (standing still: -1 g on y).\n"
    "               100 samples per second, regular.\n"
    "  mobifall     -o names the accelerometer's file, which must contain \"_acc_\"\n"
    "               in its name (FOL_acc_2_1.txt); the gyroscope's has \"_gyro_\"\n"
    "               there (FOL_gyro_2_1.txt). Each: 13 \"#\" lines, 2 empty lines,\n"
    "               \"@DATA\", then \"timestamp, x, y, z\", CR LF. timestamp: the\n"
    "               phone's clock in nanoseconds, whole microseconds, 75970684000\n"
    "               at time 0; acceleration in m/s^2 (6 decimals at most, within\n"
    "               +-2 g), angular rate in rad/s (7 decimals at most), shortest,\n"
    "               below 0.001 as \"6.1086E-4\". A phone upright in a pocket: its\n"
    "               x = y, y = z, z = x (standing still: +9.80665 on y).\n"
    "               Accelerometer 87, gyroscope 200 samples per second, jittered,\n"
    "               the gyroscope starting 0.09 s before the accelerometer.\n"
    "  umafall      one .csv: 41 lines of \"%\" comments (a table maps each\n"
    "               Sensor_ID to its position) and empty lines, padded with blanks\n"
    "               to 83 and 84 characters, then rows \"TimeStamp;SampleNo;X;Y;Z;\n"
    "               SensorType;SensorID\", LF. TimeStamp: milliseconds, 100 at\n"
    "               time 0; SensorType 0 accelerometer (g), 1 gyroscope (deg/s),\n"
    "               2 magnetometer (uT); SampleNo counts each sensor's rows from 1\n"
    "               (the tags' accelerometers from 0). Values are exact: g in\n"
    "               steps of 1/4096 (the phone's 1/8192), deg/s of 1/128, uT of\n"
    "               1/64, whole numbers without a point. Sensor ID 0: a phone as\n"
    "               mobifall's, accelerometer only, 200 samples per second. IDs\n"
    "               1-4: tags with all three sensors at 20 samples per second; the\n"
    "               waist tag (--waist-id; the rate, lag and timing options set\n"
    "               its accelerometer and gyroscope) senses the scenario, x up\n"
    "               (x = z, y = x, z = y: standing still +1 g on x), its\n"
    "               gyroscope starting 0.002 s after its accelerometer; the\n"
    "               others (chest, wrist, ankle, in the order of their IDs) stand\n"
    "               still with z up, y down and x down; magnetometers read a\n"
    "               constant field. All jittered but the waist tag's\n"
    "               accelerometer and gyroscope, which follow --timing. Rows\n"
    "               come sensor by sensor: the phone, then for each ID from 1 to\n"
    "               4 the accelerometer, gyroscope and magnetometer.\n"
    "  weda         -o names X_accel.csv, the gyroscope's file is X_gyro.csv. A\n"
    "               header line (\"accel_time_list,accel_x_list,accel_y_list,\n"
    "               accel_z_list\", \"gyro_...\" for the gyroscope), then\n"
    "               \"time,x,y,z\", LF. time: seconds, whole milliseconds,\n"
    "               shortest, 0.0 at time 0; acceleration in m/s^2 (within +-4 g)\n"
    "               and angular rate in rad/s with one decimal, \"-0.0\" for a small\n"
    "               negative value. The watch on a hanging arm, its x axis down\n"
    "               along the forearm, its z axis forward (standing still: -9.8\n"
    "               on x). Accelerometer 50, gyroscope 49.5 samples\n"
    "               per second, in bursts, both starting at 0.\n"
    "  fallalld     -o names X_A.dat, the gyroscope's file is X_G.dat: no header,\n"
    "               no time, \"x,y,z\" in counts, LF; 0.000244 g and 0.07 deg/s per\n"
    "               count, within 16 bits. Row i of both files is the sample at\n"
    "               i / rate seconds (to the nanosecond below), 238 samples per\n"
    "               second. The sensor as umafall's waist tag.\n"
    "  smartfallmm  -o names .../accelerometer/S/X.csv, the gyroscope's file is\n"
    "               .../gyroscope/S/X.csv (the last folder named \"accelerometer\"\n"
    "               renamed; the folders are made as needed). No header; rows\n"
    "               \"epoch,time,elapsed,x,y,z\", LF. epoch: Unix time in whole\n"
    "               milliseconds, 1659711950449 at time 0; time: the same as the\n"
    "               local time 5 hours behind UTC, \"2022-08-05T10:05:50.449\";\n"
    "               elapsed: seconds since the file's first row, shortest;\n"
    "               acceleration in g (within +-2 g) and angular rate in deg/s\n"
    "               (within +-125 deg/s), shortest with at most 3 decimals. The\n"
    "               sensor's x = z, y = -y, z = x (standing still: +1 g on x).\n"
    "               Accelerometer 25, gyroscope 32.258 samples per second,\n"
    "               regular, the gyroscope starting 0.147 s before the\n"
    "               accelerometer.\n"
    "\n"
    "Exit status: 0 on success, 1 when the output cannot be written, 2 on a usage\n"
    "error.\n";

enum class Form {
  kInteger,
  kReal,
  kDataSet,
  kPadded9,
  kLogger,
  // The layouts of public fall datasets.
  kKFall,
  kMobiFall,
  kUmaFall,
  kWeda,
  kFallAllD,
  kSmartFallMM
};
enum class Scenario { kFall, kWalk, kRandom, kStill, kImpact, kTurn, kSine, kFall15, kShake };
enum class Lead { kDefault, kSeqno, kTime };
// When the samples of a dataset layout's stream are taken (--timing).
enum class Timing { kDefault, kRegular, kJitter, kBursts };
enum class LineEnd { kDefault, kLf, kCrLf };

// A fault planted in a dataset recording (--defect).
enum class DefectKind { kNumber, kEmptyField, kShortLine, kBackwards, kGap, kRows, kStub, kEmptyFile };

struct Defect {
  DefectKind kind = DefectKind::kNumber;
  bool gyro = false;         // in the gyroscope's stream ("gyro:"), else the accelerometer's
  bool streamNamed = false;  // "acc:" or "gyro:" was written
  std::uint64_t row = 0;     // the 1-based data row it lies on; for rows=N, N
  std::uint64_t gapMs = 0;   // gap=S: S in milliseconds
  std::string text;          // as given, for messages
};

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
  // --rate as given, read once the form is known.
  std::string rateText;
  bool rateGiven = false;
  std::uint64_t rateMilliHz = 0;  // --rate of a dataset layout
  // The dataset layouts: each stream's rate in thousandths of a sample per
  // second, the gyroscope's start after the accelerometer's in milliseconds
  // (signed), and the other choices; 0 and kDefault until settled by the
  // layout's default.
  std::uint64_t accMilliHz = 0;
  std::uint64_t gyroMilliHz = 0;
  std::int64_t gyroLagMs = 0;
  bool lagGiven = false;
  Timing timing = Timing::kDefault;
  LineEnd lineEnd = LineEnd::kDefault;
  std::vector<Defect> defects;
  std::uint64_t waistId = 0;
  bool interleave = false;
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

// The layouts of the public fall datasets.
bool IsDatasetForm(Form form) {
  return form == Form::kKFall || form == Form::kMobiFall || form == Form::kUmaFall || form == Form::kWeda ||
         form == Form::kFallAllD || form == Form::kSmartFallMM;
}

// The dataset layouts whose gyroscope has a stream of its own, with its own
// rate and times.
bool HasGyroStream(Form form) {
  return form == Form::kMobiFall || form == Form::kUmaFall || form == Form::kWeda || form == Form::kSmartFallMM;
}

// Each dataset layout's defaults: the streams' rates (thousandths of a
// sample per second; the gyroscope's 0 where each row holds both), the
// gyroscope's start after the accelerometer's, the timing and line ends.
struct DatasetDefaults {
  std::uint64_t accMilliHz;
  std::uint64_t gyroMilliHz;
  std::int64_t gyroLagMs;
  Timing timing;
  LineEnd lineEnd;
};

DatasetDefaults DefaultsOf(Form form) {
  switch (form) {
    case Form::kMobiFall:
      return {87000, 200000, -90, Timing::kJitter, LineEnd::kCrLf};
    case Form::kUmaFall:
      return {20000, 20000, 2, Timing::kJitter, LineEnd::kLf};
    case Form::kWeda:
      return {50000, 49500, 0, Timing::kBursts, LineEnd::kLf};
    case Form::kFallAllD:
      return {238000, 0, 0, Timing::kRegular, LineEnd::kLf};
    case Form::kSmartFallMM:
      return {25000, 32258, -147, Timing::kRegular, LineEnd::kLf};
    default:
      break;
  }
  return {100000, 0, 0, Timing::kRegular, LineEnd::kLf};  // kfall
}

// One --defect: [acc:|gyro:]KIND[=VALUE][@ROW]. Returns false when it is
// malformed.
bool ParseDefect(std::string_view text, Defect* d) {
  d->text = std::string(text);
  if (text.substr(0, 4) == "acc:") {
    d->streamNamed = true;
    text.remove_prefix(4);
  } else if (text.substr(0, 5) == "gyro:") {
    d->streamNamed = true;
    d->gyro = true;
    text.remove_prefix(5);
  }
  const std::size_t at = text.find('@');
  const bool hasRow = at != std::string_view::npos;
  const std::string_view row = hasRow ? text.substr(at + 1) : std::string_view();
  text = text.substr(0, at);
  const std::size_t eq = text.find('=');
  const bool hasValue = eq != std::string_view::npos;
  const std::string_view value = hasValue ? text.substr(eq + 1) : std::string_view();
  const std::string_view kind = text.substr(0, eq);
  if (kind == "number") {
    d->kind = DefectKind::kNumber;
  } else if (kind == "empty-field") {
    d->kind = DefectKind::kEmptyField;
  } else if (kind == "short-line") {
    d->kind = DefectKind::kShortLine;
  } else if (kind == "backwards") {
    d->kind = DefectKind::kBackwards;
  } else if (kind == "gap") {
    d->kind = DefectKind::kGap;
  } else if (kind == "rows") {
    d->kind = DefectKind::kRows;
  } else if (kind == "stub") {
    d->kind = DefectKind::kStub;
  } else if (kind == "empty-file") {
    d->kind = DefectKind::kEmptyFile;
  } else {
    return false;
  }
  const bool onRow = d->kind != DefectKind::kRows && d->kind != DefectKind::kStub &&
                     d->kind != DefectKind::kEmptyFile;
  const bool takesValue = d->kind == DefectKind::kGap || d->kind == DefectKind::kRows;
  if (hasRow != onRow || hasValue != takesValue) return false;
  if (onRow && (!ParseUnsigned(row, &d->row) || d->row < 1 || d->row > 1000000000)) return false;
  if (d->kind == DefectKind::kBackwards && d->row < 3) return false;
  if (d->kind == DefectKind::kGap) {
    if (!ParseThousandths(value, &d->gapMs) || d->gapMs == 0 || d->gapMs > 3600000 || d->row < 2) return false;
  }
  if (d->kind == DefectKind::kRows && (!ParseUnsigned(value, &d->row) || d->row > 1000000000)) return false;
  return true;
}

// Checks the options of a dataset layout and settles their defaults.
// Returns 0, or -1 with `error` set.
int SettleDataset(Arguments* args, std::string* error) {
  const Form form = args->form;
  const bool kfall = form == Form::kKFall, fallalld = form == Form::kFallAllD, umafall = form == Form::kUmaFall;
  if (args->headerGiven || args->lead != Lead::kDefault) {
    *error = "--header, --lead and --seqno do not apply to the dataset forms (their headers and columns are fixed)";
    return -1;
  }
  if (!HasGyroStream(form) && (args->accMilliHz != 0 || args->gyroMilliHz != 0 || args->lagGiven)) {
    *error = "--acc-rate, --gyro-rate and --gyro-lag apply to mobifall, umafall, weda and smartfallmm, whose "
             "gyroscope has times of its own (kfall and fallalld take --rate)";
    return -1;
  }
  if (!umafall && (args->waistId != 0 || args->interleave)) {
    *error = "--waist-id and --interleave apply to umafall only";
    return -1;
  }
  const DatasetDefaults defaults = DefaultsOf(form);
  const std::uint64_t rate = args->rateMilliHz;
  if (args->accMilliHz == 0) args->accMilliHz = rate != 0 ? rate : defaults.accMilliHz;
  if (args->gyroMilliHz == 0) args->gyroMilliHz = rate != 0 ? rate : defaults.gyroMilliHz;
  if (!HasGyroStream(form)) args->gyroMilliHz = args->accMilliHz;
  if (!args->lagGiven) args->gyroLagMs = defaults.gyroLagMs;
  if (args->timing == Timing::kDefault) args->timing = defaults.timing;
  if (args->lineEnd == LineEnd::kDefault) args->lineEnd = defaults.lineEnd;
  if (args->waistId == 0) args->waistId = 2;
  if (args->noise < 0) args->noise = 2;
  if (args->peakMilliG == 0) args->peakMilliG = args->scenario == Scenario::kFall15 ? 13000 : 12000;
  if (fallalld && args->timing != Timing::kRegular) {
    *error = "fallalld has no times: its rows are regular (--timing regular)";
    return -1;
  }
  if (args->timing == Timing::kBursts && std::max(args->accMilliHz, args->gyroMilliHz) > 200000) {
    *error = "--timing bursts needs rates of at most 200 samples per second";
    return -1;
  }
  if (args->scenario == Scenario::kSine && 2 * args->sineMilliHz >= args->accMilliHz) {
    *error = "--sine-hz must lie below half the accelerometer's rate";
    return -1;
  }
  if (args->samplesGiven && args->samples > args->accMilliHz * 1000) {
    *error = "--samples: the recording would last more than 1000000 seconds";
    return -1;
  }
  for (std::size_t i = 0; i < args->defects.size(); ++i) {
    const Defect& d = args->defects[i];
    const bool onRow = d.kind != DefectKind::kRows && d.kind != DefectKind::kStub && d.kind != DefectKind::kEmptyFile;
    const bool timed = d.kind == DefectKind::kBackwards || d.kind == DefectKind::kGap;
    if (fallalld && timed) {
      *error = "--defect " + d.text + ": fallalld has no times";
      return -1;
    }
    if (kfall && d.gyro) {
      *error = "--defect " + d.text + ": kfall has one stream, each row holding both sensors (no gyro:)";
      return -1;
    }
    if (umafall && d.streamNamed && !onRow && d.kind != DefectKind::kRows) {
      *error = "--defect " + d.text + ": umafall has one file (stub and empty-file take no acc: or gyro:)";
      return -1;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const Defect& e = args->defects[j];
      const bool eOnRow = e.kind != DefectKind::kRows && e.kind != DefectKind::kStub &&
                          e.kind != DefectKind::kEmptyFile;
      // Where each lies: 0 the accelerometer's stream, 1 the gyroscope's, 2 all
      // of umafall's one file.
      const auto place = [umafall](const Defect& x) {
        if (umafall && (x.kind == DefectKind::kStub || x.kind == DefectKind::kEmptyFile)) return 2;
        return x.gyro ? 1 : 0;
      };
      const bool clash = onRow ? eOnRow && d.gyro == e.gyro && d.row == e.row
                               : !eOnRow && (place(d) == place(e) || place(d) == 2 || place(e) == 2);
      if (!clash) continue;
      *error = "--defect " + d.text + " and " + e.text + " fall on the same " + (onRow ? "row" : "file");
      return -1;
    }
    if (d.kind == DefectKind::kBackwards) {
      for (const Defect& e : args->defects) {
        if (e.kind == DefectKind::kBackwards && e.gyro == d.gyro && e.row + 1 == d.row) {
          *error = "--defect " + d.text + " follows another backwards row: leave a row between them";
          return -1;
        }
      }
    }
  }
  return 0;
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
    if (name == "--crlf" || name == "--interleave") {
      if (hasInlineValue) {
        *error = "option " + std::string(name) + " takes no value";
        return -1;
      }
      if (name == "--crlf") {
        args->lineEnd = LineEnd::kCrLf;
      } else {
        args->interleave = true;
      }
      continue;
    }

    const bool takesValue = name == "-o" || name == "--output" || name == "--samples" ||
                            name == "--form" || name == "--scenario" || name == "--seed" ||
                            name == "--lead" || name == "--header" || name == "--rate" ||
                            name == "--peak-g" || name == "--sine-hz" || name == "--sine-g" ||
                            name == "--noise" || name == "--turn-s" || name == "--mount-roll" ||
                            name == "--mount-pitch" || name == "--gyro-bias" || name == "--acc-rate" ||
                            name == "--gyro-rate" || name == "--gyro-lag" || name == "--timing" ||
                            name == "--line-end" || name == "--defect" || name == "--waist-id";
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
      } else if (value == "kfall") {
        args->form = Form::kKFall;
      } else if (value == "mobifall") {
        args->form = Form::kMobiFall;
      } else if (value == "umafall") {
        args->form = Form::kUmaFall;
      } else if (value == "weda") {
        args->form = Form::kWeda;
      } else if (value == "fallalld") {
        args->form = Form::kFallAllD;
      } else if (value == "smartfallmm") {
        args->form = Form::kSmartFallMM;
      } else {
        *error = "--form must be int, real, dataset, padded9, logger, kfall, mobifall, umafall, weda, fallalld or "
                 "smartfallmm, got '" + std::string(value) + "'";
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
      args->rateText = std::string(value);  // read once the form is known
      args->rateGiven = true;
    } else if (name == "--acc-rate" || name == "--gyro-rate") {
      std::uint64_t* milliHz = name == "--acc-rate" ? &args->accMilliHz : &args->gyroMilliHz;
      if (!ParseThousandths(value, milliHz) || *milliHz == 0 || *milliHz > 500000) {
        *error = std::string(name) + " needs a number of samples per second above 0 and at most 500 with at most 3 "
                 "decimals, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--gyro-lag") {
      if (!ParseSignedThousandths(value, &args->gyroLagMs) || args->gyroLagMs < -3600000 ||
          args->gyroLagMs > 3600000) {
        *error = "--gyro-lag needs a number of seconds within +-3600 with at most 3 decimals, got '" +
                 std::string(value) + "'";
        return -1;
      }
      args->lagGiven = true;
    } else if (name == "--timing") {
      if (value == "regular") {
        args->timing = Timing::kRegular;
      } else if (value == "jitter") {
        args->timing = Timing::kJitter;
      } else if (value == "bursts") {
        args->timing = Timing::kBursts;
      } else {
        *error = "--timing must be regular, jitter or bursts, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--line-end") {
      if (value == "lf") {
        args->lineEnd = LineEnd::kLf;
      } else if (value == "crlf") {
        args->lineEnd = LineEnd::kCrLf;
      } else {
        *error = "--line-end must be lf or crlf, got '" + std::string(value) + "'";
        return -1;
      }
    } else if (name == "--defect") {
      Defect defect;
      if (!ParseDefect(value, &defect)) {
        *error = "--defect needs [acc:|gyro:] and one of number@ROW, empty-field@ROW, short-line@ROW, "
                 "backwards@ROW (ROW at least 3), gap=SECONDS@ROW (ROW at least 2), rows=N, stub or empty-file, "
                 "got '" + std::string(value) + "'";
        return -1;
      }
      args->defects.push_back(defect);
    } else if (name == "--waist-id") {
      if (!ParseUnsigned(value, &args->waistId) || args->waistId < 1 || args->waistId > 4) {
        *error = "--waist-id needs a sensor ID from 1 to 4, got '" + std::string(value) + "'";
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

  const bool dataset = IsDatasetForm(args->form);
  if (args->rateGiven) {
    const std::string& value = args->rateText;
    if (dataset) {
      if (!ParseThousandths(value, &args->rateMilliHz) || args->rateMilliHz == 0 || args->rateMilliHz > 500000) {
        *error = "--rate needs a number of samples per second above 0 and at most 500 with at most 3 decimals, "
                 "got '" + value + "'";
        return -1;
      }
    } else if (!ParseUnsigned(value, &args->rate) || args->rate < 1 || args->rate > 100000) {
      *error = "--rate needs a whole number of samples per second from 1 to 100000, got '" + value + "'";
      return -1;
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
  if (args->mountGiven && (args->form == Form::kPadded9 || dataset || args->scenario == Scenario::kRandom)) {
    *error = "--mount-roll and --mount-pitch apply to the int, real, dataset and logger forms, not to the random "
             "scenario";
    return -1;
  }
  if (args->biasGiven && args->scenario == Scenario::kRandom) {
    *error = "--gyro-bias does not apply to the random scenario";
    return -1;
  }

  if (dataset) return SettleDataset(args, error);
  const bool datasetOptions = args->accMilliHz != 0 || args->gyroMilliHz != 0 || args->lagGiven ||
                              args->timing != Timing::kDefault || args->lineEnd != LineEnd::kDefault ||
                              !args->defects.empty() || args->waistId != 0 || args->interleave;
  if (datasetOptions) {
    *error = "--acc-rate, --gyro-rate, --gyro-lag, --timing, --line-end, --crlf, --defect, --waist-id and "
             "--interleave apply to the dataset forms only (kfall, mobifall, umafall, weda, fallalld, smartfallmm)";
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
    default:
      break;  // the dataset layouts are written by WriteDataset
  }
  return p;
}

// ---------------------------------------------------------------------------
// The layouts of public fall datasets
//
// A dataset recording holds streams of samples: the accelerometer's and the
// gyroscope's, each at its own rate and times (in kfall and fallalld each row
// holds both), and in umafall those of other sensors too. Every sample lies
// at a time of the scenario's timeline, in whole nanoseconds from its start:
// the rates are thousandths of a sample per second and the jitter comes from
// a seeded generator, all in integer arithmetic. Each row carries its time
// rounded down to the layout's clock (microseconds, milliseconds), and its
// values are the motion at exactly that time: TimedMotion at one "sample"
// per nanosecond.

constexpr std::uint64_t kNsPerSecond = 1000000000;
constexpr std::uint64_t kNsPerMs = 1000000;
constexpr std::uint64_t kNsPerKilosecond = 1000 * kNsPerSecond;  // rates are in thousandths
constexpr std::uint64_t kBurstLength = 5;  // samples in one burst of --timing bursts

// The text that --defect number writes in place of a value.
constexpr std::string_view kBadNumber = "1.012.598.156";

// The time of sample k of a stream at `milliHz` thousandths of a sample per
// second, rounded down to the nanosecond, without overflow for any k of a
// recording of up to 10^6 s (milliHz is at most 500,000).
std::uint64_t RegularNs(std::uint64_t k, std::uint64_t milliHz) {
  return (k / milliHz) * kNsPerKilosecond + (k % milliHz) * kNsPerKilosecond / milliHz;
}

// A seed of its own for each stream, so that the streams' noise and timing
// do not depend on one another.
std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t stream) {
  Random random(seed ^ (0xD1B54A32D192ED03ull * (stream + 1)));
  return random.Next();
}

// The times of one stream's rows.
struct StreamPlan {
  std::uint64_t milliHz = 1000;  // thousandths of a sample per second
  std::uint64_t startNs = 0;     // the first sample's time
  Timing timing = Timing::kRegular;
  std::uint64_t tickNs = 1;      // the step of the layout's clock: rows carry whole ticks
  std::uint64_t endNs = 0;       // every row lies before this time...
  bool rowsGiven = false;        // ...unless the stream has exactly `rows` rows
  std::uint64_t rows = 0;
  std::uint64_t seed = 0;
  std::vector<Defect> defects;   // the gaps and backward times on its rows
};

// Yields the times of a stream's rows in ticks of its clock:
//   regular  sample k at start + k / rate;
//   jitter   the same, each sample after the first delayed by a uniform draw
//            of 0 up to a quarter of the period;
//   bursts   groups of kBurstLength samples: sample 5g at its regular time
//            delayed by a draw of 0 up to one period (none for the first
//            group), each next one of the group 1 or 2 ms after the one
//            before.
// The times always rise (the rates are bounded for that), except where
// --defect backwards puts a row halfway between the two before it. A gap of
// S seconds before row R delays that row and all after it by S.
class StreamClock {
 public:
  explicit StreamClock(const StreamPlan& plan)
      : plan_(plan), random_(plan.seed), periodNs_(RegularNs(1, plan.milliHz)) {}

  // The next row's time in ticks, or false after the last row.
  bool Next(std::uint64_t* ticks) {
    if (done_ || (plan_.rowsGiven && row_ >= plan_.rows)) return false;
    const std::uint64_t planned = Planned(row_);
    ++row_;
    for (const Defect& d : plan_.defects) {
      if (d.kind == DefectKind::kGap && d.row == row_) shiftNs_ += d.gapMs * kNsPerMs;
    }
    std::uint64_t now = (planned + shiftNs_) / plan_.tickNs;
    if (!plan_.rowsGiven && now * plan_.tickNs >= plan_.endNs) {
      done_ = true;
      return false;
    }
    for (const Defect& d : plan_.defects) {
      if (d.kind == DefectKind::kBackwards && d.row == row_) now = (beforeLast_ + last_) / 2;
    }
    beforeLast_ = last_;
    last_ = now;
    *ticks = now;
    return true;
  }

  // The 1-based number of the row that Next gave last.
  std::uint64_t row() const { return row_; }

  // The number of rows a plan gives.
  static std::uint64_t Count(const StreamPlan& plan) {
    StreamClock clock(plan);
    std::uint64_t ticks = 0;
    std::uint64_t rows = 0;
    while (clock.Next(&ticks)) ++rows;
    return rows;
  }

 private:
  std::uint64_t Planned(std::uint64_t k) {
    const std::uint64_t regular = plan_.startNs + RegularNs(k, plan_.milliHz);
    switch (plan_.timing) {
      case Timing::kJitter:
        return k == 0 ? regular : regular + random_.Next() % (periodNs_ / 4);
      case Timing::kBursts:
        if (k % kBurstLength == 0) {
          burstNs_ = k == 0 ? regular : regular + random_.Next() % periodNs_;
        } else {
          burstNs_ += (1 + random_.Next() % 2) * kNsPerMs;
        }
        return burstNs_;
      case Timing::kDefault:
      case Timing::kRegular:
        break;
    }
    return regular;
  }

  const StreamPlan& plan_;
  Random random_;
  std::uint64_t periodNs_;
  std::uint64_t row_ = 0;
  std::uint64_t shiftNs_ = 0;
  std::uint64_t burstNs_ = 0;
  std::uint64_t last_ = 0;
  std::uint64_t beforeLast_ = 0;
  bool done_ = false;
};

// The step of each layout's clock in nanoseconds.
std::uint64_t TickNs(Form form) {
  switch (form) {
    case Form::kKFall:
    case Form::kMobiFall:
      return 1000;
    case Form::kFallAllD:
      return 1;
    default:
      break;
  }
  return kNsPerMs;
}

// The length of a dataset recording: the scenario, or as long as --samples
// samples of the accelerometer last.
std::uint64_t RecordingNs(const Arguments& args) {
  if (args.samplesGiven) return RegularNs(args.samples, args.accMilliHz);
  return ScenarioMilliseconds(args) * kNsPerMs;
}

// The plan of the accelerometer's stream (which in kfall and fallalld is the
// rows' only one) or the gyroscope's, with the defects planted in it.
StreamPlan PlanOf(const Arguments& args, bool gyro) {
  StreamPlan plan;
  plan.milliHz = gyro ? args.gyroMilliHz : args.accMilliHz;
  const std::int64_t lag = HasGyroStream(args.form) ? args.gyroLagMs : 0;
  if (gyro && lag > 0) plan.startNs = static_cast<std::uint64_t>(lag) * kNsPerMs;
  if (!gyro && lag < 0) plan.startNs = static_cast<std::uint64_t>(-lag) * kNsPerMs;
  plan.timing = args.timing;
  plan.tickNs = TickNs(args.form);
  plan.endNs = RecordingNs(args);
  plan.seed = StreamSeed(args.seed, gyro ? 101 : 100);
  for (const Defect& d : args.defects) {
    if (d.gyro != gyro) continue;
    if (d.kind == DefectKind::kGap || d.kind == DefectKind::kBackwards) plan.defects.push_back(d);
    if (d.kind == DefectKind::kRows || d.kind == DefectKind::kStub) {
      plan.rowsGiven = true;
      plan.rows = d.kind == DefectKind::kRows ? d.row : 0;
    }
  }
  return plan;
}

// Checks that every defect planted on a row finds that row. Returns 0, or -1
// with `error` set.
int CheckDefectRows(const Arguments& args, std::string* error) {
  for (const bool gyro : {false, true}) {
    std::uint64_t rows = 0;
    bool counted = false;
    for (const Defect& d : args.defects) {
      if (d.gyro != gyro || d.row == 0 || d.kind == DefectKind::kRows) continue;
      if (!counted) {
        rows = StreamClock::Count(PlanOf(args, gyro));
        counted = true;
      }
      if (d.row > rows) {
        *error = "--defect " + d.text + ": the " + (gyro ? "gyroscope's" : "accelerometer's") + " stream has " +
                 std::to_string(rows) + " rows";
        return -1;
      }
    }
  }
  return 0;
}

// The body's motion at a time, as one sensor mounted on it senses it (its
// gyroscope bias included); a still sensor stands level throughout.
class MotionAt {
 public:
  MotionAt(const Arguments& args, const Mounting& mounting, bool still)
      : args_(args),
        mounting_(mounting),
        imperfections_(ImperfectionsOf(args)),
        still_(still),
        lengthNs_(std::max<std::uint64_t>(1, ScenarioMilliseconds(args) * kNsPerMs)) {
    args_.rate = kNsPerSecond;  // one sample per nanosecond
  }

  // The motion at `ns` nanoseconds; the scenario repeats.
  Motion operator()(std::uint64_t ns) const {
    Motion body{};
    body.acc[2] = 1.0;
    if (!still_) body = TimedMotion(args_, ns % lengthNs_);
    return Sensed(body, mounting_, imperfections_);
  }

 private:
  Arguments args_;
  Mounting mounting_;
  Imperfections imperfections_;
  bool still_;
  std::uint64_t lengthNs_;
};

// How a layout writes one sensor's values: the written integers per g (or
// deg/s, or uT), the range they are clipped to, and the step of the noise
// draws in g (deg/s, uT).
struct Channel {
  double perUnit;
  std::int64_t lowest;
  std::int64_t highest;
  double noiseStep;
};

// A value as written: an integer number of the layout's steps, and whether
// it lay below zero before rounding (weda writes "-0.0" then).
struct Written {
  std::int64_t value;
  bool negative;
};

// The value with its noise in the layout's steps, rounded to the nearest
// step (halves away from zero) and clipped.
Written Quantize(double value, std::int32_t noise, const Channel& c) {
  double x = (value + static_cast<double>(noise) * c.noiseStep) * c.perUnit;
  const bool negative = x < 0.0;
  if (x > 1e15) x = 1e15;  // far outside every range, and safe to convert
  if (x < -1e15) x = -1e15;
  std::int64_t rounded = x >= 0.0 ? static_cast<std::int64_t>(x + 0.5) : -static_cast<std::int64_t>(0.5 - x);
  rounded = std::clamp(rounded, c.lowest, c.highest);
  return {rounded, negative};
}

// The noise of one value: the sum of four uniform draws in -N..N steps.
struct Noisy {
  Random random;
  std::int32_t amplitude;
  std::int32_t Next() { return random.Noise(amplitude); }
};

// Accelerometer and gyroscope of each layout.
constexpr double kAccNoiseStep = 0.001;  // g
constexpr double kGyroNoiseStep = 0.01;  // deg/s

Channel AccChannel(Form form) {
  switch (form) {
    case Form::kKFall:
      return {1000.0, -4000, 4000, kAccNoiseStep};  // thousandths of g, +-4 g
    case Form::kMobiFall:
      return {kStandardGravity * 1e6, -19613300, 19613300, kAccNoiseStep};  // um/s^2, +-2 g
    case Form::kUmaFall:
      return {4096.0, -65536, 65536, kAccNoiseStep};  // 1/4096 g, +-16 g
    case Form::kWeda:
      return {kStandardGravity * 10.0, -392, 392, kAccNoiseStep};  // 0.1 m/s^2, +-4 g
    case Form::kFallAllD:
      return {1.0 / 0.000244, -32768, 32767, kAccNoiseStep};  // 0.000244 g, 16 bits
    default:
      break;
  }
  return {1000.0, -2000, 2000, kAccNoiseStep};  // smartfallmm: thousandths of g, +-2 g
}

Channel GyroChannel(Form form) {
  switch (form) {
    case Form::kKFall:
      return {1000.0, -2000000, 2000000, kGyroNoiseStep};  // thousandths of deg/s, +-2000 deg/s
    case Form::kMobiFall:
      return {kRadiansPerDegree * 1e7, -349065850, 349065850, kGyroNoiseStep};  // 1e-7 rad/s
    case Form::kUmaFall:
      return {128.0, -256000, 256000, kGyroNoiseStep};  // 1/128 deg/s
    case Form::kWeda:
      return {kRadiansPerDegree * 10.0, -349, 349, kGyroNoiseStep};  // 0.1 rad/s
    case Form::kFallAllD:
      return {1.0 / 0.07, -32768, 32767, kGyroNoiseStep};  // 0.07 deg/s, 16 bits
    default:
      break;
  }
  return {1000.0, -125000, 125000, kGyroNoiseStep};  // smartfallmm: thousandths of deg/s, +-125 deg/s
}

// How each layout's sensor sits on the body (all proper rotations).
constexpr Mounting kZUp = {{0, 1, 2}, {1.0, 1.0, 1.0}};      // the body's own axes
constexpr Mounting kXUp = {{2, 0, 1}, {1.0, 1.0, 1.0}};      // x = z, y = x, z = y
constexpr Mounting kPhone = {{1, 2, 0}, {1.0, 1.0, 1.0}};    // x = y, y = z, z = x
constexpr Mounting kXUpTurned = {{2, 1, 0}, {1.0, -1.0, 1.0}};  // x = z, y = -y, z = x
constexpr Mounting kXDown = {{2, 1, 0}, {-1.0, 1.0, 1.0}};   // weda: x = -z, y = y, z = x

Mounting MountingOf(Form form) {
  switch (form) {
    case Form::kKFall:
      return kYDown;
    case Form::kMobiFall:
      return kPhone;
    case Form::kWeda:
      return kXDown;
    case Form::kSmartFallMM:
      return kXUpTurned;
    default:
      break;
  }
  return kXUp;  // umafall's waist tag, fallalld
}

// The three written values of one sensor at one time, with their noise.
void WrittenValues(const double values[3], const Channel& channel, Noisy* noise, Written out[3]) {
  for (int axis = 0; axis < 3; ++axis) out[axis] = Quantize(values[axis], noise->Next(), channel);
}

// What is planted on one row.
enum class RowFault { kNone, kNumber, kEmptyField, kShortLine };

RowFault FaultAt(const Arguments& args, bool gyro, std::uint64_t row) {
  for (const Defect& d : args.defects) {
    if (d.gyro != gyro || d.row != row) continue;
    switch (d.kind) {
      case DefectKind::kNumber:
        return RowFault::kNumber;
      case DefectKind::kEmptyField:
        return RowFault::kEmptyField;
      case DefectKind::kShortLine:
        return RowFault::kShortLine;
      default:
        break;
    }
  }
  return RowFault::kNone;
}

bool HasFileDefect(const Arguments& args, bool gyro, DefectKind kind) {
  for (const Defect& d : args.defects) {
    if (d.kind == kind && d.gyro == gyro) return true;
  }
  return false;
}

char* Append(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The three values of a row, x after `lead` and y and z each after
// `separator`. A fault puts a malformed number or nothing in place of x, or
// ends the row after x (and sets *cut).
template <typename Put>
char* PutTriple(char* p, std::string_view lead, std::string_view separator, const Written v[3], RowFault fault,
                bool* cut, Put put) {
  *cut = false;
  for (int axis = 0; axis < 3; ++axis) {
    p = Append(p, axis == 0 ? lead : separator);
    if (axis == 0 && fault == RowFault::kNumber) {
      p = Append(p, kBadNumber);
    } else if (!(axis == 0 && fault == RowFault::kEmptyField)) {
      p = put(p, v[axis]);
    }
    if (axis == 0 && fault == RowFault::kShortLine) {
      *cut = true;
      break;
    }
  }
  return p;
}

// value / 10^decimals with as few decimals as show it exactly, at least one
// ("0.0", "-0.25", "12.601").
char* PutShortest(char* p, std::int64_t value, int decimals) {
  p = PutFixed(p, value, decimals);
  while (p[-1] == '0' && p[-2] != '.') --p;
  return p;
}

// Tenths with one decimal, "-0.0" for a value that was below zero before
// rounding.
char* PutTenths(char* p, const Written& w) {
  if (w.value == 0 && w.negative) *p++ = '-';
  return PutFixed(p, w.value, 1);
}

// value / 10^decimals as Java prints a float: plain decimals, trailing zeros
// dropped, below 0.001 in scientific form ("6.1086525E-4"); zero is "0.0".
char* PutJavaStyle(char* p, std::int64_t value, int decimals) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::uint64_t small = 1;  // 0.001 in steps
  for (int i = 3; i < decimals; ++i) small *= 10;
  if (magnitude == 0 || magnitude >= small) return PutShortest(p, value, decimals);
  if (value < 0) *p++ = '-';
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  int kept = count;
  while (kept > 1 && digits[kept - 1] == '0') --kept;
  *p++ = digits[0];
  *p++ = '.';
  if (kept == 1) {
    *p++ = '0';
  } else {
    p = Append(p, std::string_view(digits + 1, static_cast<std::size_t>(kept - 1)));
  }
  *p++ = 'E';
  return PutInt(p, count - 1 - decimals);
}

// numerator / 2^shift exactly, trailing zeros dropped, a whole number
// without a decimal point ("0.981201171875", "-4.0546875", "5").
char* PutBinaryFraction(char* p, std::int64_t numerator, int shift) {
  std::uint64_t magnitude =
      numerator < 0 ? 0 - static_cast<std::uint64_t>(numerator) : static_cast<std::uint64_t>(numerator);
  if (numerator < 0) *p++ = '-';
  p = std::to_chars(p, p + 24, magnitude >> shift).ptr;
  std::uint64_t fraction = magnitude & ((std::uint64_t{1} << shift) - 1);
  if (fraction == 0) return p;
  for (int i = 0; i < shift; ++i) fraction *= 5;  // the fraction in units of 10^-shift
  *p++ = '.';
  char* start = p;
  for (int i = shift - 1; i >= 0; --i) {
    start[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  p = start + shift;
  while (p[-1] == '0') --p;
  return p;
}

// A whole number with leading zeros to `width` digits.
char* PutDigits(char* p, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// A Unix time in milliseconds as the local time five hours behind UTC,
// "2022-08-05T10:05:50.449".
char* PutIsoTime(char* p, std::uint64_t epochMs) {
  const std::uint64_t local = epochMs - 5 * 3600 * 1000;
  const std::uint64_t msOfDay = local % 86400000;
  // The civil date of a day count (days since 1970-01-01, here positive).
  const std::uint64_t days = local / 86400000 + 719468;
  const std::uint64_t era = days / 146097;
  const std::uint64_t dayOfEra = days - era * 146097;
  const std::uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const std::uint64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::uint64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::uint64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  p = PutDigits(p, year, 4);
  *p++ = '-';
  p = PutDigits(p, month, 2);
  *p++ = '-';
  p = PutDigits(p, day, 2);
  *p++ = 'T';
  p = PutDigits(p, msOfDay / 3600000, 2);
  *p++ = ':';
  p = PutDigits(p, msOfDay / 60000 % 60, 2);
  *p++ = ':';
  p = PutDigits(p, msOfDay / 1000 % 60, 2);
  *p++ = '.';
  return PutDigits(p, msOfDay % 1000, 3);
}

const char* ScenarioName(Scenario scenario) {
  switch (scenario) {
    case Scenario::kFall:
      return "fall";
    case Scenario::kFall15:
      return "fall15";
    case Scenario::kWalk:
      return "walk";
    case Scenario::kStill:
      return "still";
    case Scenario::kImpact:
      return "impact";
    case Scenario::kTurn:
      return "turn";
    case Scenario::kSine:
      return "sine";
    case Scenario::kShake:
      return "shake";
    case Scenario::kRandom:
      break;
  }
  return "random";
}

bool IsFallScenario(Scenario scenario) {
  return scenario == Scenario::kFall || scenario == Scenario::kFall15 || scenario == Scenario::kImpact;
}

// The clocks' readings at the scenario's time 0.
constexpr std::uint64_t kMobiFallStartUs = 75970684;        // the phone's clock, microseconds
constexpr std::uint64_t kUmaFallStartMs = 100;              // milliseconds since the app started
constexpr std::uint64_t kSmartFallStartMs = 1659711950449;  // Unix time in milliseconds

// The file of the gyroscope of a two-file layout, named after the
// accelerometer's: mobifall "_acc_" in the file name becomes "_gyro_", weda
// "_accel.csv" becomes "_gyro.csv", fallalld "_A.dat" becomes "_G.dat", and
// smartfallmm's folder "accelerometer" becomes "gyroscope". Empty when
// `acc` does not follow the rule (or the layout has one file).
std::string GyroPath(Form form, const std::string& acc) {
  const std::size_t slash = acc.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const auto endsWith = [&acc, nameAt](std::string_view suffix) {
    return acc.size() - nameAt > suffix.size() && acc.compare(acc.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  switch (form) {
    case Form::kMobiFall: {
      const std::size_t at = acc.rfind("_acc_");
      if (at == std::string::npos || at < nameAt) return "";
      return acc.substr(0, at) + "_gyro_" + acc.substr(at + 5);
    }
    case Form::kWeda:
      if (!endsWith("_accel.csv")) return "";
      return acc.substr(0, acc.size() - 10) + "_gyro.csv";
    case Form::kFallAllD:
      if (!endsWith("_A.dat")) return "";
      return acc.substr(0, acc.size() - 6) + "_G.dat";
    case Form::kSmartFallMM: {
      // The last folder named "accelerometer".
      std::size_t end = nameAt;
      while (end > 0) {
        const std::size_t separator = end - 1;  // the separator after the folder's name
        const std::size_t previous = separator == 0 ? std::string::npos : acc.find_last_of("/\\", separator - 1);
        const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
        if (acc.compare(start, separator - start, "accelerometer") == 0) {
          return acc.substr(0, start) + "gyroscope" + acc.substr(separator);
        }
        end = start;
      }
      return "";
    }
    default:
      break;
  }
  return "";
}

// What a dataset recording's -o must look like, for the message when it
// does not.
const char* OutputRule(Form form) {
  switch (form) {
    case Form::kMobiFall:
      return "a mobifall output's file name must contain \"_acc_\" (the gyroscope's file has \"_gyro_\" there)";
    case Form::kWeda:
      return "a weda output must end in \"_accel.csv\" (the gyroscope's file ends in \"_gyro.csv\")";
    case Form::kFallAllD:
      return "a fallalld output must end in \"_A.dat\" (the gyroscope's file ends in \"_G.dat\")";
    case Form::kSmartFallMM:
      return "a smartfallmm output must lie in a folder named \"accelerometer\" (the gyroscope's file lies in the "
             "same tree with \"gyroscope\" in its place)";
    default:
      break;
  }
  return "";
}

// The files a dataset recording writes: the accelerometer's and, for the
// two-file layouts, the gyroscope's.
bool IsTwoFileForm(Form form) {
  return form == Form::kMobiFall || form == Form::kWeda || form == Form::kFallAllD || form == Form::kSmartFallMM;
}

// Writes the header lines of a text file, each ended by `newline`.
int WriteLines(OutputFile* out, const std::vector<std::string>& lines, std::string_view newline,
               std::string* error) {
  for (const std::string& line : lines) {
    if (out->Write(line, error) != 0 || out->Write(newline, error) != 0) return -1;
  }
  return 0;
}

std::vector<std::string> MobiFallHeader(const Arguments& args, bool gyro) {
  const std::uint64_t seconds = RecordingNs(args) / kNsPerSecond;
  const std::string rule = "##########################################";
  return {gyro ? "#Rate of rotation around the x y z axes (Angular velocity)."
               : "#Acceleration force along the x y z axes (including gravity).",
          gyro ? "#timestamp(ns),x,y,z(rad/s)" : "#timestamp(ns),x,y,z(m/s^2)",
          "#Datetime: 01/06/2020 10:00:00",
          rule,
          std::string("#Activity: 0 - SYN - Synthetic ") + ScenarioName(args.scenario) + " - " +
              std::to_string(seconds) + "s",
          "#Subject ID: 0",
          "#First Name: synthetic",
          "#Last Name: synthetic",
          "#Age: 30",
          "#Height(cm): 170",
          "#Weight(kg): 70",
          "#Gender: Male",
          rule,
          "",
          "",
          "@DATA"};
}

// One file of a two-file layout (mobifall, weda, fallalld, smartfallmm): the
// accelerometer's stream or the gyroscope's.
int WriteStreamFile(const Arguments& args, const std::string& path, bool gyro, std::string* error) {
  const Form form = args.form;
  OutputFile out;
  if (out.Open(path, error) != 0) return -1;
  if (HasFileDefect(args, gyro, DefectKind::kEmptyFile)) return out.Close(error);
  const std::string_view newline = args.lineEnd == LineEnd::kCrLf ? "\r\n" : "\n";
  if (form == Form::kMobiFall) {
    if (WriteLines(&out, MobiFallHeader(args, gyro), newline, error) != 0) return -1;
  } else if (form == Form::kWeda) {
    const std::string header = gyro ? "gyro_time_list,gyro_x_list,gyro_y_list,gyro_z_list"
                                    : "accel_time_list,accel_x_list,accel_y_list,accel_z_list";
    if (WriteLines(&out, {header}, newline, error) != 0) return -1;
  }

  const StreamPlan plan = PlanOf(args, gyro);
  StreamClock clock(plan);
  const MotionAt motion(args, MountingOf(form), false);
  const Channel channel = gyro ? GyroChannel(form) : AccChannel(form);
  Noisy noise{Random(StreamSeed(args.seed, gyro ? 1 : 0)), static_cast<std::int32_t>(args.noise)};
  std::uint64_t ticks = 0;
  std::uint64_t firstTicks = 0;
  while (clock.Next(&ticks)) {
    if (clock.row() == 1) firstTicks = ticks;
    const Motion m = motion(ticks * plan.tickNs);
    Written v[3];
    WrittenValues(gyro ? m.gyro : m.acc, channel, &noise, v);
    const RowFault fault = FaultAt(args, gyro, clock.row());
    char* p = out.Reserve(error);
    if (p == nullptr) return -1;
    bool cut = false;
    switch (form) {
      case Form::kMobiFall:
        p = PutInt(p, static_cast<std::int64_t>((kMobiFallStartUs + ticks) * 1000));
        p = PutTriple(p, ", ", ", ", v, fault, &cut,
                      [gyro](char* q, const Written& w) { return PutJavaStyle(q, w.value, gyro ? 7 : 6); });
        break;
      case Form::kWeda:
        p = PutShortest(p, static_cast<std::int64_t>(ticks), 3);
        p = PutTriple(p, ",", ",", v, fault, &cut, PutTenths);
        break;
      case Form::kFallAllD:
        p = PutTriple(p, "", ",", v, fault, &cut, [](char* q, const Written& w) { return PutInt(q, w.value); });
        break;
      default:  // smartfallmm
        p = PutInt(p, static_cast<std::int64_t>(kSmartFallStartMs + ticks));
        *p++ = ',';
        p = PutIsoTime(p, kSmartFallStartMs + ticks);
        *p++ = ',';
        p = PutShortest(p, static_cast<std::int64_t>(ticks - firstTicks), 3);
        p = PutTriple(p, ",", ",", v, fault, &cut,
                      [](char* q, const Written& w) { return PutShortest(q, w.value, 3); });
        break;
    }
    out.Commit(Append(p, newline));
  }
  return out.Close(error);
}

// kfall: one file, each row the time in seconds, the frame counter and both
// sensors, then three Euler angles (written as 0).
int WriteKFall(const Arguments& args, std::string* error) {
  OutputFile out;
  if (out.Open(args.output, error) != 0) return -1;
  if (HasFileDefect(args, false, DefectKind::kEmptyFile)) return out.Close(error);
  const std::string_view newline = args.lineEnd == LineEnd::kCrLf ? "\r\n" : "\n";
  const std::string header = "TimeStamp(s),FrameCounter,AccX,AccY,AccZ,GyrX,GyrY,GyrZ,EulerX,EulerY,EulerZ";
  if (WriteLines(&out, {header}, newline, error) != 0) return -1;

  const StreamPlan plan = PlanOf(args, false);
  StreamClock clock(plan);
  // The first frame is stamped one period: 0.01 s at 100 samples per second.
  const std::uint64_t firstUs = RegularNs(1, plan.milliHz) / plan.tickNs;
  const MotionAt motion(args, kYDown, false);
  const Channel acc = AccChannel(Form::kKFall);
  const Channel gyro = GyroChannel(Form::kKFall);
  Noisy noise{Random(StreamSeed(args.seed, 0)), static_cast<std::int32_t>(args.noise)};
  const auto put = [](char* q, const Written& w) { return PutShortest(q, w.value, 3); };
  std::uint64_t ticks = 0;
  while (clock.Next(&ticks)) {
    const Motion m = motion(ticks * plan.tickNs);
    Written a[3], g[3];
    WrittenValues(m.acc, acc, &noise, a);
    WrittenValues(m.gyro, gyro, &noise, g);
    char* p = out.Reserve(error);
    if (p == nullptr) return -1;
    p = PutShortest(p, static_cast<std::int64_t>(firstUs + ticks), 6);
    *p++ = ',';
    p = PutInt(p, static_cast<std::int64_t>(clock.row()));
    bool cut = false;
    p = PutTriple(p, ",", ",", a, FaultAt(args, false, clock.row()), &cut, put);
    if (!cut) {
      p = PutTriple(p, ",", ",", g, RowFault::kNone, &cut, put);
      p = Append(p, ",0.0,0.0,0.0");
    }
    out.Commit(Append(p, newline));
  }
  return out.Close(error);
}

// One stream of umafall's file: a sensor (type 0 accelerometer, 1
// gyroscope, 2 magnetometer) of one device (ID 0 the phone, 1-4 the tags).
struct UmaStream {
  int sensorId;
  int type;
  std::uint64_t firstNumber;  // the SampleNo of its first row
  int shift;                  // values are written as counts / 2^shift
  Channel channel;
  Mounting mounting;
  bool moving;                // the scenario's motion, else standing still
  bool gyro;                  // the waist's gyroscope (for --defect gyro:)
  bool waist;                 // the waist tag's accelerometer or gyroscope
  StreamPlan plan;
};

// The magnetic field in the body's frame, in uT.
constexpr double kField[3] = {22.0, -4.0, -41.0};

std::vector<UmaStream> UmaStreams(const Arguments& args) {
  const int waist = static_cast<int>(args.waistId);
  std::vector<UmaStream> streams;
  const std::uint64_t endNs = RecordingNs(args);
  std::uint64_t seeds = 200;
  const auto other = [&](std::uint64_t milliHz, std::uint64_t startMs) {
    StreamPlan plan;
    plan.milliHz = milliHz;
    plan.startNs = startMs * kNsPerMs;
    plan.timing = Timing::kJitter;
    plan.tickNs = kNsPerMs;
    plan.endNs = endNs;
    plan.seed = StreamSeed(args.seed, seeds++);
    return plan;
  };
  const Channel phoneAcc = {8192.0, -131072, 131072, kAccNoiseStep};  // 1/8192 g, +-16 g
  const Channel field = {64.0, -320000, 320000, 0.1};                  // 1/64 uT
  streams.push_back({0, 0, 1, 13, phoneAcc, kPhone, true, false, false, other(200000, 0)});
  // The tags that are not at the waist, in the order of their IDs, stand at
  // the chest, the wrist and the ankle.
  const Mounting others[3] = {kZUp, kYDown, kXDown};
  int next = 0;
  for (int id = 1; id <= 4; ++id) {
    const bool atWaist = id == waist;
    const Mounting mounting = atWaist ? kXUp : others[next++];
    const std::uint64_t offsetMs = static_cast<std::uint64_t>(3 * id);
    UmaStream acc = {id, 0, 0, 12, AccChannel(Form::kUmaFall), mounting, atWaist, false, atWaist,
                     atWaist ? PlanOf(args, false) : other(20000, offsetMs)};
    UmaStream gyro = {id, 1, 1, 7, GyroChannel(Form::kUmaFall), mounting, atWaist, atWaist, atWaist,
                      atWaist ? PlanOf(args, true) : other(20000, offsetMs + 1)};
    UmaStream mag = {id, 2, 1, 6, field, mounting, false, false, false, other(20000, offsetMs + 2)};
    streams.push_back(acc);
    streams.push_back(gyro);
    streams.push_back(mag);
  }
  return streams;
}

std::vector<std::string> UmaFallHeader(const Arguments& args) {
  const char* positions[5] = {"RIGHTPOCKET", "", "", "", ""};
  const char* others[3] = {"CHEST", "WRIST", "ANKLE"};
  int next = 0;
  for (std::uint64_t id = 1; id <= 4; ++id) positions[id] = id == args.waistId ? "WAIST" : others[next++];
  const bool fall = IsFallScenario(args.scenario);
  const std::string scenario = ScenarioName(args.scenario);
  std::vector<std::string> lines = {
      "% Synthetic recording in the layout of the UMAFall data set",
      "% Date: 2020-06-01_10:00:00",
      std::string("% ID: Subject_01_") + (fall ? "FALL_" : "ADL_") + scenario + "_1",
      "% Name: Subject_01",
      "% Age: 30",
      "% Height(cm): 170",
      "% Weight(Kg): 70",
      "% Gender: F",
      "",
      std::string("% Type of Movement: ") + (fall ? "FALL" : "ADL"),
      std::string("% Type of Movement: ") + (fall ? "TRUE" : "FALSE"),
      "% Description of the movement: " + scenario,
      "% Trial: 1",
      "",
      "% Number of Sensors: 5",
      "",
      "% Used Smartphone: synthetic phone",
      "% Smartphone's Accelerometer: synthetic accelerometer",
      "% --> Version: 1",
      "% --> Min - Max Delay: 5000us - 65535000us",
      "% --> Maximum Range: 16 G",
      "% --> Resolution: 1.220703125E-4 G",
      "",
      "% SensorTag's Accelerometer: synthetic accelerometer",
      "% --> Maximum Range: 16 G",
      "% --> Resolution: 0.00024 G",
      "",
      "% MAC Address; Sensor_ID; Position; Device Model"};
  for (const int id : {0, 3, 1, 4, 2}) {
    lines.push_back("%00:00:00:00:00:0" + std::to_string(id) + "; " + std::to_string(id) + "; " + positions[id] +
                    (id == 0 ? "; synthetic phone" : "; SensorTag"));
  }
  for (const char* line : {"", "% Sensor_Type:", "% Accelerometer = 0", "% Gyroscope = 1", "% Magnetometer = 2", "", "",
                           "% TimeStamp; Sample No; X-Axis; Y-Axis; Z-Axis; Sensor Type; Sensor ID;"}) {
    lines.push_back(line);
  }
  // The lines are padded with blanks: those with text to 83 characters, the
  // empty ones to 84.
  for (std::string& line : lines) line.resize(std::max<std::size_t>(line.size(), line.empty() ? 84 : 83), ' ');
  return lines;
}

// umafall: one file, all sensors of all devices, ';'-separated.
int WriteUmaFall(const Arguments& args, std::string* error) {
  OutputFile out;
  if (out.Open(args.output, error) != 0) return -1;
  if (HasFileDefect(args, false, DefectKind::kEmptyFile)) return out.Close(error);
  const std::string_view newline = args.lineEnd == LineEnd::kCrLf ? "\r\n" : "\n";
  if (WriteLines(&out, UmaFallHeader(args), newline, error) != 0) return -1;
  if (HasFileDefect(args, false, DefectKind::kStub)) return out.Close(error);

  // Each stream's clock, motion and noise, and its next row.
  struct State {
    const UmaStream* stream;
    StreamClock clock;
    MotionAt motion;
    Noisy noise;
    std::uint64_t ticks = 0;
    bool more = false;
  };
  const std::vector<UmaStream> streams = UmaStreams(args);
  std::vector<State> states;
  states.reserve(streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const UmaStream& s = streams[i];
    states.push_back({&s, StreamClock(s.plan), MotionAt(args, s.mounting, !s.moving),
                      Noisy{Random(StreamSeed(args.seed, s.waist ? (s.gyro ? 1 : 0) : 10 + i)),
                            static_cast<std::int32_t>(args.noise)}});
  }
  for (State& state : states) state.more = state.clock.Next(&state.ticks);

  const auto put = [](int shift) {
    return [shift](char* q, const Written& w) { return PutBinaryFraction(q, w.value, shift); };
  };
  // Writes the next row of a stream and moves it on.
  const auto writeRow = [&](State& state) -> int {
    const UmaStream& s = *state.stream;
    Written v[3];
    if (s.type == 2) {
      double sensed[3];
      for (int axis = 0; axis < 3; ++axis) sensed[axis] = s.mounting.sign[axis] * kField[s.mounting.source[axis]];
      WrittenValues(sensed, s.channel, &state.noise, v);
    } else {
      const Motion m = state.motion(state.ticks * kNsPerMs);
      WrittenValues(s.type == 1 ? m.gyro : m.acc, s.channel, &state.noise, v);
    }
    const RowFault fault = s.waist ? FaultAt(args, s.gyro, state.clock.row()) : RowFault::kNone;
    char* p = out.Reserve(error);
    if (p == nullptr) return -1;
    p = PutInt(p, static_cast<std::int64_t>(kUmaFallStartMs + state.ticks));
    *p++ = ';';
    p = PutInt(p, static_cast<std::int64_t>(s.firstNumber + state.clock.row() - 1));
    bool cut = false;
    p = PutTriple(p, ";", ";", v, fault, &cut, put(s.shift));
    if (!cut) {
      *p++ = ';';
      p = PutInt(p, s.type);
      *p++ = ';';
      p = PutInt(p, s.sensorId);
    }
    out.Commit(Append(p, newline));
    state.more = state.clock.Next(&state.ticks);
    return 0;
  };

  if (args.interleave) {
    // All rows in the order of their times; at equal times in the streams'
    // order.
    for (;;) {
      State* first = nullptr;
      for (State& state : states) {
        if (state.more && (first == nullptr || state.ticks < first->ticks)) first = &state;
      }
      if (first == nullptr) break;
      if (writeRow(*first) != 0) return -1;
    }
  } else {
    for (State& state : states) {
      while (state.more) {
        if (writeRow(state) != 0) return -1;
      }
    }
  }
  return out.Close(error);
}

int WriteDataset(const Arguments& args, std::string* error) {
  switch (args.form) {
    case Form::kKFall:
      return WriteKFall(args, error);
    case Form::kUmaFall:
      return WriteUmaFall(args, error);
    default:
      break;
  }
  const std::string gyroPath = GyroPath(args.form, args.output);
  if (args.form == Form::kSmartFallMM) {
    for (const std::string& path : {args.output, gyroPath}) {
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      std::error_code failure;
      if (!folder.empty()) std::filesystem::create_directories(folder, failure);
      if (failure) {
        *error = "cannot create the folder '" + folder.string() + "': " + failure.message();
        return -1;
      }
    }
  }
  if (WriteStreamFile(args, args.output, false, error) != 0) return -1;
  return WriteStreamFile(args, gyroPath, true, error);
}

int WriteRecording(const Arguments& args, std::string* error) {
  if (IsDatasetForm(args.form)) return WriteDataset(args, error);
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
      default:
        break;  // the dataset layouts are written by WriteDataset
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
  // The second file of a two-file dataset layout, and the rows the defects
  // ask for.
  std::string second;
  if (IsTwoFileForm(args.form)) {
    second = GyroPath(args.form, args.output);
    if (second.empty()) error = OutputRule(args.form);
  }
  if (error.empty() && IsDatasetForm(args.form)) CheckDefectRows(args, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "make_recording: %s\nTry 'make_recording --help'.\n", error.c_str());
    return 2;
  }
  if (WriteRecording(args, &error) != 0) {
    std::fprintf(stderr, "make_recording: %s\n", error.c_str());
    std::remove(args.output.c_str());
    if (!second.empty()) std::remove(second.c_str());
    return 1;
  }
  return 0;
}
