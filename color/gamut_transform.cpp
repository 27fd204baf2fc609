// GAMUT_TRANSFORM — GMA records and the gamut-mapping transform.
#include "color/gamut_transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "color/color_conversions.h"
#include "color/usegment.h"
#include "platform/core/errors.h"
#include "platform/ini/bigini.h"

namespace zezivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kHueShiftUnit = 50.0 * std::numbers::pi / 180.0;  // 50 degrees
constexpr char kUntitled[] = "UNTITLED";
constexpr int kIntentSections = 21;  // GMA_0 .. GMA_20 are searched for an intent

struct DefaultAnchor {
  const char* name;
  double hueDegrees;
  uint8_t r, g, b;
};

// Ascending hue order: the interpolation of the hue parameters relies on it.
constexpr DefaultAnchor kDefaultAnchors[kGmaAnchorCount] = {
    {"Maroon", 6.97, 255, 0, 128},   {"Red", 27.1, 255, 0, 0},
    {"Orange", 47.78, 255, 128, 0},  {"Yellow", 102.64, 255, 255, 0},
    {"Lime", 136.7, 128, 255, 0},    {"Green", 147.19, 0, 255, 0},
    {"Jade", 160.76, 0, 255, 128},   {"Cyan", 197.87, 0, 255, 255},
    {"Aqua", 244.56, 0, 128, 255},   {"Blue", 263.37, 0, 0, 255},
    {"Purple", 295.47, 128, 0, 255}, {"Magenta", 336.81, 255, 0, 255},
};

// The six global values of the GMA key, in stored order (offsets 56..96).
constexpr double TGmaRecord::*kGlobalValues[6] = {
    &TGmaRecord::Reserved,   &TGmaRecord::Clipping,   &TGmaRecord::Contrast,
    &TGmaRecord::Saturation, &TGmaRecord::Brightness, &TGmaRecord::Gamma,
};

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// A real with '.' as decimal separator, blanks around it allowed; false for anything else
// (non-finite values included: they would poison every mapped colour).
bool ParseReal(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string JoinValues(const double* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += FormatGmaNumber(values[i]);
    text += ',';
  }
  text += '0';
  return text;
}

TBigIniFile OpenIni(const std::string& path) {
  if (path.empty()) return TBigIniFile::FromText("");
  return TBigIniFile(path);
}

double Hypot(double x, double y) {
  return std::sqrt(x * x + y * y);
}

// Whether a distance d lies in the part of the destination range the knee keeps as it is: up
// to X + k(D - X). Such a distance does not depend on the source boundary.
bool KneeKeeps(double d, double D, double X, double k) {
  return d - X <= k * (D - X);
}

// The knee compression of a distance d along a ray: distances up to X + k(D - X) are kept (as
// they are, not through the ratios, which would round them), the rest of the source range
// [.., S] is squeezed linearly into the rest of [.., D].
double KneeCompress(double d, double S, double D, double X, double k) {
  if (D >= S || KneeKeeps(d, D, X, k)) return d;
  const double rho = (D - X) / (S - X);
  const double p = (d - X) / (S - X);
  const double m = p > k * rho ? k + (p - k * rho) * (1 - k) / (1 - k * rho) : p / rho;
  return X + m * (D - X);
}

}  // namespace

void InitGmaRecord(TGmaRecord& record) {
  record.Desc.assign(kUntitled);
  std::memset(record.pad41, 0, sizeof record.pad41);
  record.RenderingIntent = 0;
  record.Method = kGmaMethodDefault;
  std::memset(record.pad52, 0, sizeof record.pad52);
  record.Clipping = 0.85;
  record.Contrast = 0.44;
  record.Saturation = 0.5;
  record.Brightness = 0.5;
  record.Gamma = 0.38;
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    const DefaultAnchor& d = kDefaultAnchors[k];
    THueAnchor& a = record.Anchors[k];
    a.hue = d.hueDegrees * kPi / 180.0;
    a.colour = static_cast<uint32_t>(d.r) | static_cast<uint32_t>(d.g) << 8 |
               static_cast<uint32_t>(d.b) << 16;
    a.name.assign(d.name);
    std::fill(std::begin(a.HueParams), std::end(a.HueParams), 0.0);
  }
  std::memset(record.pad1545, 0, sizeof record.pad1545);
}

