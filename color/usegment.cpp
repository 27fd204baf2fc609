// USEGMENT — gamut boundary descriptions (segment maxima in J, a, b).
#include "color/usegment.h"

#include "platform/core/parallel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "color/color_conversions.h"
#include "platform/base64/base64.h"
#include "platform/core/errors.h"
#include "platform/core/parallel.h"
#include "platform/core/simd.h"
#include "platform/ini/bigini.h"

namespace zezivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSectorWidth = kTwoPi / kGamutSteps;  // 2*pi/21
constexpr double kBandHeight = kPi / kGamutSteps;      // pi/21
constexpr double kCentreJ = 50.0;
constexpr char kGbdSection[] = "GBD";
// A damaged COUNT must not make the reader walk billions of missing keys; a real description
// has 119 lines.
constexpr int kMaxGbdLines = 65536;

// Points and vectors in the order (a, b, J).
struct V3 {
  double x, y, z;
};
V3 operator-(const V3& p, const V3& q) {
  return {p.x - q.x, p.y - q.y, p.z - q.z};
}
V3 operator+(const V3& p, const V3& q) {
  return {p.x + q.x, p.y + q.y, p.z + q.z};
}
V3 operator*(const V3& p, double k) {
  return {p.x * k, p.y * k, p.z * k};
}
double Dot(const V3& p, const V3& q) {
  return p.x * q.x + p.y * q.y + p.z * q.z;
}
V3 Cross(const V3& p, const V3& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
double Hypot2(double x, double y) {
  return std::sqrt(x * x + y * y);
}
double Length(const V3& p) {
  return std::sqrt(Dot(p, p));
}

V3 PointOf(const TGamutSegment& seg) {
  return {seg.a, seg.b, seg.J};
}
V3 PointOf(const TJab& c) {
  return {c.a, c.b, c.J};
}
TJab JabOf(const V3& p) {
  return {p.z, p.x, p.y};
}
TJab JabOf(const TGamutSegment& seg) {
  return {seg.J, seg.a, seg.b};
}

void StorePoint(TGamutSegment& seg, const V3& p) {
  seg.a = static_cast<float>(p.x);
  seg.b = static_cast<float>(p.y);
  seg.J = static_cast<float>(p.z);
}

const V3 kCentre{0.0, 0.0, kCentreJ};

double CentreHue(int s) {
  return (s + 0.5) * kSectorWidth;
}
double CentreElevation(int t) {
  return (t + 0.5) * kBandHeight - kPi / 2;
}

int Wrap21(int s) {
  return ((s % kGamutSteps) + kGamutSteps) % kGamutSteps;
}

// Where the chord P -> Q crosses the plane through `origin` with normal n; the midpoint when
// the chord runs parallel to the plane.
V3 ChordCrossing(const V3& P, const V3& Q, const V3& n, const V3& origin) {
  const double f = Dot(n, Q - P);
  const double tau = f != 0.0 ? Dot(n, origin - P) / f : 0.5;
  return P + (Q - P) * tau;
}

// Horizontal vector normal to the hue plane of a sector's centre hue.
V3 HueNormal(double hc) {
  return {1000.0 * std::sin(hc), -1000.0 * std::cos(hc), 0.0};
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutLE32(out, v);
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
float GetFloat(const uint8_t* p) {
  const uint32_t v = GetLE32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

std::string TrimBlanks(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

TSphere JabToSphere(double J, double a, double b) {
  const double C = std::sqrt(a * a + b * b);
  const double dj = J - kCentreJ;
  return {std::atan2(b, a), std::atan2(dj, C), std::sqrt(C * C + dj * dj)};
}

TJab SphereToJab(double hue, double elevation, double radius) {
  const double C = radius * std::cos(elevation);
  return {kCentreJ + radius * std::sin(elevation), C * std::cos(hue), C * std::sin(hue)};
}

void SegmentIndex(double hue, double elevation, int& s, int& t) {
  const double h = hue >= 0 ? hue : hue + kTwoPi;
  const double hs = std::trunc(h * kGamutSteps / kTwoPi);
  const double et = std::trunc((elevation + kPi / 2) * kGamutSteps / kPi);
  // The inputs come from atan2 and never lie below the ranges; the lower bound (and NaN, which
  // fails both comparisons) only keeps the index inside the grid.
  s = hs >= 0 ? static_cast<int>(std::min(hs, static_cast<double>(kGamutLast))) : 0;
  t = et >= 0 ? static_cast<int>(std::min(et, static_cast<double>(kGamutLast))) : 0;
}

void AddGamutSample(TGamutGrid& grid, float J, float a, float b) {
  const double da = a, db = b;
  if (!(da * da + db * db >= 0.25)) return;  // neutral (or not a number): never enters
  const TSphere sp = JabToSphere(J, a, b);
  if (!std::isfinite(sp.hue) || !std::isfinite(sp.elevation) || !std::isfinite(sp.radius)) return;
  int s, t;
  SegmentIndex(sp.hue, sp.elevation, s, t);
  TGamutSegment& seg = grid.at(s, t);
  if (seg.radius >= sp.radius) return;
  ++seg.Hits;
  seg.J = J;
  seg.a = a;
  seg.b = b;
  seg.hue = static_cast<float>(sp.hue);
  seg.elevation = static_cast<float>(sp.elevation);
  seg.radius = static_cast<float>(sp.radius);
}

void ConstrainSegment(int s, int t, TGamutGrid& grid) {
  if (t < 0 || t > kGamutLast) return;
  TGamutSegment& seg = grid.at(s, t);
  TSphere sp = JabToSphere(seg.J, seg.a, seg.b);
  if (sp.hue < 0) sp.hue += kTwoPi;
  const double h0 = s * kSectorWidth;
  const double h1 = h0 + kSectorWidth;
  if (sp.hue < h1 - kPi) {
    sp.hue += kTwoPi;
  } else if (sp.hue > h1 + kPi) {
    sp.hue -= kTwoPi;
  }
  sp.hue = std::clamp(sp.hue, h0, h1);
  const double e0 = t * kBandHeight - kPi / 2;
  sp.elevation = std::clamp(sp.elevation, e0, e0 + kBandHeight);
  if (sp.radius < 0.5) sp.radius = 0.5;
  const TJab p = SphereToJab(sp.hue, sp.elevation, sp.radius);
  seg.J = static_cast<float>(p.J);
  seg.a = static_cast<float>(p.a);
  seg.b = static_cast<float>(p.b);
}

void FillGapsInColumn(int s, TGamutGrid& grid, double topJ, double blackJ) {
  const double hc = CentreHue(s);
  for (int t = 0; t <= kGamutLast; ++t) {
    if (grid.at(s, t).Hits != 0) continue;
    int u = -1;
    for (int k = t + 1; k <= t + 6; ++k) {
      if (k > kGamutLast || grid.at(s, k).Hits > 0) {
        u = k;
        break;
      }
    }
    if (u < 0) continue;
    int d = kGamutSteps;  // "none"
    for (int k = u - 1; k >= u - 6; --k) {
      if (k < 0 || grid.at(s, k).Hits > 0) {
        d = k;
        break;
      }
    }
    if (d == kGamutSteps) continue;
    if (u <= kGamutLast) ConstrainSegment(s, u, grid);
    ConstrainSegment(s, t, grid);
    if (d >= 0) ConstrainSegment(s, d, grid);
    const V3 U = u > kGamutLast ? V3{0.0, 0.0, topJ} : PointOf(grid.at(s, u));
    const V3 D = d < 0 ? V3{0.0, 0.0, blackJ} : PointOf(grid.at(s, d));
    TGamutSegment& seg = grid.at(s, t);
    const V3 dir{seg.a, seg.b, seg.J - kCentreJ};
    const V3 n = Cross(dir, HueNormal(hc));
    StorePoint(seg, ChordCrossing(U, D, n, kCentre));
    seg.Hits = 1;
    ConstrainSegment(s, t, grid);
  }
}

void FillGapsInRing(int t, TGamutGrid& grid) {
  for (int s = 0; s <= kGamutLast; ++s) {
    if (grid.at(s, t).Hits != 0) continue;
    int n = -1;
    for (int k = s + 1; k <= s + 6; ++k) {
      if (grid.at(Wrap21(k), t).Hits > 0) {
        n = Wrap21(k);
        break;
      }
    }
    if (n < 0) continue;
    int p = -1;
    for (int k = n - 1; k >= n - 6; --k) {
      if (grid.at(Wrap21(k), t).Hits > 0) {
        p = Wrap21(k);
        break;
      }
    }
    if (p < 0) continue;
    ConstrainSegment(n, t, grid);
    ConstrainSegment(s, t, grid);
    ConstrainSegment(p, t, grid);
    TGamutSegment& seg = grid.at(s, t);
    // Vertical plane through the J axis containing the segment's chroma direction.
    const V3 m = Cross(V3{0.0, 0.0, -100.0}, V3{seg.a, seg.b, 0.0});
    StorePoint(seg,
               ChordCrossing(PointOf(grid.at(n, t)), PointOf(grid.at(p, t)), m, V3{0.0, 0.0, 0.0}));
    seg.Hits = 1;
    ConstrainSegment(s, t, grid);
  }
}

double TurnAngle(const TJab& Qj, const TJab& Sj, const TJab& Rj, const TJab& Refj) {
  const V3 Q = PointOf(Qj), S = PointOf(Sj), R = PointOf(Rj), Ref = PointOf(Refj);
  const V3 v1 = S - Q, v2 = R - S;
  const V3 n = Cross(v1, v2);
  double k = Length(v1) * Length(v2);
  if (k == 0) k = 0.00001;
  const double c = Dot(v1, v2) / k;
  // acos outside [-1, 1] (rounding) or of a non-number is an arithmetic failure: angle 0.
  if (!(c >= -1.0 && c <= 1.0)) return 0.0;
  double angle = std::acos(c);
  const double side = Dot(n, Ref - Q) - Dot(n, Q);
  if (!std::isfinite(side)) return 0.0;
  if (side < 0) angle = -angle;
  return angle;
}

namespace {

bool Moved(const TGamutSegment& seg, float J, float a, float b) {
  return seg.J != J || seg.a != a || seg.b != b;
}

}  // namespace

bool SmoothRing(int t, TGamutGrid& grid, double tolerance) {
  bool changed = false;
  for (int s = 0; s <= kGamutLast; ++s) {
    const int p = s == 0 ? kGamutLast : s - 1;
    const int n = s == kGamutLast ? 0 : s + 1;
    ConstrainSegment(p, t, grid);
    ConstrainSegment(s, t, grid);
    ConstrainSegment(n, t, grid);
    TGamutSegment& seg = grid.at(s, t);
    const float J0 = seg.J, a0 = seg.a, b0 = seg.b;
    const V3 Q = PointOf(grid.at(p, t)), R = PointOf(grid.at(n, t));
    const double theta =
        TurnAngle(JabOf(grid.at(p, t)), JabOf(seg), JabOf(grid.at(n, t)), TJab{1000.0, 0.0, 0.0});
    if (!(theta < tolerance)) continue;
    double da = seg.a, db = seg.b;
    if (da * da + db * db < 0.25) {
      const TJab c = SphereToJab(CentreHue(s), CentreElevation(t), 1.0);
      da = c.a;
      db = c.b;
    }
    const V3 m = Cross(V3{0.0, 0.0, -100.0}, V3{da, db, 0.0});
    const double u = Dot(m, R - Q);
    const V3 point = u != 0.0 ? Q + (R - Q) * (-Dot(m, Q) / u) : (Q + R) * 0.5;
    StorePoint(seg, point);
    ConstrainSegment(s, t, grid);
    // A point already on its chord is "replaced" by itself on every pass; counting that as a
    // change would keep the editor's repeat-until-unchanged loop running forever.
    if (Moved(seg, J0, a0, b0)) changed = true;
  }
  return changed;
}

THuePlane MakeHuePlane(double hue) {
  return MakeHuePlane(hue, std::sin(hue), std::cos(hue));
}

THuePlane MakeHuePlane(double hue, double sinHue, double cosHue) {
  // The sector part of SegmentIndex (every colour's two rays start here).
  const double h = hue >= 0 ? hue : hue + kTwoPi;
  const double hs = std::trunc(h * kGamutSteps / kTwoPi);
  const int s = hs >= 0 ? static_cast<int>(std::min(hs, static_cast<double>(kGamutLast))) : 0;
  return {s, sinHue, cosHue};
}

namespace {

// The three sectors around a hue, as columns of 21 bands (segments of one sector are
// contiguous), found once per hue.
struct PlaneColumns {
  const TGamutSegment* P;  // sector before
  const TGamutSegment* S;  // sector of the hue
  const TGamutSegment* N;  // sector after
};

// The same three columns as points in double precision (exact copies of the segments' a, b
// and J), kept with a sector's boxes so that the walk does not convert them on every ray.
struct DPoint {
  double a, b, J;
};
struct PlaneColumnsD {
  const DPoint* P;
  const DPoint* S;
  const DPoint* N;
};
V3 PointOf(const DPoint& p) {
  return {p.a, p.b, p.J};
}
TJab JabOf(const DPoint& p) {
  return {p.J, p.a, p.b};
}

PlaneColumns ColumnsOf(const TGamutGrid& grid, const THuePlane& plane) {
  const int s = plane.sector;
  return {&grid.at(s == 0 ? kGamutLast : s - 1, 0), &grid.at(s, 0),
          &grid.at(s == kGamutLast ? 0 : s + 1, 0)};
}

// The boundary point of band t in the plane; inlined, the ray walk calls it 21 times per ray.
template <class Columns>
[[gnu::always_inline]] inline TJab PointAtRow(const Columns& cols, int t, const THuePlane& plane) {
  const auto& P = cols.P[t];
  const auto& S = cols.S[t];
  const auto& N = cols.N[t];
  // Signed distance of a point from the plane of the hue.
  const auto dist = [&plane](const auto& g) {
    return -static_cast<double>(g.a) * plane.sinHue + static_cast<double>(g.b) * plane.cosHue;
  };
  const double dP = dist(P), dS = dist(S), dN = dist(N);
  if (std::fabs(dP) < 0.1) return JabOf(P);
  if (std::fabs(dS) < 0.1) return JabOf(S);
  if (std::fabs(dN) < 0.1) return JabOf(N);
  // X: the outer neighbour with the larger signed distance, Y: the other.
  const bool nFirst = dN > dP;
  const auto& X = nFirst ? N : P;
  const auto& Y = nFirst ? P : N;
  const double dX = nFirst ? dN : dP, dY = nFirst ? dP : dN;
  if (dX > 0 && dS < 0) {
    const V3 Xv = PointOf(X);
    return JabOf(Xv + (PointOf(S) - Xv) * (-dX / (dS - dX)));
  }
  if (dS > 0 && dY < 0) {
    const V3 Sv = PointOf(S);
    return JabOf(Sv + (PointOf(Y) - Sv) * (-dS / (dY - dS)));
  }
  return JabOf((PointOf(X) + PointOf(Y)) * 0.5);
}

// Where the boundary point of each band of a hue's sector can lie, whatever the hue inside the
// sector: the point is one of the three segments of its band or lies between two of them, so
// its chroma and lightness stay within their hull. A ray walk uses the boxes to leave out the
// bands that lie clearly to one side of the ray.
//
// The boxes are kept in the walk's order, vertex i = 1..21 (band 21 - i) at index i - 1, and
// the spare last entries never take a side, so the walk can test four bands at a time. They
// are single precision: the test only has to be right where a band lies clearly (more than a
// thousandth beyond the 0.1 that counts as "on the ray") to one side, and each band's slack
// covers the rounding of the single-precision arithmetic with a wide margin.
constexpr int kBoxSlots = kGamutSteps + 3;  // 24, a multiple of four
struct SectorBoxes {
  alignas(16) float cMin[kBoxSlots];
  alignas(16) float cMax[kBoxSlots];
  alignas(16) float jMin[kBoxSlots];
  alignas(16) float jMax[kBoxSlots];
  alignas(16) float slack[kBoxSlots];  // the part of the rounding allowance that grows
};

// The allowance for rounding, relative to the magnitudes in a box test: the test's few single
// precision operations and roundings of its inputs err by under 3e-7 of them. Below kBoxLimit
// (boxes and focal points) nothing overflows, and where a sine or cosine is too small for a
// normal single, the error it adds stays under 1e-14.
constexpr double kBoxRounding = 2e-6;
constexpr double kBoxLimit = 1e30;

void SetNoSide(SectorBoxes& boxes, int n) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  boxes.cMin[n] = boxes.cMax[n] = none;
  boxes.jMin[n] = boxes.jMax[n] = none;
  boxes.slack[n] = 0.0f;
}

// Distance of the origin from the segment p -> q in the a, b plane.
double OriginToSegment(double pa, double pb, double qa, double qb) {
  const double da = qa - pa, db = qb - pb;
  const double len2 = da * da + db * db;
  double u = len2 > 0 ? -(pa * da + pb * db) / len2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  return Hypot2(pa + u * da, pb + u * db);
}

void BuildBoxes(const PlaneColumns& cols, SectorBoxes& boxes) {
  for (int t = 0; t < kGamutSteps; ++t) {
    const TGamutSegment* g[3] = {&cols.P[t], &cols.S[t], &cols.N[t]};
    double cMax = 0.0, jMin = g[0]->J, jMax = g[0]->J;
    double cross[3];
    double edge = 1e300;
    for (int k = 0; k < 3; ++k) {
      const TGamutSegment& p = *g[k];
      const TGamutSegment& q = *g[(k + 1) % 3];
      cMax = std::max(cMax, Hypot2(p.a, p.b));
      jMin = std::min(jMin, static_cast<double>(p.J));
      jMax = std::max(jMax, static_cast<double>(p.J));
      cross[k] = static_cast<double>(p.a) * q.b - static_cast<double>(p.b) * q.a;
      edge = std::min(edge, OriginToSegment(p.a, p.b, q.a, q.b));
    }
    const bool inside = (cross[0] >= 0 && cross[1] >= 0 && cross[2] >= 0) ||
                        (cross[0] <= 0 && cross[1] <= 0 && cross[2] <= 0);
    const int n = kGamutLast - t;
    // NaN compares false both ways: a box beyond the magnitudes the single-precision test is
    // sure for (or not a number) is on neither side, as are the spare slots.
    if (!(cMax < kBoxLimit && std::fabs(jMin) < kBoxLimit && std::fabs(jMax) < kBoxLimit)) {
      SetNoSide(boxes, n);
      continue;
    }
    boxes.cMin[n] = static_cast<float>(inside ? 0.0 : edge);
    boxes.cMax[n] = static_cast<float>(cMax);
    boxes.jMin[n] = static_cast<float>(jMin);
    boxes.jMax[n] = static_cast<float>(jMax);
    boxes.slack[n] =
        static_cast<float>(kBoxRounding * (cMax + std::fabs(jMin) + std::fabs(jMax)) + 1e-9);
  }
  for (int n = kGamutSteps; n < kBoxSlots; ++n) SetNoSide(boxes, n);
}

// The walk along the polyline from white through the bands 20..0 to black: the farthest point
// where it meets the ray from the focal point through (C, J). Without boxes every band's point
// is worked out; with them, only those of the edges that can meet the ray, with the same
// arithmetic, so the answer is the same.
template <class Columns>
double WalkRay(const Columns& cols, const THuePlane& plane, const SectorBoxes* boxes,
               const TGamutRay& ray, double blackJ) {
  const double C = ray.C, J = ray.J, focalJ = ray.focalJ;
  if (C <= 1.5) {
    if (J - focalJ < -0.15) return std::fabs(blackJ - focalJ);
    if (J - focalJ <= 0.15) return 0.0;
    return std::fabs(100.0 - focalJ);
  }
  const double cp = ray.cosTheta, sp = ray.sinTheta;

  // The polyline in ray coordinates relative to the focal point: along the ray and across it.
  // Only an edge whose ends are not both clearly on one side of the ray (by more than the 0.1
  // that counts as "on the ray") can give a crossing, so a band's point is worked out only when
  // its box straddles the ray or a neighbour lies on the other side.
  constexpr int kVertices = kGamutSteps + 2;
  double along[kVertices], across[kVertices];
  const auto place = [&](int i, double chroma, double lightness) {
    along[i] = chroma * cp + (lightness - focalJ) * sp;
    across[i] = -chroma * sp + (lightness - focalJ) * cp;
  };
  place(0, 0.0, 100.0);
  place(kVertices - 1, 0.0, blackJ);
  // Edge i runs from vertex i to i + 1; it is kept unless both ends lie clearly on one side.
  constexpr uint32_t kEdgeBits = (1u << (kVertices - 1)) - 1;
  constexpr uint32_t kBandBits = kEdgeBits & ~1u;  // vertices 1..21
  uint32_t edges = kEdgeBits;
  if (boxes != nullptr && std::fabs(focalJ) < kBoxLimit) {
    // Bit i of left / right: vertex i lies clearly to the left / right of the ray.
    uint32_t left = (across[0] >= 0.1 ? 1u : 0u) | (across[kVertices - 1] >= 0.1 ? 1u : 0u)
                                                       << (kVertices - 1);
    uint32_t right = (across[0] <= -0.1 ? 1u : 0u) | (across[kVertices - 1] <= -0.1 ? 1u : 0u)
                                                         << (kVertices - 1);
    // Far more than the rounding of the exact walk, which stays near 1e-13 of the magnitudes,
    // and of the single-precision test.
    const float outside = static_cast<float>(0.1 + 1e-3 + kBoxRounding * std::fabs(focalJ));
    const float fcp = static_cast<float>(cp), fsp = static_cast<float>(sp);
    const float focal = static_cast<float>(focalJ);
    const float* cLo = sp >= 0 ? boxes->cMax : boxes->cMin;  // the chroma that gives the least
    const float* cHi = sp >= 0 ? boxes->cMin : boxes->cMax;  // across, and the greatest
    // Where each band's box lies across the ray: lo and hi bound the point's distance across.
    uint32_t boxLeft = 0, boxRight = 0;
#if ZZ_SSE2
    const __m128 vcp = _mm_set1_ps(fcp), vsp = _mm_set1_ps(fsp);
    const __m128 vfocal = _mm_set1_ps(focal), vout = _mm_set1_ps(outside);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int n = 0; n < kBoxSlots; n += 4) {
      const __m128 lo =
          _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_load_ps(boxes->jMin + n), vfocal), vcp),
                     _mm_mul_ps(_mm_load_ps(cLo + n), vsp));
      const __m128 hi =
          _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_load_ps(boxes->jMax + n), vfocal), vcp),
                     _mm_mul_ps(_mm_load_ps(cHi + n), vsp));
      const __m128 m = _mm_add_ps(vout, _mm_load_ps(boxes->slack + n));
      boxLeft |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(lo, m))) << (n + 1);
      boxRight |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(hi, _mm_xor_ps(m, sign))))
                  << (n + 1);
    }
