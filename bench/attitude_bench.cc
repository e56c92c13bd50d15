// The accuracy of roll and pitch together: the inclination error, the angle
// between the true up direction and the one an estimate implies, for three
// estimators fed the same rows: the first feature set's estimator as
// brelvik feeds it (5 Hz low-pass at the row rate), the research feature
// set's attitude filter (features/attitude_filter.h), and a reference 6D
// Madgwick filter written here from its paper (S. Madgwick, "An efficient
// orientation filter for inertial and inertial/magnetic sensor arrays",
// 2010: gradient descent on the gravity error, beta 0.033).
//
//   attitude_bench TRIAL.csv...   per trial, the RMSE over the moving rows
//                                 and over the rows at rest (rows with a
//                                 true up direction only), and their means
//   attitude_bench --synthetic    the same on synthetic motion of known truth
//   attitude_bench --settle       seconds to settle below 2 degrees from a
//                                 start 90 and 180 degrees off
//   attitude_bench --count first|research N
//                                 N steps of one estimator alone, for
//                                 callgrind (function RunFirst / RunResearch)
//
// A trial is text with the header time_s,ax,ay,az,gx,gy,gz,up_x,up_y,up_z,
// moving (g with +1 g up, deg/s, the true up in the sensor frame); it is
// read with brelvik's mounting AXES +x-y-z and quantised to brelvik's counts
// (8192 a g, 65.536 a deg/s, 32-bit as under FULLRANGE 1), rows per second
// the nearest whole number.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "features/attitude_filter.h"
#include "features/low_pass.h"
#include "tesk/attitude_estimator.h"

