// GAMUT_TRANSFORM — gamut-mapping (GMA) records and the transform that maps a source colour,
// given as J, a, b of the appearance model, into the printer gamut.
//
// The transform has two stages: a pre-mapping that reshapes lightness and chroma (global sliders
// and twelve hue anchors), then a compression along a ray from a focal point on the J axis that
// measures the source and destination boundaries of the gamut boundary unit (usegment.h).
//
// One GMA record travels inside the host's driver data block, so its byte layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "color/ciecam97.h"
#include "color/usegment.h"
#include "platform/core/pstring.h"

namespace zezivo {

class ColourConversions;
class GamutBoundary;
class TBigIniFile;

constexpr int kGmaAnchorCount = 12;  // hue anchors of a record
constexpr int kHueParamCount = 10;   // parameters per anchor (0..6 used, 7..9 carried along)

// Hue parameter indices (editor radio buttons F1..F6 and "POLAR BLND").
enum : int {
  kHueShift = 0,    // hue rotation: 50 degrees x value
  kLtarSpread = 1,  // Default: half-width of the focal range; K Clip: K-point chroma
  kTarget = 2,      // Default: focal centre J; K Clip: K-point lightness
  kLSkew = 3,       // lightness shift proportional to chroma
  kLRange = 4,      // chroma-dependent gain of the lightness curve
  kCRange = 5,      // chroma boost
  kPolarBlend = 6,  // bending of the elevation of saturated colours
};

// Compression methods (`Method`).
enum : int32_t {
  kGmaMethodDefault = 0,  // "0. Default": knee compression toward a clamped focal point
  kGmaMethodKClip = 1,    // "1. K Clip": regions about a per-hue K point
  kGmaMethodNone = 2,     // no colour management for the job
};

// One hue anchor, 120 bytes.
struct THueAnchor {
  double hue;        // radians
  uint32_t colour;   // display colour 0x00BBGGRR
  PString<27> name;  // display only
  double HueParams[kHueParamCount];
};

static_assert(sizeof(THueAnchor) == 120);
static_assert(offsetof(THueAnchor, hue) == 0);
static_assert(offsetof(THueAnchor, colour) == 8);
static_assert(offsetof(THueAnchor, name) == 12);
static_assert(offsetof(THueAnchor, HueParams) == 40);

// The gamut-mapping record, 1552 bytes, little-endian. The padding is explicit so that the
// layout does not depend on the compiler's alignment of doubles (the 32-bit build aligns them
// differently), and InitGmaRecord zeroes it: the lookup-table cache key hashes all 1552 bytes.
struct TGmaRecord {
  PString<40> Desc;  // INI DESC
  uint8_t pad41[3];
  int32_t RenderingIntent;  // INI RI#: 0 Default, 1 Accurate, 2 Saturation, 3 Photo, ...
  int32_t Method;           // INI M#: kGmaMethodDefault / kGmaMethodKClip / kGmaMethodNone
  uint8_t pad52[4];
  double Reserved;    // first GMA value; carried along, not used by the transform
  double Clipping;    // knee of the compression, 0..1
  double Contrast;    // lightness curve
  double Saturation;  // chroma scale factor / 2
  double Brightness;  // source-black shift
  double Gamma;       // lightness exponent
  THueAnchor Anchors[kGmaAnchorCount];
  uint8_t Disabled;  // 1 = mapping switched off (INI DISSABLED, read only)
  uint8_t pad1545[7];
};

static_assert(sizeof(TGmaRecord) == 1552);
static_assert(offsetof(TGmaRecord, Desc) == 0);
static_assert(offsetof(TGmaRecord, RenderingIntent) == 44);
static_assert(offsetof(TGmaRecord, Method) == 48);
static_assert(offsetof(TGmaRecord, Reserved) == 56);
static_assert(offsetof(TGmaRecord, Clipping) == 64);
static_assert(offsetof(TGmaRecord, Contrast) == 72);
static_assert(offsetof(TGmaRecord, Saturation) == 80);
static_assert(offsetof(TGmaRecord, Brightness) == 88);
static_assert(offsetof(TGmaRecord, Gamma) == 96);
static_assert(offsetof(TGmaRecord, Anchors) == 104);
static_assert(offsetof(TGmaRecord, Disabled) == 1544);

// Resets the record to the defaults: "UNTITLED", intent 0, method 0, Clipping 0.85,
// Contrast 0.44, Saturation 0.5, Brightness 0.5, Gamma 0.38, the twelve default anchors with
// all parameters 0. Leaves `Reserved` and `Disabled` as they are; zeroes the padding.
void InitGmaRecord(TGmaRecord& record);

// A record as the module holds it at start: InitGmaRecord with Reserved = 0 and Disabled = 0.
TGmaRecord DefaultGmaRecord();

// INI form of a record in a section "GMA_<n>" (or "GAM_0", "GMW_<n>" for other callers).
// Reading resets the record first; a missing section gives the reset record. A GMA value that
// is not a number throws ZInputError (fields read before it keep their new values).
void ReadGmaRecord(TGmaRecord& record, std::string_view section, const TBigIniFile& ini);
// Writes DESC, RI#, M#, GMA and H#0..H#11 (not DISSABLED) into the INI object (not saved).
// Line breaks of the description are written as blanks, a description with surrounding
// blanks or enclosing quotes inside double quotes (so it reads back as it is), and a value that
// is not a finite number as the field's default (that of DefaultGmaRecord): every record reads
// back, and what was written once is written the same again.
void WriteGmaRecord(const TGmaRecord& record, std::string_view section, TBigIniFile& ini);
// A number as the INI form writes it: fixed, 4 decimals, 8 significant digits ("0.8500").
std::string FormatGmaNumber(double value);

// Process-wide state of the transform: the current record and what the profile supplied.
// It works on the grids of a GamutBoundary that outlives it.
class GamutTransform {
 public:
  struct Xyz {
    double X, Y, Z;
  };

