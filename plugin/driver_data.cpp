#include "plugin/driver_data.h"

#include <cstddef>
#include <cstring>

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