namespace {

using unitq::Quat;
using unitq::Vec;

constexpr double kPi = 3.14159265358979323846;

struct Row {
  Vec acc, gyro;  // brelvik's frame: g, deg/s
  Vec up;         // true up in brelvik's frame
  bool hasUp;
  bool moving;
};

struct Trial {
  std::string name;
  int rate;
  std::vector<Row> rows;
};

double Angle(const Vec& a, const Vec& b) {
  const double na = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  const double nb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (na * nb);
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  return std::acos(c) * 180.0 / kPi;
}

// The up direction, in brelvik's frame, of a rotation from it to a
// reference whose z points down.
Vec UpOf(const Quat& q) { return unitq::Rotate(Quat{q.w, -q.x, -q.y, -q.z}, Vec{0, 0, -1}); }

float Quantised(double v, double scale) {
  double c = std::floor(v * scale + 0.5);
  // Read as FULLRANGE 1 reads it: the fast trials turn at up to 1,450
  // deg/s, beyond the 500 deg/s of 16-bit counts.
  if (c > 2147483647.0) c = 2147483647.0;
  if (c < -2147483648.0) c = -2147483648.0;
  return static_cast<float>(c);
}

// The estimators behind one interface: Step, then Up.
struct First {
  AttitudeEstimator e;
  LowPassBank lp;
  double dt;
  explicit First(int rate) {
    InitAttitude(&e);
    InitLowPass(&lp, rate, 5);
    dt = 1.0 / rate;
  }
  ~First() { ReleaseAttitude(&e); }
  void Step(const Row& r) {
    const float in[6] = {Quantised(r.acc.x, 8192) / 8192.0f,     Quantised(r.acc.y, 8192) / 8192.0f,
                         Quantised(r.acc.z, 8192) / 8192.0f,     Quantised(r.gyro.x, 65.536) / 65.536f,
                         Quantised(r.gyro.y, 65.536) / 65.536f, Quantised(r.gyro.z, 65.536) / 65.536f};
    float f[6];
    for (int c = 0; c < 6; ++c) LowPassStep(&lp, c, &in[c], &f[c]);
    AdvanceAttitude(&e, Vec3{f[3], f[4], f[5]}, Vec3{f[0], f[1], f[2]}, dt);
  }
  Vec Up() const {
    const Quaternion& q = *e.orientation;
    const double n = std::sqrt(q.s * q.s + q.v[0] * q.v[0] + q.v[1] * q.v[1] + q.v[2] * q.v[2]);
    return UpOf(Quat{q.s / n, q.v[0] / n, q.v[1] / n, q.v[2] / n});
  }
};

struct Research {
  AttitudeFilter f;
  double dt;
  explicit Research(int rate) {
    InitAttitudeFilter(&f, AttitudeFilterSettings{});
    dt = 1.0 / rate;
  }
  void Step(const Row& r) {
    const Vec acc{Quantised(r.acc.x, 8192) / 8192.0f, Quantised(r.acc.y, 8192) / 8192.0f,
                  Quantised(r.acc.z, 8192) / 8192.0f};
    const Vec gyro{Quantised(r.gyro.x, 65.536) / 65.536f, Quantised(r.gyro.y, 65.536) / 65.536f,
                   Quantised(r.gyro.z, 65.536) / 65.536f};
    StepAttitudeFilter(&f, gyro, acc, dt);
  }
  Vec Up() const { return UpOf(AttitudeOf(f)); }
};

// Madgwick's filter in its own convention: q turns the earth frame (z up)
// into the sensor frame's; the sensor reads up as +1 g.  It runs on the
// sensor's axes (brelvik's y and z negated back).
struct Madgwick {
  double q0 = 1, q1 = 0, q2 = 0, q3 = 0;
  double beta = 0.033;
  double dt;
  explicit Madgwick(int rate) : dt(1.0 / rate) {}
  void Step(const Row& r) {
    const double d = kPi / 180.0;
    const double gx = Quantised(r.gyro.x, 65.536) / 65.536f * d, gy = -(Quantised(r.gyro.y, 65.536) / 65.536f) * d,
                 gz = -(Quantised(r.gyro.z, 65.536) / 65.536f) * d;
    double ax = Quantised(r.acc.x, 8192) / 8192.0f, ay = -(Quantised(r.acc.y, 8192) / 8192.0f),
           az = -(Quantised(r.acc.z, 8192) / 8192.0f);
    // Rate of change from the gyroscope: q' = q (x) (0, w) / 2.
    double d0 = 0.5 * (-q1 * gx - q2 * gy - q3 * gz);
    double d1 = 0.5 * (q0 * gx + q2 * gz - q3 * gy);
    double d2 = 0.5 * (q0 * gy - q1 * gz + q3 * gx);
    double d3 = 0.5 * (q0 * gz + q1 * gy - q2 * gx);
    const double an = std::sqrt(ax * ax + ay * ay + az * az);
    if (an > 0) {
      ax /= an, ay /= an, az /= an;
      // The objective f = expected up (sensor frame) - measured, and the
      // gradient J^T f.
      const double f1 = 2 * (q1 * q3 - q0 * q2) - ax;
      const double f2 = 2 * (q0 * q1 + q2 * q3) - ay;
      const double f3 = 2 * (0.5 - q1 * q1 - q2 * q2) - az;
      double s0 = -2 * q2 * f1 + 2 * q1 * f2;
      double s1 = 2 * q3 * f1 + 2 * q0 * f2 - 4 * q1 * f3;
      double s2 = -2 * q0 * f1 + 2 * q3 * f2 - 4 * q2 * f3;
      double s3 = 2 * q1 * f1 + 2 * q2 * f2;
      const double sn = std::sqrt(s0 * s0 + s1 * s1 + s2 * s2 + s3 * s3);
      if (sn > 0) {
        d0 -= beta * s0 / sn, d1 -= beta * s1 / sn, d2 -= beta * s2 / sn, d3 -= beta * s3 / sn;
      }
    }
    q0 += d0 * dt, q1 += d1 * dt, q2 += d2 * dt, q3 += d3 * dt;
    const double n = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    q0 /= n, q1 /= n, q2 /= n, q3 /= n;
  }
  Vec Up() const {
    // The expected up in the sensor frame, back to brelvik's axes.
    const Vec s{2 * (q1 * q3 - q0 * q2), 2 * (q0 * q1 + q2 * q3), 1 - 2 * (q1 * q1 + q2 * q2)};
    return Vec{s.x, -s.y, -s.z};
  }
};

bool ReadTrial(const std::string& path, Trial* t) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  if (line.rfind("time_s,ax,ay,az,gx,gy,gz,up_x,up_y,up_z,moving", 0) != 0) return false;
  double first = 0, last = 0;
  size_t n = 0;
  while (std::getline(in, line)) {
    double v[11] = {};
    bool has[11] = {};
    const char* p = line.c_str();
    for (int i = 0; i < 11; ++i) {
      char* end;
      v[i] = std::strtod(p, &end);
      has[i] = end != p;
      p = std::strchr(end, ',');
      if (!p) break;
      ++p;
    }
    if (n == 0) first = v[0];
    last = v[0];
    ++n;
    Row r;
    r.acc = Vec{v[1], -v[2], -v[3]};
    r.gyro = Vec{v[4], -v[5], -v[6]};
    r.hasUp = has[7] && has[8] && has[9];
    r.up = Vec{v[7], -v[8], -v[9]};
    r.moving = v[10] != 0;
    t->rows.push_back(r);
  }
  if (n < 2) return false;
  t->rate = static_cast<int>(std::floor((n - 1) / (last - first) + 0.5));
  const size_t slash = path.find_last_of('/');
  t->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return true;
}

// Synthetic motion of known truth: 20 s still and tilted, 60 s of motion,
// 10 s still; the truth is the integral of the rate in fine steps.  The
// motion: a constant rate (deg/s) about brelvik's axes, or (wandering) a
// turn about changing axes; shakeG, a shaking along x at 2 Hz; offset, a
// gyroscope offset (deg/s) throughout.
struct Motion {
  const char* name;
  int rate;
  Vec turn;
  bool wandering;
  double shakeG;
  Vec offset;
};