  // `boundary` (and `conversions`, when given) must outlive the transform. With conversions,
  // loading a profile hands its white and black point to the printer-side viewing set-up.
  explicit GamutTransform(GamutBoundary& boundary, ColourConversions* conversions = nullptr);
  GamutTransform(const GamutTransform&) = delete;
  GamutTransform& operator=(const GamutTransform&) = delete;

  TGmaRecord CurrentGma;
  bool LcMapEnabled = false;  // the pre-mapping is off until a GMA section is read
  std::string ProfilePath;
  Xyz PrinterWhite{0.968, 1.0, 0.8867};
  Xyz PrinterBlack{0.0, 0.0, 0.0};

  GamutBoundary& Boundary() const { return boundary_; }

  // Resets the record, then reads the section of the profile INI at `path`; sets LcMapEnabled.
  void ReadGmaSection(TGmaRecord& record, std::string_view section, const std::string& path);
  // Writes the record's keys into the section of the INI file at `path` and saves it.
  void WriteGmaSection(const TGmaRecord& record, std::string_view section, const std::string& path);
  // Reads the first GMA_0..GMA_20 section of ProfilePath whose RI# equals the intent (GMA_0
  // when none does) into the record, then ActivateGma.
  void SelectGmaForIntent(TGmaRecord& record, int intent);
  // Loads the printer gamut, white and black point and GMA_0 (into CurrentGma) of a profile.
  void LoadProfileGamut(const std::string& path);

  // Periodic piecewise-linear interpolation of hue parameter k over the anchors of CurrentGma.
  double HueParam(int k, double hue) const;
  // The pre-mapping of lightness and chroma at a hue (does nothing unless LcMapEnabled).
  void PreMap(double& J, double& C, double hue) const;
  void CompressDefault(double& J, double& a, double& b) const;
  void CompressKClip(double& J, double& a, double& b) const;
  // The complete transform: PreMap, then the compression of CurrentGma's method.
  void MapColour(double& J, double& a, double& b) const;
  // MapColour of many colours (J, a, b each), every one bit for bit as MapColour maps it; the
  // grids are looked at once for the run instead of once per colour.
  void MapColours(std::span<TVector3> colours) const;
  // MapColours in two halves for threads that map runs at once: RefreshRayBounds looks at the
  // grids (on one thread, after any change to them), MapColoursWithBounds then maps with what
  // it saw and only reads, so several threads may call it together.
  void RefreshRayBounds() const;
  void MapColoursWithBounds(std::span<TVector3> colours) const;
  // Refreshes MappedSourceGamut and MappedSourceBlackJ for CurrentGma.
  void PrepareMapping();
  // PrepareMapping, then the hook that remaps the preview colour list (when one is set).
  void ActivateGma();
  void SetActivateHook(std::function<void()> hook) { activateHook_ = std::move(hook); }

 private:
  // The compressions for a colour whose chroma C, hue h and its sine and cosine are known.
  // What the compressions take from the hue: the turned hue h' with its sine and cosine, and
  // the hue's target and spread parameters.
  struct TCompressHue {
    double h2, sinH2, cosH2, target, spread;
  };
  // The compressions for a colour whose chroma C, hue h and its sine and cosine are known. With
  // `refreshed`, the walks use the grids' bounds as MapColours refreshed them.
  void CompressDefaultAt(double& J, double& a, double& b, double C, double h, double sh, double ch,
                         const TCompressHue& hue, bool refreshed) const;
  void CompressKClipAt(double& J, double& a, double& b, double C, double h, double sh, double ch,
                       const TCompressHue& hue, bool refreshed) const;
  TCompressHue CompressHueAt(double h) const;
  // PreMap of a run of colours (lightness, chroma, hue of each) and MapColour of a run, each
  // step taken for a block of colours before the next, so the library calls of many colours
  // overlap; one colour is a run of one.
  void PreMapRun(std::span<double> J, std::span<double> C, std::span<const double> hue) const;
  void MapRun(std::span<TVector3> colours, bool refreshed) const;
  // Distance to the boundary of the mapped source gamut and of the printer gamut.
  double SourceDistance(bool refreshed, const THuePlane& plane, const TGamutRay& ray) const;
  double PrinterDistance(bool refreshed, const THuePlane& plane, const TGamutRay& ray) const;

  GamutBoundary& boundary_;
  ColourConversions* conversions_;
  std::function<void()> activateHook_;
  // What the ray walks learnt about the two grids the mapping measures; the transform is used
  // by one thread at a time.
  mutable TGamutRayBounds sourceBounds_, printerBounds_;
};

}  // namespace zezivo
