// Unit quaternions on plain doubles for the research feature set's attitude
// filter: the Hamilton product, rotating a vector, renormalising, and the
// rotation of a turn vector.  Only +, -, *, / and sqrt are used, so every
// result is the same on every platform and compiler.
#ifndef BRELVIK_FEATURES_UNIT_QUATERNION_H_
#define BRELVIK_FEATURES_UNIT_QUATERNION_H_

#include <cmath>

namespace unitq {

struct Quat {
  double w, x, y, z;
};

struct Vec {
  double x, y, z;
};

inline Quat Multiply(const Quat& p, const Quat& r) {
  return Quat{p.w * r.w - p.x * r.x - p.y * r.y - p.z * r.z, p.w * r.x + p.x * r.w + p.y * r.z - p.z * r.y,
              p.w * r.y - p.x * r.z + p.y * r.w + p.z * r.x, p.w * r.z + p.x * r.y - p.y * r.x + p.z * r.w};
}

// q scaled to length 1; a quaternion of length 0 (or not a number) gives
// the identity, so that a state can never be lost to a division by zero.
inline Quat Normalised(const Quat& q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(n > 0.0) || n > 1e300) return Quat{1.0, 0.0, 0.0, 0.0};
  return Quat{q.w / n, q.x / n, q.y / n, q.z / n};
}

// q (x) (0, v) (x) conj(q) for a unit q, written out as the rotation matrix
// times v.
inline Vec Rotate(const Quat& q, const Vec& v) {
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return Vec{(1.0 - 2.0 * (yy + zz)) * v.x + 2.0 * (xy - wz) * v.y + 2.0 * (xz + wy) * v.z,
             2.0 * (xy + wz) * v.x + (1.0 - 2.0 * (xx + zz)) * v.y + 2.0 * (yz - wx) * v.z,
             2.0 * (xz - wy) * v.x + 2.0 * (yz + wx) * v.y + (1.0 - 2.0 * (xx + yy)) * v.z};
}

// The rotation by the turn vector r (radians; its direction the axis, its
// length the angle).  The half angle is halved until it is at most 1/4 rad,
// where the series of cos and sin / angle up to the eighth power are exact
// to well below 1e-12; the quaternion is then squared back as often.
inline Quat FromTurn(const Vec& r) {
  double hx = r.x / 2.0, hy = r.y / 2.0, hz = r.z / 2.0;
  double h2 = hx * hx + hy * hy + hz * hz;
  int halvings = 0;
  while (h2 > 0.0625 && halvings < 64) {
    hx /= 2.0;
    hy /= 2.0;
    hz /= 2.0;
    h2 /= 4.0;
    ++halvings;
  }
  const double c = 1.0 - h2 / 2.0 * (1.0 - h2 / 12.0 * (1.0 - h2 / 30.0 * (1.0 - h2 / 56.0)));
  const double s = 1.0 - h2 / 6.0 * (1.0 - h2 / 20.0 * (1.0 - h2 / 42.0 * (1.0 - h2 / 72.0)));
  Quat q{c, s * hx, s * hy, s * hz};
  for (int i = 0; i < halvings; ++i) q = Normalised(Multiply(q, q));
  return q;
}

}  // namespace unitq

#endif  // BRELVIK_FEATURES_UNIT_QUATERNION_H_