#else
    for (int n = 0; n < kBoxSlots; ++n) {
      const float lo = (boxes->jMin[n] - focal) * fcp - cLo[n] * fsp;
      const float hi = (boxes->jMax[n] - focal) * fcp - cHi[n] * fsp;
      const float m = outside + boxes->slack[n];
      boxLeft |= static_cast<uint32_t>(lo > m) << (n + 1);
      boxRight |= static_cast<uint32_t>(hi < -m) << (n + 1);
    }
#endif
    left |= boxLeft & kBandBits;
    right |= boxRight & kBandBits;
    edges = ~((left & (left >> 1)) | (right & (right >> 1))) & kEdgeBits;
  }
  for (uint32_t points = (edges | (edges << 1)) & kBandBits; points != 0; points &= points - 1) {
    const int i = std::countr_zero(points);
    const TJab b = PointAtRow(cols, kGamutLast + 1 - i, plane);
    place(i, std::sqrt(b.a * b.a + b.b * b.b), b.J);
  }

  double best = -1.0;
  for (uint32_t e = edges; e != 0; e &= e - 1) {
    const int i = std::countr_zero(e);
    const double a1 = across[i], a2 = across[i + 1];
    const bool last = i + 2 == kVertices;  // the edge to black only takes a crossing
    double candidate;
    if (!last && std::fabs(a1) < 0.1) {
      candidate = along[i];
    } else if (!last && std::fabs(a2) < 0.1) {
      candidate = along[i + 1];
    } else if ((a1 < 0 && a2 > 0) || (a1 > 0 && a2 < 0)) {
      candidate = along[i] - a1 * (along[i + 1] - along[i]) / (a2 - a1);
    } else {
      continue;
    }
    best = std::max(best, candidate);
  }
  return best;
}

}  // namespace