TGmaRecord DefaultGmaRecord() {
  TGmaRecord record;
  std::memset(&record, 0, sizeof record);
  InitGmaRecord(record);
  return record;
}

std::string FormatGmaNumber(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Eight significant digits first, as the record's number format has always been written.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7e", value);
  const double rounded = std::strtod(buf, nullptr);
  if (std::fabs(rounded) >= 1e8) {
    std::snprintf(buf, sizeof buf, "%.7E", rounded);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.4f", rounded);
  if (std::strcmp(buf, "-0.0000") == 0) return "0.0000";
  return buf;
}

void ReadGmaRecord(TGmaRecord& record, std::string_view section, const TBigIniFile& ini) {
  InitGmaRecord(record);
  record.Desc.assign(ini.ReadString(section, "DESC", kUntitled));
  record.RenderingIntent = ini.ReadInteger(section, "RI#", 0);
  record.Method = ini.ReadInteger(section, "M#", 0);
  record.Disabled = ini.ReadBool(section, "DISSABLED", record.Disabled != 0) ? 1 : 0;
  if (ini.ValueExists(section, "GMA")) {
    const std::vector<std::string> items = SplitAtCommas(ini.ReadString(section, "GMA", ""));
    if (items.size() >= 6) {
      for (int i = 0; i < 6; ++i) {
        double v;
        if (!ParseReal(items[i], v)) {
          throw ZInputError("'" + items[i] + "' is not a valid floating point value");
        }
        record.*kGlobalValues[i] = v;
      }
    }
  }
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    const std::string key = "H#" + std::to_string(k);
    if (!ini.ValueExists(section, key)) continue;
    const std::vector<std::string> items = SplitAtCommas(ini.ReadString(section, key, ""));
    for (int i = 0; i < kHueParamCount; ++i) {
      double v = 0;
      if (i >= static_cast<int>(items.size()) || !ParseReal(items[i], v)) v = 0;
      record.Anchors[k].HueParams[i] = v;
    }
  }
}

namespace {

// The INI text of a description. Reading a value trims its surrounding blanks and drops one
// pair of enclosing quotes, so a description that would lose either is written inside double
// quotes and reads back as it is; line breaks, which no value can hold, become blanks.
std::string DescriptionValue(std::string desc) {
  std::replace_if(
      desc.begin(), desc.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  const bool quoted = desc.size() >= 2 && (desc.front() == '"' || desc.front() == '\'') &&
                      desc.back() == desc.front();
  if (!desc.empty() && (blank(desc.front()) || blank(desc.back()) || quoted))
    return '"' + desc + '"';
  return desc;
}

}  // namespace

void WriteGmaRecord(const TGmaRecord& record, std::string_view section, TBigIniFile& ini) {
  // Every record the driver holds can be written and reads back: the description as
  // DescriptionValue gives it (a line break comes from a damaged block, or a lone CR inside a
  // profile line); a value that is not a finite number (only a damaged block holds one, and
  // the reader refuses it) is written as the field's default.
  ini.WriteString(section, "DESC", DescriptionValue(record.Desc.str()));
  ini.WriteInteger(section, "RI#", record.RenderingIntent);
  ini.WriteInteger(section, "M#", record.Method);
  static const TGmaRecord kDefaults = DefaultGmaRecord();
  const auto finiteOr = [](double v, double def) { return std::isfinite(v) ? v : def; };
  double globals[6];
  for (int i = 0; i < 6; ++i)
    globals[i] = finiteOr(record.*kGlobalValues[i], kDefaults.*kGlobalValues[i]);
  ini.WriteString(section, "GMA", JoinValues(globals, 6));
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    double params[kHueParamCount];
    for (int i = 0; i < kHueParamCount; ++i)
      params[i] = finiteOr(record.Anchors[k].HueParams[i], kDefaults.Anchors[k].HueParams[i]);
    ini.WriteString(section, "H#" + std::to_string(k), JoinValues(params, kHueParamCount));
  }
}

