// The stored driver block and presets (2 240-byte values in the registry, TDriverData): a value
// of any length and content is loaded from a real registry database as the driver state or a
// preset is, and every part of a loaded block goes through the units that read it — the texts,
// the UCR settings of black generation and the ink limit, the GMA record of the gamut mapping
// (which must write to the profile form and read back), the print-mode fields of the profile
// check, the host's datatype items.
//
// The input is the stored value; shorter inputs are also tried padded over the default block
// (with the input at the start, and with the input's rest at the place its first two bytes
// name), so that fields deep in the block are reached without 2 240-byte inputs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "plugin/driver_data.h"
#include "plugin/module.h"
#include "plugin/upluginform.h"
#include "plugin/upresets.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"

using namespace zezivo;

namespace {

constexpr std::size_t kBlock = sizeof(TDriverData);

struct TState {
  TRegistry registry{fuzz::ScratchDir() + "registry.db"};
  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  InkCurves curves;
  Module module;
  TState() {
    boundary.BuildRgbGamut(conversions);
    boundary.ResetGamut(boundary.PrinterGamut, 40.0);
  }
};

void UseBlock(TState& st, const TDriverData& d) {
  // Texts of the block.
  d.Model.str();
  d.ProfilePath.str();
  d.OutputFile.str();
  d.Gma.Desc.str();
  InkSetNameOf(d.InkSet);

  // The UCR settings, as a job's separation uses them.
  st.curves.SetUcrSettings(d.UcrSettings);
  for (double x : {0.0, 0.3, 0.55, 1.0}) st.curves.BlackCurve(x);
  for (int k : {0, 128, 255}) {
    int C = 200, M = 100, Y = 50, K = k, L1 = 30, L2 = 255;
    st.curves.GenerateBlack(C, M, Y, K);
    st.curves.LimitInk(C, M, Y, L1, L2, K);
  }

  // The GMA record: mapping with it, and the profile form of it.
  // The mapped source gamut follows the record (PrepareMapping, the costly part) in the runs
  // whose first ink curve point says so, a choice the fuzzer makes for itself.
  st.transform.CurrentGma = d.Gma;
  st.transform.LcMapEnabled = true;
  uint8_t choice;
  std::memcpy(&choice, &d.UcrSettings, 1);
  if (choice % 8 == 0) st.transform.ActivateGma();
  for (const TVector3& c : {TVector3{60, 20, 0}, TVector3{30, -40, 70}}) {
    double J = c[0], C = std::hypot(c[1], c[2]);
    st.transform.PreMap(J, C, std::atan2(c[2], c[1]));
  }
  for (const TVector3& c : {TVector3{50, 0, 0}, TVector3{90, 80, -60}, TVector3{5, -120, 100}}) {
    double J = c[0], a = c[1], b = c[2];
    st.transform.MapColour(J, a, b);
  }
  TBigIniFile ini = TBigIniFile::FromText("");
  fuzz::Refusable([&] { WriteGmaRecord(d.Gma, "GAM_0", ini); });
  TGmaRecord back = DefaultGmaRecord();
  fuzz::Expect(
      fuzz::Refusable([&] { ReadGmaRecord(back, "GAM_0", ini); }) || !ini.SectionExists("GAM_0"),
      "a stored GMA record written to a profile cannot be read back");

  // The print-mode fields as the settings dialog checks them against a profile.
  // The check reads the profile the block names; the block's own path could name any file
  // (a device that never ends), so a scratch profile stands in for it.
  TProfileSettings s;
  s.ProfilePath.assign(fuzz::ScratchDir() + "missing.icc");
  s.UcrSettings = d.UcrSettings;
  s.Gma = d.Gma;
  s.XResolution = d.XResolution;
  s.YResolution = d.YResolution;
  s.InkSet = d.InkSet;
  s.DotStyle = d.DotStyle;
  s.PassCount = d.PassCount;
  CheckCurrentProfile(s);

  // The block as the host hands it over, and the items it reads back.
  st.module.SetPluginData(reinterpret_cast<const uint8_t*>(&d), kDriverDataSize);
  for (int32_t item = 10; item <= 23; ++item) st.module.GetDatatype(item);
  st.module.RefreshJobSettings();
}

void LoadStored(TState& st, const std::vector<uint8_t>& value) {
  st.registry.WriteBinary(kProductKey, kDriverStateValue, value.data(), value.size());
  TDriverData d;
  ResetDriverData(d);
  const TDriverData before = d;
  const bool loaded = LoadDriverState(st.registry, d);
  // A block loads when it has the block's length and fields a job can use.
  TDriverData stored;
  const bool usable = value.size() == sizeof stored &&
                      (std::memcpy(&stored, value.data(), sizeof stored), DriverDataUsable(stored));
  fuzz::Expect(loaded == usable, "a stored block loaded against its length and fields");
  // The same value as a preset: chosen by the same rule, byte for byte.
  st.registry.WriteBinary(PresetKey(), "fuzzed", value.data(), value.size());
  const std::optional<TDriverData> preset = ReadPreset(st.registry, "fuzzed", DriverDataUsable);
  fuzz::Expect(preset.has_value() == usable, "a preset chosen against its length and fields");
  fuzz::Expect(!preset || std::memcmp(&*preset, value.data(), kBlock) == 0,
               "a chosen preset differs from its stored value");
  if (!loaded) {
    fuzz::Expect(std::memcmp(&d, &before, sizeof d) == 0, "a refused block changed the state");
    return;
  }
  UseBlock(st, d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TState st;
  LoadStored(st, std::vector<uint8_t>(data, data + size));
  if (size < kBlock) {
    TDriverData d;
    ResetDriverData(d);
    std::vector<uint8_t> padded(kBlock);
    std::memcpy(padded.data(), &d, sizeof d);
    std::memcpy(padded.data(), data, size);
    LoadStored(st, padded);
    // The input's first two bytes place the rest of it anywhere in the default block.
    if (size > 2) {
      const std::size_t at = (data[0] | std::size_t(data[1]) << 8) % kBlock;
      std::memcpy(padded.data(), &d, sizeof d);
      std::memcpy(padded.data() + at, data + 2, std::min(size - 2, kBlock - at));
      LoadStored(st, padded);
    }
  }
  return 0;
}