TJab BoundaryPointAtRow(int t, const TGamutGrid& grid, double hue) {
  const THuePlane plane = MakeHuePlane(hue);
  return PointAtRow(ColumnsOf(grid, plane), t, plane);
}

double BoundaryDistanceOnRay(const TGamutGrid& grid, double hue, double elevation, double radius,
                             double focalJ, double blackJ) {
  return BoundaryDistanceOnRay(grid, MakeHuePlane(hue), radius * std::cos(elevation),
                               kCentreJ + radius * std::sin(elevation), focalJ, blackJ);
}

TGamutRay MakeGamutRay(double C, double J, double focalJ) {
  const double x = J - focalJ;
  const double d = std::sqrt(x * x + C * C);
  return {C, J, focalJ, d, d > 0 ? C / d : 1.0, d > 0 ? x / d : 0.0};
}

double BoundaryDistanceOnRay(const TGamutGrid& grid, const THuePlane& plane, double C, double J,
                             double focalJ, double blackJ) {
  return WalkRay(ColumnsOf(grid, plane), plane, nullptr, MakeGamutRay(C, J, focalJ), blackJ);
}

// ---- TGamutRayBounds ------------------------------------------------------------------------

struct TGamutRayBounds::Sector {
  bool known = false;
  TGamutSegment columns[3][kGamutSteps];  // before, of and after the sector, as last seen
  DPoint points[3][kGamutSteps];          // their a, b and J
  SectorBoxes boxes;