GamutTransform::GamutTransform(GamutBoundary& boundary, ColourConversions* conversions)
    : CurrentGma(DefaultGmaRecord()), boundary_(boundary), conversions_(conversions) {}

void GamutTransform::ReadGmaSection(TGmaRecord& record, std::string_view section,
                                    const std::string& path) {
  const TBigIniFile ini = OpenIni(path);
  LcMapEnabled = true;
  ReadGmaRecord(record, section, ini);
}

void GamutTransform::WriteGmaSection(const TGmaRecord& record, std::string_view section,
                                     const std::string& path) {
  TBigIniFile ini(path);
  WriteGmaRecord(record, section, ini);
  ini.UpdateFile();
}

void GamutTransform::SelectGmaForIntent(TGmaRecord& record, int intent) {
  const TBigIniFile ini = OpenIni(ProfilePath);
  std::string section = "GMA_0";
  for (int n = 0; n < kIntentSections; ++n) {
    const std::string name = "GMA_" + std::to_string(n);
    if (ini.ReadInteger(name, "RI#", -1) == intent) {
      section = name;
      break;
    }
  }
  LcMapEnabled = true;
  ReadGmaRecord(record, section, ini);
  ActivateGma();
}

void GamutTransform::LoadProfileGamut(const std::string& path) {
  ProfilePath = path;
  const TBigIniFile ini = OpenIni(path);
  TGamutHeader header;
  header.Grid = &boundary_.PrinterGamut;
  boundary_.LoadGamutFromIni(ini, header);
  boundary_.PrinterBlackJ = header.BlackJ;

  const double xn = ini.ReadFloat("WhitePoint", "Xn", 0.968);
  const double yn = ini.ReadFloat("WhitePoint", "Yn", 1.0);
  const double zn = ini.ReadFloat("WhitePoint", "Zn", 0.8867);
  // A white without luminance cannot be normalised; the paper then keeps the default white.
  if (yn > 0 && std::isfinite(xn / yn) && std::isfinite(zn / yn)) {
    PrinterWhite = {xn / yn, 1.0, zn / yn};
  } else {
    PrinterWhite = {0.968, 1.0, 0.8867};
  }
  PrinterBlack = {ini.ReadFloat("BlackPoint", "Xn", 0.0), ini.ReadFloat("BlackPoint", "Yn", 0.0),
                  ini.ReadFloat("BlackPoint", "Zn", 0.0)};
  if (conversions_ != nullptr) {
    conversions_->SetPrinterPoints(TVector3{PrinterWhite.X, PrinterWhite.Y, PrinterWhite.Z},
                                   TVector3{PrinterBlack.X, PrinterBlack.Y, PrinterBlack.Z});
  }

  LcMapEnabled = true;
  ReadGmaRecord(CurrentGma, "GMA_0", ini);
}

namespace {

// Where a hue falls on the ring of anchors: the bracketing pair and the fraction between
// them. Every parameter at that hue interpolates with the same pair, so the mapping finds it
// once per hue instead of once per parameter.
struct HueWeights {
  int prev = 0, next = 0;
  double t = 0.0;
  bool found = false;

