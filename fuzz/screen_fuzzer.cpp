// Screen files (`.dmx`, the screen record): the record parses exactly when it is long enough and
// its rows and columns lie in 1..256; a custom screen file of any content is either used or
// falls back to the built-in screen; a row screened through it with any screen angle and
// position gives dot levels of the quantizer.
//
// A short input is also tried padded with zeros to the record's size, so the size fields and
// the thresholds are within the fuzzer's reach without 64 KB inputs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/screening.h"

using namespace zezivo;

namespace {

int32_t IntAt(const std::string& b, std::size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

void CheckRecord(const std::string& bytes) {
  const std::optional<TScreen> s = ParseScreenRecord(bytes);
  bool usable = bytes.size() >= kScreenRecordSize;
  if (usable) {
    const int32_t rows = IntAt(bytes, kScreenRowsOffset), cols = IntAt(bytes, kScreenColumnsOffset);
    usable = rows >= 1 && rows <= 256 && cols >= 1 && cols <= 256;
  }
  fuzz::Expect(s.has_value() == usable, "a screen record parsed against its rules");
  if (s) {
    fuzz::Expect(s->Name.size() <= kScreenNameField - 1, "a screen name is longer than its field");
    fuzz::Expect(s->Thresholds.size() == kScreenCells, "a screen lost thresholds");
    // A record written back from it parses to the same screen.
    const std::optional<TScreen> again = ParseScreenRecord(MakeScreenRecord(*s));
    fuzz::Expect(again && again->Name == s->Name && again->Rows == s->Rows &&
                     again->Columns == s->Columns && again->Thresholds == s->Thresholds,
                 "a screen record does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string bytes(fuzz::AsText(data, size));
  CheckRecord(bytes);
  if (bytes.size() < kScreenRecordSize) {
    bytes.resize(kScreenRecordSize, '\0');
    CheckRecord(bytes);
  }

  // The quantizers of a two-level threshold screen, made once: they do not depend on the file.
  static Screening screening;
  static const bool prepared = (screening.PrepareQuantizers(false, 2, 2), true);
  (void)prepared;
  static const std::string dataDir = fuzz::ScratchDir();
  fuzz::WriteScratchFile("CustomScreen.dmx", bytes);
  screening.LoadScreens(4, dataDir, 720, 720);
  screening.SetNoise(size > 0 ? data[0] : 0);
  screening.UsePass(TScreenPass::First);

  // A row through the screen at the angle and position the input's last bytes give (the
  // driver block's screen angles are outside data too).
  int32_t cos = 65536, sin = 0;
  uint32_t x = 0, y = 0;
  if (size >= 16) {
    std::memcpy(&cos, data + size - 16, 4);
    std::memcpy(&sin, data + size - 12, 4);
    std::memcpy(&x, data + size - 8, 4);
    std::memcpy(&y, data + size - 4, 4);
  }
  std::vector<uint8_t> plane(97), dots(97);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 37);
  screening.ScreenRow(plane.data(), dots.data(), static_cast<int32_t>(plane.size()), cos, sin, x,
                      y);
  const TQuantizerTables& q = screening.Quantizer(TScreenPass::First);
  const int32_t maxLevel = *std::max_element(q.LevelOf.begin(), q.LevelOf.end());
  for (uint8_t d : dots)
    fuzz::Expect(d <= maxLevel, "a screened dot beyond the quantizer's levels");
  return 0;
}