  PlaneColumnsD Points() const { return {points[0], points[1], points[2]}; }
};

TGamutRayBounds::TGamutRayBounds() : sectors_(std::make_unique<Sector[]>(kGamutSteps)) {}

TGamutRayBounds::~TGamutRayBounds() = default;

const TGamutRayBounds::Sector& TGamutRayBounds::UpToDate(const TGamutGrid& grid, int sector) {
  const THuePlane plane{sector, 0.0, 1.0};
  const PlaneColumns cols = ColumnsOf(grid, plane);
  const TGamutSegment* src[3] = {cols.P, cols.S, cols.N};
  constexpr std::size_t kColumnBytes = sizeof(TGamutSegment) * kGamutSteps;
  Sector& e = sectors_[std::size_t(sector)];
  // Inside the ring the three columns follow one another in the grid.
  const bool same = e.known && (src[1] == src[0] + kGamutSteps && src[2] == src[1] + kGamutSteps
                                    ? std::memcmp(e.columns[0], src[0], 3 * kColumnBytes) == 0
                                    : std::memcmp(e.columns[0], src[0], kColumnBytes) == 0 &&
                                          std::memcmp(e.columns[1], src[1], kColumnBytes) == 0 &&
                                          std::memcmp(e.columns[2], src[2], kColumnBytes) == 0);
  if (!same) {
    for (int k = 0; k < 3; ++k) {
      std::memcpy(e.columns[k], src[k], kColumnBytes);
      for (int t = 0; t < kGamutSteps; ++t) {
        const TGamutSegment& g = e.columns[k][t];
        e.points[k][t] = {g.a, g.b, g.J};
      }
    }
    BuildBoxes({e.columns[0], e.columns[1], e.columns[2]}, e.boxes);
    e.known = true;
  }
  return e;
}

