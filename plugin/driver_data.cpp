#include "plugin/driver_data.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "engine/ri2_130.h"
#include "screen/screening.h"

namespace zezivo {

void ResetDriverData(TDriverData& d) {
  std::memset(&d, 0, sizeof d);
  d.BlockSize = kDriverDataSize;
  d.Model.assign(kDeviceModel);
  d.Unidirectional = 0;
  d.RollMedia = 1;
  d.Wide42 = 0;
  d.UcrSettings = kDefaultUcrSettings;
  d.Gma = DefaultGmaRecord();
  d.DitherMethod = 0;
  d.NoiseAmount = 5;
  d.XResolution = 720;
  d.YResolution = 720;
  d.InkSet = 0;
  d.DotStyle = 0;
  d.PassCount = 4;
  d.PrinterIndex = -1;
  d.MediaWidth = 1320.0f;
  d.MediaLength = 0.0f;
}

namespace {

// The last number of each table a field indexes.
constexpr int32_t kLastDitherMethod = 5;  // the six screening methods
constexpr int32_t kLastInkSetName = 10;   // the ink-set names a number can stand for
constexpr int32_t kLastDotStyle = 5;      // "0.  N" to "5.  V3"

template <std::size_t N>
bool PlainString(const PString<N>& s) {
  return s.len <= N && std::memchr(s.text, 0, s.len) == nullptr;
}

bool Flag(uint8_t v) {
  return v == 0 || v == 1;
}

bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool GmaRecordUsable(const TGmaRecord& g) {
  if (!PlainString(g.Desc) || !Flag(g.Disabled)) return false;
  if (!Finite({g.Reserved, g.Clipping, g.Contrast, g.Saturation, g.Brightness, g.Gamma}))
    return false;
  for (const THueAnchor& a : g.Anchors) {
    if (!PlainString(a.name) || !std::isfinite(a.hue)) return false;
    for (double v : a.HueParams)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

bool DriverDataUsable(const TDriverData& d) {
  TDriverData defaults;
  ResetDriverData(defaults);
  const auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  const TUcrSettings& u = d.UcrSettings;
  bool anglesFinite = true;
  for (double a : d.ScreenAngles) anglesFinite = anglesFinite && std::isfinite(a);
  return d.BlockSize == kDriverDataSize &&
         std::memcmp(&d.Model, &defaults.Model, 1 + defaults.Model.len) == 0 &&
         Flag(d.Unidirectional) && Flag(d.RollMedia) && Flag(d.Wide42) &&
         PlainString(d.ProfilePath) && PlainString(d.OutputFile) &&
         Finite({u.X1, u.Y1, u.X2, u.Y2}) && GmaRecordUsable(d.Gma) &&
         in(d.DitherMethod, 0, kLastDitherMethod) && in(d.NoiseAmount, 0, Screening::kMaxNoise) &&
         anglesFinite && in(d.XResolution, 1, kMaxRowDots) && in(d.YResolution, 1, kMaxRowDots) &&
         in(d.InkSet, 0, kLastInkSetName) && in(d.DotStyle, 0, kLastDotStyle) &&
         d.PrinterIndex >= -1 && std::isfinite(d.MediaWidth) && d.MediaWidth > 0.0f &&
         std::isfinite(d.MediaLength) && d.MediaLength >= 0.0f;
}

namespace {

// Writes one field of the query at its place in the host's record.
template <typename T>
void Put(uint8_t* record, std::size_t offset, const T& value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// A length-prefixed string is written as its length byte and text only, as the host's
// record type assigns it; the unused rest of the field keeps the host's bytes.
void PutPascal(uint8_t* record, std::size_t offset, const char* text) {
  const std::size_t n = std::strlen(text);
  record[offset] = static_cast<uint8_t>(n);
  std::memcpy(record + offset + 1, text, n);
}

}  // namespace

void FillPrinterQuery(uint8_t* r, const TDriverData& d) {
  const bool sheet = d.RollMedia == 0;
  constexpr int16_t kHostValues[2] = {5, 215};
  Put<int32_t>(r, offsetof(TPrinterQuery, RecordVersion), 100);
  PutPascal(r, offsetof(TPrinterQuery, PrinterName), "Dezezu ZI130 Vorevo");
  PutPascal(r, offsetof(TPrinterQuery, DriverName), "Zarovo VU-130 Driver V2.0");
  PutPascal(r, offsetof(TPrinterQuery, Device), kDeviceModel);
  PutPascal(r, offsetof(TPrinterQuery, DeviceModel), kDeviceModel);
  Put(r, offsetof(TPrinterQuery, HostValues), kHostValues);
  Put<double>(r, offsetof(TPrinterQuery, MediaWidth),
              sheet ? static_cast<double>(d.MediaWidth) : 1320.0);
  Put<double>(r, offsetof(TPrinterQuery, MediaLength),
              sheet ? static_cast<double>(d.MediaLength) : 0.0);
  Put<int32_t>(r, offsetof(TPrinterQuery, XResolution), 720);
  Put<int32_t>(r, offsetof(TPrinterQuery, YResolution), 720);
  Put<int32_t>(r, offsetof(TPrinterQuery, DriverDataSize), kDriverDataSize);
}

}  // namespace zezivo
