// Profiles (the ".icc" INI text and everything the driver reads from it): the description and
// info lines, the table name, the GMA records, the gamut boundary in Base64 lines, the white and
// black point, the ink curves and black generation. Any text loads or is refused with an input
// error; a loaded profile maps colours and draws its gamut plot, preview and ink-curve graph
// without undefined behaviour; a GMA record read from it writes and reads back unchanged.
#include <cstring>
#include <string>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "fuzz/fuzz_support.h"
#include "gmatools/image_preview.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "profiles/profile_pictures.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"

using namespace zezivo;

namespace {

struct TState {
  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  InkCurves curves;
  TRegistry registry;
  SystemPaths paths{registry, fuzz::ScratchDir()};
  ProfileInfo info{paths, transform, curves};
  TState() { boundary.BuildRgbGamut(conversions); }
};

bool SameRecord(const TGmaRecord& a, const TGmaRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void GmaRoundTrip(const TBigIniFile& ini, std::string_view section) {
  TGmaRecord record = DefaultGmaRecord();
  if (!fuzz::Refusable([&] { ReadGmaRecord(record, section, ini); })) return;
  TBigIniFile copy = TBigIniFile::FromText("");
  WriteGmaRecord(record, section, copy);
  TGmaRecord again = DefaultGmaRecord();
  again.Reserved = record.Reserved;
  again.Disabled = record.Disabled;
  fuzz::Expect(fuzz::Refusable([&] { ReadGmaRecord(again, section, copy); }),
               "a GMA record the driver wrote cannot be read back");
  // The INI form keeps four decimals: what it wrote once it keeps from then on.
  TBigIniFile copy2 = TBigIniFile::FromText("");
  WriteGmaRecord(again, section, copy2);
  fuzz::Expect(copy.Text() == copy2.Text(), "a GMA record changes each time it is written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TState st;
  const std::string path = fuzz::WriteScratchFile("profile.icc", fuzz::AsText(data, size));
  const TBigIniFile ini = TBigIniFile::FromText(fuzz::AsText(data, size));

  ReadProfileSearchInfo(path, kDefaultUcrSettings);
  ProfileInfoLines(path);
  ProfileTableFileName(path);
  // The driver's own record, and a quick intent's (the same reader; one is tried per run).
  GmaRoundTrip(ini, size % 2 ? "GAM_0" : "GMA_0");

  TGamutHeader header;
  header.Grid = &st.boundary.PrinterGamut;
  fuzz::Refusable([&] { st.boundary.LoadGamutFromIni(ini, header); });

  TProfileSettings settings;
  fuzz::Refusable([&] { st.info.ApplyProfileInfo(settings, path); });
  CheckCurrentProfile(settings);
  if (fuzz::Refusable([&] { st.info.LoadProfile(path, false, size > 0 ? data[0] / 64.0 : 0.0); })) {
    for (const TVector3& c : {TVector3{50, 0, 0}, TVector3{90, 80, -60}, TVector3{5, -120, 100}}) {
      double J = c[0], a = c[1], b = c[2];
      st.transform.MapColour(J, a, b);
    }
    RenderGamutPlot(st.boundary, st.conversions, 17, 13);
    InkCurveGraph(st.curves, 20, 15);
    st.info.UnloadProfile();
  }
  fuzz::Refusable([&] {
    ProfilePreviewBitmap(path, [&](const std::string&, int w, int h) {
      return RenderGamutPlot(st.boundary, st.conversions, w / 4, h / 4);
    });
  });
  return 0;
}