double TGamutRayBounds::Distance(const TGamutGrid& grid, const THuePlane& plane,
                                 const TGamutRay& ray, double blackJ) {
  const Sector& e = UpToDate(grid, plane.sector);
  return WalkRay(e.Points(), plane, &e.boxes, ray, blackJ);
}

void TGamutRayBounds::Refresh(const TGamutGrid& grid) {
  for (int s = 0; s < kGamutSteps; ++s) UpToDate(grid, s);
}

// The grid's points are those the sector kept at the refresh, so the grid itself is not read.
double TGamutRayBounds::DistanceAsRefreshed(const TGamutGrid&, const THuePlane& plane,
                                            const TGamutRay& ray, double blackJ) const {
  const Sector& e = sectors_[std::size_t(plane.sector)];
  ZZ_ASSERT(e.known);
  return WalkRay(e.Points(), plane, &e.boxes, ray, blackJ);
}

void WriteGamutStream(const TGamutHeader& header, std::vector<uint8_t>& stream) {
  ZZ_ASSERT(header.Grid != nullptr);
  stream.reserve(stream.size() + kGamutStreamSize);
  PutLE32(stream, static_cast<uint32_t>(header.HueLast));
  PutLE32(stream, static_cast<uint32_t>(header.ElevationLast));
  PutFloat(stream, header.BlackJ);
  PutLE32(stream, static_cast<uint32_t>(header.Zero));
  PutLE32(stream, 0);  // reserved
  for (const TGamutSegment& seg : header.Grid->segments) {
    const TSphere sp = JabToSphere(seg.J, seg.a, seg.b);
    PutFloat(stream, static_cast<float>(sp.hue));
    PutFloat(stream, static_cast<float>(sp.elevation));
    PutFloat(stream, static_cast<float>(sp.radius));
  }
}