Trial Synthetic(const Motion& m) {
  Trial t;
  t.name = m.name;
  t.rate = m.rate;
  const int sub = 20;
  const double dt = 1.0 / t.rate;
  Quat q = unitq::FromTurn(Vec{0.3, -0.2, 0.0});  // brelvik frame to reference (z down)
  for (int i = 0; i < 90 * t.rate; ++i) {
    const double time = i * dt;
    const bool moving = time >= 20 && time < 80;
    Vec w{0, 0, 0};
    if (moving) {
      w = m.wandering ? Vec{80 * std::sin(0.7 * time), 60 * std::sin(1.1 * time + 1), 90 * std::sin(0.5 * time + 2)}
                      : m.turn;
    }
    for (int k = 0; k < sub; ++k) {
      const double h = dt / sub * kPi / 180.0;
      q = unitq::Normalised(unitq::Multiply(q, unitq::FromTurn(Vec{w.x * h, w.y * h, w.z * h})));
    }
    Row r;
    r.up = UpOf(q);
    const double shake = moving ? m.shakeG * std::sin(2 * kPi * 2.0 * time) : 0.0;
    r.acc = Vec{r.up.x + shake, r.up.y, r.up.z};
    r.gyro = Vec{w.x + m.offset.x, w.y + m.offset.y, w.z + m.offset.z};
    r.hasUp = true;
    r.moving = moving;
    t.rows.push_back(r);
  }
  return t;
}

// The synthetic cases: constant turns about each axis at two rates of turn
// and two row rates, turning with shaking, and a still sensor with a
// gyroscope offset (its "moving" phase is still too).
std::vector<Trial> SyntheticTrials() {
  const Vec none{0, 0, 0};
  const Motion motions[] = {
      {"turn about x, 30 deg/s, 50 rows/s", 50, {30, 0, 0}, false, 0.0, none},
      {"turn about y, 30 deg/s, 50 rows/s", 50, {0, 30, 0}, false, 0.0, none},
      {"turn about z, 30 deg/s, 50 rows/s", 50, {0, 0, 30}, false, 0.0, none},
      {"turn about x, 180 deg/s, 286 rows/s", 286, {180, 0, 0}, false, 0.0, none},
      {"turn about y, 180 deg/s, 286 rows/s", 286, {0, 180, 0}, false, 0.0, none},
      {"turn about z, 180 deg/s, 286 rows/s", 286, {0, 0, 180}, false, 0.0, none},
      {"turning about changing axes, 0.5 g shaking", 286, none, true, 0.5, none},
      {"still, gyroscope offset 2 deg/s", 100, none, false, 0.0, {2, -2, 2}},
  };
  std::vector<Trial> trials;
  for (const Motion& m : motions) trials.push_back(Synthetic(m));
  return trials;
}

template <typename E>
void Errors(const Trial& t, double* moving, double* rest) {
  E e(t.rate);
  double sm = 0, sr = 0;
  size_t nm = 0, nr = 0;
  for (const Row& r : t.rows) {
    e.Step(r);
    if (!r.hasUp) continue;
    const double a = Angle(e.Up(), r.up);
    if (r.moving) {
      sm += a * a, ++nm;
    } else {
      sr += a * a, ++nr;
    }
  }
  *moving = nm ? std::sqrt(sm / nm) : 0;
  *rest = nr ? std::sqrt(sr / nr) : 0;
}

int Accuracy(const std::vector<Trial>& trials) {
  std::printf("%-44s %8s %8s %8s   %8s %8s %8s\n", "trial (inclination RMSE, deg)", "first", "research",
              "madgwick", "first", "research", "madgwick");
  std::printf("%-44s %26s   %26s\n", "", "--------- moving ---------", "---------- rest ----------");
  double sum[6] = {};
  for (const Trial& t : trials) {
    double v[6];
    Errors<First>(t, &v[0], &v[3]);
    Errors<Research>(t, &v[1], &v[4]);
    Errors<Madgwick>(t, &v[2], &v[5]);
    std::printf("%-44s %8.2f %8.2f %8.2f   %8.2f %8.2f %8.2f\n", t.name.c_str(), v[0], v[1], v[2], v[3], v[4],
                v[5]);
    for (int i = 0; i < 6; ++i) sum[i] += v[i];
  }
  const double n = static_cast<double>(trials.size());
  std::printf("%-44s %8.2f %8.2f %8.2f   %8.2f %8.2f %8.2f\n", "mean", sum[0] / n, sum[1] / n, sum[2] / n,
              sum[3] / n, sum[4] / n, sum[5] / n);
  return 0;
}

