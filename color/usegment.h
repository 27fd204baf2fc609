// USEGMENT — gamut boundary descriptions in the J, a, b appearance space.
//
// A segment-maxima description: the space around the centre J = 50, a = b = 0 is cut into
// 21 hue sectors x 21 elevation bands, and each segment keeps the gamut colour farthest from
// the centre in its direction. Gaps are filled by interpolation, dents can be flattened, and
// the boundary can be queried along rays; the gamut mapping measures source and destination
// boundaries this way.
//
// Angles are radians. Every boundary point is held as J, a, b (authoritative) and as spherical
// coordinates about the centre: hue h = atan2(b, a), elevation e = atan2(J - 50, C), radius
// r = sqrt(C^2 + (J - 50)^2) with C = sqrt(a^2 + b^2).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zezivo {

class ColourConversions;
class TBigIniFile;

constexpr int kGamutLast = 20;                                      // highest sector / band index
constexpr int kGamutSteps = kGamutLast + 1;                         // 21 sectors, 21 bands
constexpr int kGamutSegments = kGamutSteps * kGamutSteps;           // 441
constexpr std::size_t kGamutStreamSize = 20 + kGamutSegments * 12;  // 5312 bytes
constexpr int kGamutIniBytesPerLine = 45;  // 60 Base64 characters per INI line

// The text of a stored description that cannot be used (wrong header, damaged or short data).
inline constexpr const char* kGamutNvalWrongSize =
    "GAMUT NVAL WRONG SIZE (Drivers\\Gamut\\usegment, line 629)";

// One segment. J, a, b are authoritative; hue, elevation and radius are set by ResetGamut,
// AddGamutSample and ReadGamutStream (constraint, filling and smoothing change only J, a, b).
struct TGamutSegment {
  float hue;
  float elevation;
  float radius;
  float J;
  float a;
  float b;
  int32_t Hits;  // 0 = empty; > 0 = real or filled data
};

// 21 x 21 segments, sector-major (index s * 21 + t).
struct TGamutGrid {
  std::array<TGamutSegment, kGamutSegments> segments{};

  TGamutSegment& at(int s, int t) {
    return segments[static_cast<std::size_t>(s * kGamutSteps + t)];
  }
  const TGamutSegment& at(int s, int t) const {
    return segments[static_cast<std::size_t>(s * kGamutSteps + t)];
  }
};

// The header that travels with a grid in the stored forms. The grid is the caller's; reading
// a stream never changes which grid the header refers to.
struct TGamutHeader {
  int32_t HueLast = kGamutLast;
  int32_t ElevationLast = kGamutLast;
  float BlackJ = 50.0f;  // black-point lightness of the gamut
  int32_t Zero = 0;
  TGamutGrid* Grid = nullptr;
};

struct TSphere {
  double hue, elevation, radius;
};
struct TJab {
  double J, a, b;
};

TSphere JabToSphere(double J, double a, double b);
TJab SphereToJab(double hue, double elevation, double radius);
// Sector s of a hue and band t of an elevation, each capped at 20.
void SegmentIndex(double hue, double elevation, int& s, int& t);

// Segment-maxima update; a near-neutral sample (chroma below 0.5) or one that does not
// convert is dropped.
void AddGamutSample(TGamutGrid& grid, float J, float a, float b);
// Moves the segment's point into its own angular cell (radius at least 0.5).
void ConstrainSegment(int s, int t, TGamutGrid& grid);
// Fills empty segments along elevation in sector s, from neighbours at most six bands away;
// the white (topJ) above band 20 and the black (blackJ) below band 0 count as neighbours.
void FillGapsInColumn(int s, TGamutGrid& grid, double topJ, double blackJ);
// Fills empty segments around the hue circle in band t.
void FillGapsInRing(int t, TGamutGrid& grid);
// Signed turning angle at S of the path Q -> S -> R (points as a, b, J), positive at convex
// points seen from Ref, negative at dents.
double TurnAngle(const TJab& Q, const TJab& S, const TJab& R, const TJab& Ref);
// Flattens dents of band t around the hue circle; true when a point moved.
bool SmoothRing(int t, TGamutGrid& grid, double tolerance);
// One hue's half-plane, prepared once for the queries of many bands.
struct THuePlane {
  int sector;  // SegmentIndex of the hue
  double sinHue, cosHue;
};
THuePlane MakeHuePlane(double hue);
// When sin and cos of the hue are at hand already (b / C and a / C of a colour).
THuePlane MakeHuePlane(double hue, double sinHue, double cosHue);