void ReadGamutStream(TGamutHeader& header, const std::vector<uint8_t>& stream) {
  ZZ_ASSERT(header.Grid != nullptr);
  // Everything is checked before anything is stored, so a refused stream leaves the grid and
  // the header as they were.
  // A stream is exactly one header and its grid: a longer one (a damaged or foreign line in
  // the profile) is as unusable as a short one.
  if (stream.size() != kGamutStreamSize) throw ZInputError(kGamutNvalWrongSize);
  const uint8_t* p = stream.data();
  if (static_cast<int32_t>(GetLE32(p)) != kGamutLast) throw ZInputError(kGamutNvalWrongSize);
  const float blackJ = GetFloat(p + 8);
  if (!(std::fabs(blackJ) <= kMaxGamutRadius)) throw ZInputError(kGamutNvalWrongSize);
  // Every point a direction about the centre and a distance no colour can exceed (a NaN fails
  // each comparison).
  for (std::size_t i = 0; i < kGamutSegments; ++i) {
    const float hue = GetFloat(p + 20 + 12 * i), elevation = GetFloat(p + 24 + 12 * i),
                radius = GetFloat(p + 28 + 12 * i);
    if (!(std::fabs(hue) <= kMaxStreamHue) || !(std::fabs(elevation) <= kMaxStreamElevation) ||
        !(radius >= 0.0f && radius <= kMaxGamutRadius))
      throw ZInputError(kGamutNvalWrongSize);
  }
  header.HueLast = static_cast<int32_t>(GetLE32(p));
  header.ElevationLast = static_cast<int32_t>(GetLE32(p + 4));
  header.BlackJ = blackJ;
  header.Zero = static_cast<int32_t>(GetLE32(p + 12));
  TGamutGrid& grid = *header.Grid;
  for (int s = 0; s <= kGamutLast; ++s) {
    for (int t = 0; t <= kGamutLast; ++t) {
      const uint8_t* q = p + 20 + 12 * (s * kGamutSteps + t);
      TGamutSegment& seg = grid.at(s, t);
      seg.hue = GetFloat(q);
      seg.elevation = GetFloat(q + 4);
      seg.radius = GetFloat(q + 8);
      const TJab c = SphereToJab(seg.hue, seg.elevation, seg.radius);
      seg.J = static_cast<float>(c.J);
      seg.a = static_cast<float>(c.a);
      seg.b = static_cast<float>(c.b);
      seg.Hits = 1;
      ConstrainSegment(s, t, grid);
    }
  }
}

void SaveGamutToIni(TBigIniFile& ini, const TGamutHeader& header) {
  std::vector<uint8_t> stream;
  WriteGamutStream(header, stream);
  const std::vector<std::string> lines =
      EncodeBase64Lines(stream.data(), stream.size(), kGamutIniBytesPerLine);
  ini.WriteInteger(kGbdSection, "COUNT", static_cast<int>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ini.WriteString(kGbdSection, std::to_string(i), lines[i]);
  }
}