Vec Still(double rollDeg) {
  const double r = rollDeg * kPi / 180.0;
  return Vec{0, -std::sin(r), -std::cos(r)};
}

// Seconds until the error falls below 2 degrees for good (120 s still); -1
// when it never does.
template <typename E>
double SettleTime(int rate, const Row& first, const Row& still) {
  E e(rate);
  e.Step(first);
  double last = 0;
  for (int i = 1; i < 120 * rate; ++i) {
    e.Step(still);
    if (Angle(e.Up(), still.up) >= 2.0) last = static_cast<double>(i + 1) / rate;
  }
  return last >= 119.9 ? -1 : last;
}

int Settle() {
  std::printf("%-34s %8s %8s %8s\n", "seconds to below 2 deg", "first", "research", "madgwick");
  for (int rate : {50, 286}) {
    for (double off : {90.0, 180.0}) {
      // The first set's estimator and Madgwick's start level: the sensor is
      // off by the angle.  The research filter starts at the first sample's
      // tilt: that sample is off by the angle, the rest is level.
      Row level{Still(0), Vec{0, 0, 0}, Still(0), true, false};
      Row tilted{Still(off), Vec{0, 0, 0}, Still(off), true, false};
      // 180 degrees exactly is a saddle of gradient methods: 179.
      if (off == 180.0) tilted = Row{Still(179), Vec{0, 0, 0}, Still(179), true, false};
      const double a = SettleTime<First>(rate, tilted, tilted);
      const double b = SettleTime<Research>(rate, Row{Still(off), Vec{0, 0, 0}, Still(off), true, false}, level);
      const double c = SettleTime<Madgwick>(rate, tilted, tilted);
      char label[64];
      std::snprintf(label, sizeof label, "%.0f deg off, %d rows/s", off, rate);
      std::printf("%-34s %8.2f %8.2f %8.2f\n", label, a, b, c);
    }
  }
  std::printf("(-1: not within 120 s)\n");
  return 0;
}

Row SyntheticRow(int i) {
  const double t = i * 0.0035;
  return Row{Vec{0.1 * std::sin(t), 0.05 * std::cos(3 * t), -1.0 + 0.02 * std::sin(7 * t)},
             Vec{30 * std::sin(2 * t), 20 * std::cos(t), 10 * std::sin(5 * t)}, Vec{0, 0, -1}, true, true};
}

// The counted loops: the inputs are made before, only the steps counted.
__attribute__((noinline)) double RunFirst(const std::vector<Vec3>& gyro, const std::vector<Vec3>& acc) {
  AttitudeEstimator e;
  InitAttitude(&e);
  for (size_t i = 0; i < gyro.size(); ++i) AdvanceAttitude(&e, gyro[i], acc[i], 1.0 / 286);
  const double s = e.orientation->s;
  ReleaseAttitude(&e);
  return s;
}

__attribute__((noinline)) double RunResearch(const std::vector<Vec>& gyro, const std::vector<Vec>& acc) {
  AttitudeFilter f;
  InitAttitudeFilter(&f, AttitudeFilterSettings{});
  double sum = 0;
  for (size_t i = 0; i < gyro.size(); ++i) {
    StepAttitudeFilter(&f, gyro[i], acc[i], 1.0 / 286);
    sum += AttitudeOf(f).w;
  }
  return sum;
}

int Count(const std::string& which, long n) {
  std::vector<Vec3> g1, a1;
  std::vector<Vec> g2, a2;
  for (long i = 0; i < n; ++i) {
    const Row r = SyntheticRow(static_cast<int>(i));
    g1.push_back(Vec3{r.gyro.x, r.gyro.y, r.gyro.z});
    a1.push_back(Vec3{r.acc.x, r.acc.y, r.acc.z});
    g2.push_back(r.gyro);
    a2.push_back(r.acc);
  }
  const double v = which == "first" ? RunFirst(g1, a1) : RunResearch(g2, a2);
  std::printf("%s %ld steps (%g)\n", which.c_str(), n, v);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--settle") == 0) return Settle();
  if (argc >= 4 && std::strcmp(argv[1], "--count") == 0) return Count(argv[2], std::atol(argv[3]));
  std::vector<Trial> trials;
  if (argc >= 2 && std::strcmp(argv[1], "--synthetic") == 0) {
    trials = SyntheticTrials();
  } else {
    for (int i = 1; i < argc; ++i) {
      Trial t;
      if (!ReadTrial(argv[i], &t)) {
        std::fprintf(stderr, "attitude_bench: %s is no trial\n", argv[i]);
        return 1;
      }
      trials.push_back(std::move(t));
    }
  }
  if (trials.empty()) {
    std::fprintf(stderr, "usage: attitude_bench TRIAL.csv... | --synthetic | --settle | --count first|research N\n");
    return 2;
  }
  return Accuracy(trials);
}