  double operator()(const TGmaRecord& g, int k) const {
    if (!found) return 0.0;
    const double p = g.Anchors[prev].HueParams[k], n = g.Anchors[next].HueParams[k];
    return p + (n - p) * t;
  }
};

HueWeights WeightsAt(const TGmaRecord& g, double hue) {
  double h = hue;
  if (h < 0) {
    h += kTwoPi;
  } else if (h > kTwoPi) {
    h -= kTwoPi;
  }
  // The ring starts at the last anchor one turn down and ends at the first one turn up.
  int prev = kGmaAnchorCount - 1;
  double prevHue = g.Anchors[prev].hue - kTwoPi;
  for (int i = 0; i <= kGmaAnchorCount; ++i) {
    const int next = i == kGmaAnchorCount ? 0 : i;
    const double nextHue = i == kGmaAnchorCount ? g.Anchors[0].hue + kTwoPi : g.Anchors[i].hue;
    if (prevHue <= h && h <= nextHue) {
      const double t = nextHue != prevHue ? (h - prevHue) / (nextHue - prevHue) : 0.5;
      return {prev, next, t, true};
    }
    prev = next;
    prevHue = nextHue;
  }
  return {};
}

// The lightness curve: 0..1 onto 0.1..0.9, steeper in the middle as Contrast grows.
double ContrastCurve(double x, double contrast) {
  const double q = contrast / 4;
  x = std::clamp(x, 0.0, 1.0);
  if (x < q) return 0.1 * x / q;
  if (x > 1 - q) return 0.9 + (x - (1 - q)) * 0.1 / q;
  return 0.1 + (x - q) * 0.8 / (1 - 2 * q);
}

// sin and cos of the hue of (a, b) with chroma C, without trigonometry when C > 0.
void HueSinCos(double a, double b, double C, double hue, double& sh, double& ch) {
  if (C > 0) {
    sh = b / C;
    ch = a / C;
  } else {
    sh = std::sin(hue);
    ch = std::cos(hue);
  }
}

}  // namespace

double GamutTransform::HueParam(int k, double hue) const {
  ZZ_ASSERT(k >= 0 && k < kHueParamCount);
  return WeightsAt(CurrentGma, hue)(CurrentGma, k);
}

void GamutTransform::PreMap(double& J, double& C, double hue) const {
  PreMapRun(std::span<double>(&J, 1), std::span<double>(&C, 1), std::span<const double>(&hue, 1));
}