void SaveGamutToIni(const std::string& fileName, const TGamutHeader& header) {
  TBigIniFile ini(fileName);
  SaveGamutToIni(ini, header);
  ini.UpdateFile();
}

namespace {

// Every segment to distance rho in its centre direction, Hits 0.
void ResetGrid(TGamutGrid& grid, double rho) {
  for (int s = 0; s <= kGamutLast; ++s) {
    for (int t = 0; t <= kGamutLast; ++t) {
      TGamutSegment& seg = grid.at(s, t);
      const double h = CentreHue(s), e = CentreElevation(t);
      const TJab c = SphereToJab(h, e, rho);
      seg.hue = static_cast<float>(h);
      seg.elevation = static_cast<float>(e);
      seg.radius = static_cast<float>(rho);
      seg.J = static_cast<float>(c.J);
      seg.a = static_cast<float>(c.a);
      seg.b = static_cast<float>(c.b);
      seg.Hits = 0;
    }
  }
}

}  // namespace

GamutBoundary::GamutBoundary() {
  ResetGamut(PrinterGamut, 0.0);
  ResetGamut(sourceGamut_, 0.0);
  ResetGamut(MappedSourceGamut, 0.0);
  sourceBlackJ_ = 0.0f;
  MappedSourceBlackJ = 0.0f;
}

void GamutBoundary::ResetGamut(TGamutGrid& grid, double rho) {
  if (&grid == &sourceGamut_) EnsureSource();
  ResetGrid(grid, rho);
  PrinterBlackJ = static_cast<float>(50.0 - rho);
}

TGamutGrid& GamutBoundary::SourceGamut() {
  EnsureSource();
  return sourceGamut_;
}

const TGamutGrid& GamutBoundary::SourceGamut() const {
  EnsureSource();
  return sourceGamut_;
}

float& GamutBoundary::SourceBlackJ() {
  EnsureSource();
  return sourceBlackJ_;
}

float GamutBoundary::SourceBlackJ() const {
  EnsureSource();
  return sourceBlackJ_;
}

void GamutBoundary::EnsureSource() const {
  if (!pending_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(pendingMutex_);
  if (!pending_.load(std::memory_order_relaxed)) return;
  // The build writes only the source grid and its black, which no one can have read yet.
  auto* self = const_cast<GamutBoundary*>(this);
  self->BuildSource(*pendingSource_.conversions, pendingSource_.threads);
  pending_.store(false, std::memory_order_release);
}

bool GamutBoundary::SmoothColumn(int s, TGamutGrid& grid, double tolerance) {
  const double hc = CentreHue(s);
  const V3 horizontal = HueNormal(hc);
  const TJab ref{0.0, horizontal.x, horizontal.y};
  bool changed = false;
  for (int t = 0; t <= kGamutLast; ++t) {
    ConstrainSegment(s, t - 1, grid);
    ConstrainSegment(s, t, grid);
    ConstrainSegment(s, t + 1, grid);
    const V3 Q = t == 0 ? V3{0.0, 0.0, PrinterBlackJ} : PointOf(grid.at(s, t - 1));
    const V3 R = t == kGamutLast ? V3{0.0, 0.0, 100.0} : PointOf(grid.at(s, t + 1));
    TGamutSegment& seg = grid.at(s, t);
    const float J0 = seg.J, a0 = seg.a, b0 = seg.b;
    const double theta = TurnAngle(JabOf(Q), JabOf(seg), JabOf(R), ref);
    if (!(theta < tolerance)) continue;
    const V3 n = Cross(V3{seg.a, seg.b, seg.J - kCentreJ}, horizontal);
    const double u = Dot(n, R - Q);
    const V3 point = u != 0.0 ? Q + (R - Q) * (Dot(n, kCentre - Q) / u) : (Q + R) * 0.5;
    StorePoint(seg, point);
    ConstrainSegment(s, t, grid);
    if (Moved(seg, J0, a0, b0)) changed = true;
  }
  return changed;
}

double GamutBoundary::MaxChromaAtHue(double hue) const {
  const THuePlane plane = MakeHuePlane(hue);
  const PlaneColumns cols = ColumnsOf(PrinterGamut, plane);
  double best = 0.0;
  for (int t = 1; t <= kGamutLast - 1; ++t) {
    const TJab p = PointAtRow(cols, t, plane);
    best = std::max(best, std::sqrt(p.a * p.a + p.b * p.b));
  }
  return best;
}

double GamutBoundary::BoundaryRadiusAt(const TGamutGrid& grid, double hue, double elevation,
                                       double radius, double blackJ) const {
  if (radius * std::cos(elevation) <= 1.0) {
    return elevation >= 0 ? 50.0 : std::fabs(PrinterBlackJ - 50.0);
  }
  int s, t;
  SegmentIndex(hue, elevation, s, t);
  const TJab b1 = BoundaryPointAtRow(t, grid, hue);
  const TSphere sp1 = JabToSphere(b1.J, b1.a, b1.b);
  const double e1 = sp1.elevation, r1 = sp1.radius;
  if (std::fabs(elevation - e1) < 0.001) return r1;
  const int t2 = elevation <= e1 ? t - 1 : t + 1;
  double e2, r2;
  if (t2 > kGamutLast) {
    e2 = kPi / 2;
    r2 = 50.0;
  } else if (t2 < 0) {
    e2 = -kPi / 2;
    r2 = std::fabs(blackJ - 50.0);
  } else {
    const TJab b2 = BoundaryPointAtRow(t2, grid, hue);
    const TSphere sp2 = JabToSphere(b2.J, b2.a, b2.b);
    e2 = sp2.elevation;
    r2 = sp2.radius;
    if (std::fabs(elevation - e2) < 0.001) return r2;
  }
  const double x2 = r2 * std::cos(e2 - elevation), y2 = r2 * std::sin(e2 - elevation);
  const double x1 = r1 * std::cos(e1 - elevation), y1 = r1 * std::sin(e1 - elevation);
  if (std::fabs(y2) < 0.1) return r2;
  if (std::fabs(y1) < 0.1) return r1;
  const double tau = y2 != y1 ? -y1 / (y2 - y1) : 0.5;
  return x1 + (x2 - x1) * tau;
}

void GamutBoundary::LoadGamutFromIni(const TBigIniFile& ini, TGamutHeader& header) {
  ZZ_ASSERT(header.Grid != nullptr);
  ResetGamut(*header.Grid, 5.0);
  header.BlackJ = 50.0f;
  const int count = std::min(ini.ReadInteger(kGbdSection, "COUNT", 0), kMaxGbdLines);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = TrimBlanks(ini.ReadString(kGbdSection, std::to_string(i), ""));
    if (!line.empty()) lines.push_back(std::move(line));
  }
  if (lines.empty()) return;
  std::vector<uint8_t> stream;
  try {
    stream = DecodeBase64Lines(lines);
  } catch (const ZInputError&) {
    throw ZInputError(kGamutNvalWrongSize);
  }
  ReadGamutStream(header, stream);
}