// The point where the boundary polyline of band t crosses the half-plane of the hue.
TJab BoundaryPointAtRow(int t, const TGamutGrid& grid, double hue);
// A ray in a hue's half-plane from the focal point (C = 0, J = focalJ) through the colour
// (C, J): the colour's distance from the focal point and the ray's direction, its angle
// theta = atan2(J - focalJ, C) as cosine C / distance and sine (J - focalJ) / distance (1 and
// 0 for the focal point itself). The gamut mapping measures both boundaries along one ray.
struct TGamutRay {
  double C, J, focalJ;
  double distance, cosTheta, sinTheta;
};
TGamutRay MakeGamutRay(double C, double J, double focalJ);

// Distance from the focal point (C = 0, J = focalJ) to the boundary along the ray through the
// colour (hue, elevation, radius) in the half-plane of its hue; -1 when the ray meets nothing.
double BoundaryDistanceOnRay(const TGamutGrid& grid, double hue, double elevation, double radius,
                             double focalJ, double blackJ);
// The same for a colour given by its chroma C and lightness J in a prepared half-plane: the
// walk along every band of the boundary.
double BoundaryDistanceOnRay(const TGamutGrid& grid, const THuePlane& plane, double C, double J,
                             double focalJ, double blackJ);

// What ray walks learn about a grid between calls: for each sector, where the boundary point of
// each band can lie whatever the hue inside the sector, with a copy of the three columns it was
// worked out from. A walk with them leaves out the bands that lie clearly to one side of the ray
// and works out only the few the ray can meet; its answer is bit for bit that of
// BoundaryDistanceOnRay. The gamut mapping keeps one per grid it walks; one object is used by
// one thread at a time.
class TGamutRayBounds {
 public:
  TGamutRayBounds();
  ~TGamutRayBounds();
  TGamutRayBounds(const TGamutRayBounds&) = delete;
  TGamutRayBounds& operator=(const TGamutRayBounds&) = delete;

  // BoundaryDistanceOnRay; the sector of the plane is first brought up to date when its three
  // columns differ from what it was worked out from (grids are written directly, so every
  // query looks).
  double Distance(const TGamutGrid& grid, const THuePlane& plane, const TGamutRay& ray,
                  double blackJ);
  // Brings every sector up to date with the grid, for a run of walks over it during which it
  // does not change.
  void Refresh(const TGamutGrid& grid);
  // BoundaryDistanceOnRay with the sectors as the last Refresh left them, without looking at
  // the grid's columns: the grid must be the one refreshed, unchanged since.
  double DistanceAsRefreshed(const TGamutGrid& grid, const THuePlane& plane, const TGamutRay& ray,
                             double blackJ) const;

 private:
  struct Sector;
  const Sector& UpToDate(const TGamutGrid& grid, int sector);
  std::unique_ptr<Sector[]> sectors_;
};

// Binary form: appends the 5312-byte stream of the header and its grid (polar fields recomputed
// from J, a, b).
void WriteGamutStream(const TGamutHeader& header, std::vector<uint8_t>& stream);
// What a stored point may hold: a hue of at most one turn either way, an elevation within a
// quarter turn (with the float rounding of pi / 2), a distance from the centre of 0..1000 (the
// appearance model's colours lie within a few hundred units); a black lightness of at most 1000
// either way.
inline constexpr float kMaxStreamHue = 6.2832f;
inline constexpr float kMaxStreamElevation = 1.5708f;
inline constexpr float kMaxGamutRadius = 1000.0f;
// Reads a stream over the header (its grid kept) and the grid. Throws ZInputError with
// kGamutNvalWrongSize when the first header value is not 20, the stream is not exactly
// kGamutStreamSize bytes, or a value is not a number or out of the ranges above; nothing is
// changed then.
void ReadGamutStream(TGamutHeader& header, const std::vector<uint8_t>& stream);
// INI form in section GBD: COUNT and the Base64 lines 0..COUNT-1.
void SaveGamutToIni(TBigIniFile& ini, const TGamutHeader& header);
void SaveGamutToIni(const std::string& fileName, const TGamutHeader& header);