namespace {

constexpr std::size_t kMapBlock = 64;

// The pre-mapping of one block of at most kMapBlock colours whose hue weights are known.
void PreMapBlock(const TGmaRecord& g, double sourceBlack, double printerBlackJ, double* J,
                 double* C, const HueWeights* w, std::size_t n) {
  // Lightness exponent above the source black.
  double gamma = 1.5 * g.Gamma;
  gamma = gamma == 0 ? 1.0 : gamma + 0.25;
  const double R = 100 - printerBlackJ;
  const double j0 = sourceBlack - 50 * g.Brightness + 25;

  double e[kMapBlock], e2[kMapBlock], rho[kMapBlock];
  if (gamma != 1.0) {
    for (std::size_t i = 0; i < n; ++i)
      if (J[i] > sourceBlack)
        J[i] = sourceBlack +
               std::pow((J[i] - sourceBlack) / (100 - sourceBlack), gamma) * (100 - sourceBlack);
  }
  // Bend the elevation of saturated colours (weight near 0 for neutrals).
  for (std::size_t i = 0; i < n; ++i) e[i] = std::atan2(J[i] - 50, C[i]);
  for (std::size_t i = 0; i < n; ++i) {
    rho[i] = Hypot(C[i], J[i] - 50);
    const double c3 = C[i] * C[i] * C[i];
    const double weight = 1 - std::sqrt(c3 / (c3 + 500000));
    const double t = (e[i] + kPi / 2) / kPi;
    const double k = w[i](g, kPolarBlend) + 1;
    const double bent = t * t * (1 - k) + t * k;
    const double t2 = (1 - weight) * bent + weight * t;
    e2[i] = kPi * t2 - kPi / 2;
  }
  for (std::size_t i = 0; i < n; ++i) {
    C[i] = rho[i] * std::cos(e2[i]);
    J[i] = 50 + rho[i] * std::sin(e2[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    C[i] = 2 * g.Saturation * C[i];
    // The source range [j0, 100] onto the printer range through the contrast curve.
    const double r = C[i] / 50;
    double s = ContrastCurve((J[i] - j0) / (100 - j0), g.Contrast) - 0.5;
    s *= 1 + w[i](g, kLRange) * r;
    J[i] = 100 - R / 2 + s * R;

    J[i] += 0.25 * C[i] * w[i](g, kLSkew);
    C[i] *= 1 + w[i](g, kCRange) * C[i] / 180;
  }
}

// What the compression takes from the hue's weights: the shifted hue, the focal target and
// its spread.
struct CompressHueParts {
  double h2, target, spread;
};
CompressHueParts CompressHueWith(const TGmaRecord& g, const HueWeights& w, double h) {
  const double h2 = h + kHueShiftUnit * w(g, kHueShift);
  return {h2, w(g, kTarget), w(g, kLtarSpread)};
}

}  // namespace

void GamutTransform::PreMapRun(std::span<double> Js, std::span<double> Cs,
                               std::span<const double> hues) const {
  if (!LcMapEnabled) return;
  ZZ_ASSERT(Js.size() == Cs.size() && Js.size() == hues.size());
  const TGmaRecord& g = CurrentGma;
  HueWeights w[kMapBlock];
  for (std::size_t first = 0; first < Js.size(); first += kMapBlock) {
    const std::size_t n = std::min(kMapBlock, Js.size() - first);
    const double* hue = hues.data() + first;
    for (std::size_t i = 0; i < n; ++i) w[i] = WeightsAt(g, hue[i]);
    PreMapBlock(g, boundary_.SourceBlackJ(), boundary_.PrinterBlackJ, Js.data() + first,
                Cs.data() + first, w, n);
  }
}

GamutTransform::TCompressHue GamutTransform::CompressHueAt(double h) const {
  const CompressHueParts p = CompressHueWith(CurrentGma, WeightsAt(CurrentGma, h), h);
  return {p.h2, 0.0, 0.0, p.target, p.spread};
}

void GamutTransform::CompressDefault(double& J, double& a, double& b) const {
  const double C = Hypot(a, b);
  const double h = std::atan2(b, a);
  double sh, ch;
  HueSinCos(a, b, C, h, sh, ch);
  TCompressHue hue = CompressHueAt(h);
  hue.sinH2 = std::sin(hue.h2);
  hue.cosH2 = std::cos(hue.h2);
  CompressDefaultAt(J, a, b, C, h, sh, ch, hue, false);
}

void GamutTransform::CompressKClip(double& J, double& a, double& b) const {
  const double C = Hypot(a, b);
  if (C < 1) return;
  const double h = std::atan2(b, a);
  double sh, ch;
  HueSinCos(a, b, C, h, sh, ch);
  TCompressHue hue = CompressHueAt(h);
  hue.sinH2 = std::sin(hue.h2);
  hue.cosH2 = std::cos(hue.h2);
  CompressKClipAt(J, a, b, C, h, sh, ch, hue, false);
}

double GamutTransform::SourceDistance(bool refreshed, const THuePlane& plane,
                                      const TGamutRay& ray) const {
  const TGamutGrid& grid = boundary_.MappedSourceGamut;
  const double blackJ = boundary_.MappedSourceBlackJ;
  return refreshed ? sourceBounds_.DistanceAsRefreshed(grid, plane, ray, blackJ)
                   : sourceBounds_.Distance(grid, plane, ray, blackJ);
}

double GamutTransform::PrinterDistance(bool refreshed, const THuePlane& plane,
                                       const TGamutRay& ray) const {
  const TGamutGrid& grid = boundary_.PrinterGamut;
  const double blackJ = boundary_.PrinterBlackJ;
  return refreshed ? printerBounds_.DistanceAsRefreshed(grid, plane, ray, blackJ)
                   : printerBounds_.Distance(grid, plane, ray, blackJ);
}

void GamutTransform::CompressDefaultAt(double& J, double& a, double& b, double C, double h,
                                       double sh, double ch, const TCompressHue& hue,
                                       bool refreshed) const {
  const TGmaRecord& g = CurrentGma;
  const double h2 = hue.h2, sh2 = hue.sinH2, ch2 = hue.cosH2;

  // The focal point: J clamped to the focal range of this hue.
  const double centre = 50 + 50 * hue.target;
  const double width = 50 * hue.spread;
  const double lo = std::max(1.0, centre - width);
  const double hi = std::min(99.0, centre + width);
  const double F = J < lo ? lo : (J > hi ? hi : J);

  const TGamutRay ray = MakeGamutRay(C, J, F);
  double d = ray.distance;
  const double sinT = ray.sinTheta, cosT = ray.cosTheta;
  const double dD = PrinterDistance(refreshed, MakeHuePlane(h2, sh2, ch2), ray);
  const double D = std::max(1.0, dD);
  // Only a colour beyond the kept part of the printer's range needs the source boundary.
  if (!KneeKeeps(d, D, 0.0, g.Clipping)) {
    const double dS = SourceDistance(refreshed, MakeHuePlane(h, sh, ch), ray);
    const double S = std::max({d, dS, 1.0});
    d = KneeCompress(d, S, D, 0.0, g.Clipping);
  }

  J = F + d * sinT;
  const double C2 = d * cosT;
  a = C2 * ch2;
  b = C2 * sh2;
}

void GamutTransform::CompressKClipAt(double& J, double& a, double& b, double C, double h, double sh,
                                     double ch, const TCompressHue& hue, bool refreshed) const {
  if (C < 1) return;
  const TGmaRecord& g = CurrentGma;
  const double h2 = hue.h2, sh2 = hue.sinH2, ch2 = hue.cosH2;
  const double Jk = 50 + 50 * hue.target;
  const double Ck = std::max(1.0, 50 + 50 * hue.spread);
  const double B = boundary_.PrinterBlackJ;
  const THuePlane destPlane = MakeHuePlane(h2, sh2, ch2);

  const double sLow = (Jk - B) / Ck;     // printer black -> K point
  const double sHigh = (Jk - 100) / Ck;  // white -> K point
  const bool below = (J - B) / C <= sLow;
  const bool above = (J - 100) / C >= sHigh;

  double F, d;
  if (!below && !above) {
    // Between the two lines: plain clipping toward the K-point lightness.
    F = Jk;
    const TGamutRay ray = MakeGamutRay(C, J, F);
    d = ray.distance;
    const double dD = PrinterDistance(refreshed, destPlane, ray);
    if (dD > 0) d = std::min(d, dD);
  } else {
    double X;  // protected distance from the focal point
    if (above && !below) {
      F = B;
      const double x = 100 / (J / C - sHigh);
      const double y = x * J / C - F;
      X = Hypot(x, y);
    } else if (below && !above) {
      if (J > 98) {
        a = 0;
        b = 0;
        return;
      }
      F = 99;
      const double c0 = (J - 100) / C;
      const double x = (100 - B) / (sLow - c0);
      const double y = c0 * x + 100 - 99;
      X = Hypot(x, y);
    } else {
      // Beyond the K point: focus where the line from the colour through the K point meets
      // the J axis.
      const double Cc = C == Ck ? C + 0.01 : C;
      F = J - (J - Jk) * Cc / (Cc - Ck);
      X = Hypot(Ck, Jk - F);
    }
    const TGamutRay ray = MakeGamutRay(C, J, F);
    d = ray.distance;
    const double dD = PrinterDistance(refreshed, destPlane, ray);
    const double D = std::max(1.0, dD);
    if (D < X) {
      d = D;
    } else if (!KneeKeeps(d, D, X, g.Clipping)) {
      const double dS = SourceDistance(refreshed, MakeHuePlane(h, sh, ch), ray);
      const double S = std::max({d, dS, 1.0});
      d = KneeCompress(d, S, D, X, g.Clipping);
    }
  }

  // The ray's angle theta = atan2(J - F, C) (C >= 1 here).
  const double len = Hypot(J - F, C);
  J = F + d * (J - F) / len;
  const double C2 = d * C / len;
  a = C2 * ch2;
  b = C2 * sh2;
}

void GamutTransform::MapColour(double& J, double& a, double& b) const {
  TVector3 colour = {J, a, b};
  MapRun(std::span<TVector3>(&colour, 1), false);
  J = colour[0];
  a = colour[1];
  b = colour[2];
}

void GamutTransform::MapColours(std::span<TVector3> colours) const {
  RefreshRayBounds();
  MapRun(colours, true);
}

void GamutTransform::RefreshRayBounds() const {
  sourceBounds_.Refresh(boundary_.MappedSourceGamut);
  printerBounds_.Refresh(boundary_.PrinterGamut);
}

void GamutTransform::MapColoursWithBounds(std::span<TVector3> colours) const {
  MapRun(colours, true);
}

void GamutTransform::MapRun(std::span<TVector3> colours, bool refreshed) const {
  double J[kMapBlock], a[kMapBlock], b[kMapBlock], C[kMapBlock];
  double h[kMapBlock], sh[kMapBlock], ch[kMapBlock];
  TCompressHue hue[kMapBlock];
  HueWeights w[kMapBlock];
  const TGmaRecord& g = CurrentGma;
  const bool kClip = g.Method == kGmaMethodKClip;
  for (std::size_t first = 0; first < colours.size(); first += kMapBlock) {
    const std::size_t n = std::min(kMapBlock, colours.size() - first);
    TVector3* c = colours.data() + first;
    for (std::size_t i = 0; i < n; ++i) {
      J[i] = c[i][0];
      a[i] = c[i][1];
      b[i] = c[i][2];
      C[i] = Hypot(a[i], b[i]);
    }
    for (std::size_t i = 0; i < n; ++i) h[i] = std::atan2(b[i], a[i]);
    for (std::size_t i = 0; i < n; ++i) HueSinCos(a[i], b[i], C[i], h[i], sh[i], ch[i]);
    // The hue's weights serve the pre-mapping and, unless the hue turns, the compression.
    for (std::size_t i = 0; i < n; ++i) w[i] = WeightsAt(g, h[i]);
    if (LcMapEnabled) PreMapBlock(g, boundary_.SourceBlackJ(), boundary_.PrinterBlackJ, J, C, w, n);
    for (std::size_t i = 0; i < n; ++i) {
      if (C[i] < 0) {
        // A chroma boost below -180/C turns the colour to the opposite hue.
        C[i] = -C[i];
        h[i] = h[i] > 0 ? h[i] - kPi : h[i] + kPi;
        sh[i] = -sh[i];
        ch[i] = -ch[i];
        w[i] = WeightsAt(g, h[i]);
      }
      a[i] = C[i] * ch[i];
      b[i] = C[i] * sh[i];
      const CompressHueParts p = CompressHueWith(g, w[i], h[i]);
      hue[i] = {p.h2, 0.0, 0.0, p.target, p.spread};
    }
    for (std::size_t i = 0; i < n; ++i) {
      hue[i].sinH2 = std::sin(hue[i].h2);
      hue[i].cosH2 = std::cos(hue[i].h2);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (kClip) {
        CompressKClipAt(J[i], a[i], b[i], C[i], h[i], sh[i], ch[i], hue[i], refreshed);
      } else {
        CompressDefaultAt(J[i], a[i], b[i], C[i], h[i], sh[i], ch[i], hue[i], refreshed);
      }
      c[i] = {J[i], a[i], b[i]};
    }
  }
}

void GamutTransform::PrepareMapping() {
  const TGamutGrid& source = boundary_.SourceGamut();
  TGamutGrid& mapped = boundary_.MappedSourceGamut;
  for (std::size_t i = 0; i < source.segments.size(); ++i) {
    const TGamutSegment& src = source.segments[i];
    TGamutSegment& dst = mapped.segments[i];
    const TSphere sp = JabToSphere(src.J, src.a, src.b);
    double J = src.J;
    double C = sp.radius * std::cos(sp.elevation);
    PreMap(J, C, sp.hue);
    const double a = C * std::cos(sp.hue), b = C * std::sin(sp.hue);
    dst.hue = src.hue;
    dst.elevation = src.elevation;
    dst.J = static_cast<float>(J);
    dst.a = static_cast<float>(a);
    dst.b = static_cast<float>(b);
    dst.radius = static_cast<float>(std::sqrt((J - 50) * (J - 50) + a * a + b * b));
    dst.Hits = src.Hits;
  }
  double J = boundary_.SourceBlackJ(), C = 0;
  PreMap(J, C, 0.0);
  boundary_.MappedSourceBlackJ = static_cast<float>(J);
}

void GamutTransform::ActivateGma() {
  PrepareMapping();
  if (activateHook_) activateHook_();
}

}  // namespace zezivo