void GamutBoundary::LoadGamutFromIni(const std::string& fileName, TGamutHeader& header) {
  const TBigIniFile ini(fileName);
  LoadGamutFromIni(ini, header);
}

namespace {

// The display colours the source gamut is sampled at: 65 x 65 points on each of the six
// faces of the RGB cube, in the order the boundary takes them (sample n of row i).
constexpr int kFaceSteps = 65;
constexpr int kFaceSamplesPerRow = kFaceSteps * 6;

void FaceColour(int i, int n, int& r, int& g, int& b) {
  const int j = n / 6, face = n % 6;
  const int p = i * 255 / 64, q = j * 255 / 64;
  const int f = face % 2 == 0 ? 0 : 255;
  if (face < 2) {
    r = p, g = q, b = f;
  } else if (face < 4) {
    r = p, g = f, b = q;
  } else {
    r = f, g = p, b = q;
  }
}

}  // namespace

void GamutBoundary::BuildRgbGamut(const RgbToJabFunction& monitorRgbToJab) {
  std::vector<TJab> faces(std::size_t(kFaceSteps) * kFaceSamplesPerRow);
  for (int i = 0; i < kFaceSteps; ++i)
    for (int n = 0; n < kFaceSamplesPerRow; ++n) {
      int r, g, b;
      FaceColour(i, n, r, g, b);
      faces[std::size_t(i) * kFaceSamplesPerRow + std::size_t(n)] = monitorRgbToJab(r, g, b);
    }
  pending_.store(false, std::memory_order_release);
  SetSourceGamut(faces, monitorRgbToJab(0, 0, 0).J);
  PrinterBlackJ = 45.0f;
}

void GamutBoundary::SetSourceGamut(const std::vector<TJab>& faces, double blackJ) {
  ResetGrid(sourceGamut_, 5.0);
  for (const TJab& c : faces)
    AddGamutSample(sourceGamut_, static_cast<float>(c.J), static_cast<float>(c.a),
                   static_cast<float>(c.b));
  sourceBlackJ_ = static_cast<float>(blackJ);
  for (int s = 0; s <= kGamutLast; ++s) FillGapsInColumn(s, sourceGamut_, 100.0, sourceBlackJ_);
  for (int t = 0; t <= kGamutLast; ++t) FillGapsInRing(t, sourceGamut_);
}

void GamutBoundary::BuildRgbGamut(const ColourConversions& conversions, int threads) {
  pending_.store(false, std::memory_order_release);
  BuildSource(conversions, threads);
  PrinterBlackJ = 45.0f;
}

void GamutBoundary::BuildRgbGamutOnFirstUse(const ColourConversions& conversions, int threads) {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  pendingSource_ = {&conversions, threads};
  pending_.store(true, std::memory_order_release);
  PrinterBlackJ = 45.0f;
}

void GamutBoundary::BuildSource(const ColourConversions& conversions, int threads) {
  const auto jab = [&conversions](int r, int g, int b) {
    const TVector3 v = conversions.MonitorRgbToJab(
        TVector3{static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)});
    return TJab{v[0], v[1], v[2]};
  };
  // The colour model's conversions are pure, so the rows of samples can be worked out on
  // several threads; the boundary takes them in one order on this thread.
  std::vector<TJab> faces(std::size_t(kFaceSteps) * kFaceSamplesPerRow);
  ParallelFor(kFaceSteps, threads, [&](int i) {
    for (int n = 0; n < kFaceSamplesPerRow; ++n) {
      int r, g, b;
      FaceColour(i, n, r, g, b);
      faces[std::size_t(i) * kFaceSamplesPerRow + std::size_t(n)] = jab(r, g, b);
    }
  });
  SetSourceGamut(faces, jab(0, 0, 0).J);
}

}  // namespace zezivo