// Display RGB (0..255) -> J, a, b with the monitor model and its black-point neutralisation.
using RgbToJabFunction = std::function<TJab(int r, int g, int b)>;

// The process-wide gamut descriptions with their black-point lightnesses. Segments are never
// reallocated, so references to them stay valid for the object's life.
class GamutBoundary {
 public:
  // Every grid reset with radius 0 (PrinterBlackJ 50), SourceBlackJ and MappedSourceBlackJ 0.
  // The owner then runs BuildRgbGamut once, or BuildRgbGamutOnFirstUse.
  GamutBoundary();
  GamutBoundary(const GamutBoundary&) = delete;
  GamutBoundary& operator=(const GamutBoundary&) = delete;

  TGamutGrid PrinterGamut;       // destination: the profile's GBD
  TGamutGrid MappedSourceGamut;  // SourceGamut after the pre-mapping of the current GMA
  float PrinterBlackJ = 50.0f;
  float MappedSourceBlackJ = 0.0f;

  // Source: the display RGB cube through the monitor model, and its black's lightness. The
  // first use of either (from any thread) builds them when a build on first use is pending.
  TGamutGrid& SourceGamut();
  const TGamutGrid& SourceGamut() const;
  float& SourceBlackJ();
  float SourceBlackJ() const;

  // Every segment to distance rho in its centre direction, Hits 0; PrinterBlackJ := 50 - rho
  // whichever grid is reset.
  void ResetGamut(TGamutGrid& grid, double rho);
  // Flattens dents of sector s along elevation (black end at PrinterBlackJ); true when a
  // point moved.
  bool SmoothColumn(int s, TGamutGrid& grid, double tolerance);
  // Largest chroma of PrinterGamut at the hue over bands 1..19.
  double MaxChromaAtHue(double hue) const;
  // Boundary radius in the direction (hue, elevation) from the centre.
  double BoundaryRadiusAt(const TGamutGrid& grid, double hue, double elevation, double radius,
                          double blackJ) const;
  // Resets the header's grid to the radius-5 sphere and its black lightness to 50, then reads
  // the GBD section when it has lines. Throws ZInputError (kGamutNvalWrongSize) for a stored
  // description that cannot be used; the grid keeps the sphere then.
  void LoadGamutFromIni(const TBigIniFile& ini, TGamutHeader& header);
  void LoadGamutFromIni(const std::string& fileName, TGamutHeader& header);
  // SourceGamut and SourceBlackJ from the faces of the RGB cube. Leaves PrinterBlackJ at 45.
  void BuildRgbGamut(const RgbToJabFunction& monitorRgbToJab);
  // The same through the monitor model of the colour conversions as currently set up, the
  // samples worked out on `threads` threads (the same grid for any count).
  void BuildRgbGamut(const ColourConversions& conversions, int threads = 1);
  // The same grid, built when the source is first used rather than now: PrinterBlackJ is 45
  // from now on as after BuildRgbGamut, the source itself follows on first use. For an owner
  // whose display model stays as it is now for the object's life (the module: its start-up
  // needs no source gamut, a soft proof or a table build does). `conversions` must outlive
  // the object or the first use.
  void BuildRgbGamutOnFirstUse(const ColourConversions& conversions, int threads);

 private:
  // SourceGamut and SourceBlackJ from the samples of the cube's faces and the black's J.
  void SetSourceGamut(const std::vector<TJab>& faces, double blackJ);
  void BuildSource(const ColourConversions& conversions, int threads);
  void EnsureSource() const;

  TGamutGrid sourceGamut_;
  float sourceBlackJ_ = 0.0f;
  // A build on first use: pending_ is set while it waits; the first user runs it under the
  // lock, later users only read the flag.
  struct TPendingSource {
    const ColourConversions* conversions = nullptr;
    int threads = 1;
  };
  mutable std::atomic<bool> pending_{false};
  mutable std::mutex pendingMutex_;
  TPendingSource pendingSource_;
};

}  // namespace zezivo
