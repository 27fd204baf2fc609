// The profile pictures of the settings dialog drawn from a real profile file: the gamut plot
// of the profile's boundary through the profile loading, framed on the dialog's background.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "profiles/profile_pictures.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class ProfilePictureTest : public ::testing::Test {
 protected:
  ProfilePictureTest() {
    gb.BuildRgbGamut(conv);
    sourceGamut = gb.SourceGamut();
  }

  // A profile whose gamut boundary is a ball of radius R about J = 50, with a compiled table
  // named in it and a steep cyan curve.
  std::string WriteProfile(const std::string& name, double R) {
    GamutBoundary ball;
    ball.ResetGamut(ball.PrinterGamut, R);
    for (auto& seg : ball.PrinterGamut.segments) seg.Hits = 1;
    TGamutHeader header;
    header.BlackJ = 12.0f;
    header.Grid = &ball.PrinterGamut;
    std::string cyan;
    for (int v = 0; v <= 255; ++v) cyan += (v ? "," : "") + std::to_string(v * v / 255);
    TBigIniFile ini = TBigIniFile::FromText("[Lookup Tables]\r\nCIECAM97LUT=" + name +
                                            ".LUT\r\n[Curves]\r\nCyan=" + cyan + "\r\n");
    SaveGamutToIni(ini, header);
    const std::string path = env.host() + name + ".icc";
    ini.SetFileName(path);
    ini.UpdateFile();
    // The table file the profile names exists (a profile without one shows "not found").
    std::ofstream(env.host() + name + ".LUT", std::ios::binary) << "table";
    return path;
  }

  ProfileGamutPlotter Plotter() {
    return [this](const std::string& path, int width, int height) {
      info.LoadProfile(path, false, 0.0);
      TBitmap plot = RenderGamutPlot(gb, conv, width, height);
      info.UnloadProfile();
      return plot;
    };
  }

  test::IsolatedEnvironment env;
  TRegistry registry{env.home() + "registry.db"};
  SystemPaths paths{registry, env.host()};
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  InkCurves inkCurves;
  ProfileInfo info{paths, transform, inkCurves};
  TGamutGrid sourceGamut;
};

TEST_F(ProfilePictureTest, PreviewIsTheGamutPlotOfTheProfilesBoundary) {
  const std::string path = WriteProfile("glossy", 42);
  const std::optional<TBitmap> preview = ProfilePreviewBitmap(path, Plotter());
  ASSERT_TRUE(preview.has_value());
  ASSERT_EQ(preview->Width(), 150);
  ASSERT_EQ(preview->Height(), 150);
  SavePngFile(*preview, std::string(ZZ_BUILD_DIR) + "/profile_preview.png");
  // The loading left the profile's ball in the printer grid and the display gamut alone.
  EXPECT_EQ(gb.SourceGamut().segments[100].a, sourceGamut.segments[100].a);
  EXPECT_EQ(*preview, RenderGamutPlot(gb, conv, 150, 150));
  EXPECT_FALSE(info.ProfileLoaded());
  // The ball's equator (radius 42 units, 18 pixels) is the black printer outline.
  const auto outline = GamutPlotOutline(gb.PrinterGamut, 150, 150);
  for (int s = 0; s <= kGamutLast; ++s) {
    const double h = (s + 0.5) * 2 * std::numbers::pi / 21;
    EXPECT_EQ(outline[s], Point(75 + static_cast<int>(std::nearbyint(18 * std::cos(h))),
                                75 - static_cast<int>(std::nearbyint(18 * std::sin(h)))))
        << s;
    EXPECT_EQ(preview->Pixel(outline[s].X, outline[s].Y), clBlack) << s;
  }

  // Framed on the dialog's button face: the paper takes the background, the frame is black,
  // the gamut keeps its colours.
  std::optional<TBitmap> framed = preview;
  FrameProfileBitmap(clBtnFace, framed);
  SavePngFile(*framed, std::string(ZZ_BUILD_DIR) + "/profile_preview_framed.png");
  const TColor face = ColorToRGB(clBtnFace);
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) {
      const TColor p = preview->Pixel(x, y);
      const TColor expected = (x == 0 || y == 0 || x == 149 || y == 149) ? clBlack
                              : p == clWhite                             ? face
                                                                         : p;
      ASSERT_EQ(framed->Pixel(x, y), expected) << x << "," << y;
    }
  }

  // The ink curve graph of the same profile: what the loading put into the module's curves.
  info.LoadProfile(path, false, 0.0);
  const TBitmap graph = InkCurveGraph(inkCurves);
  info.UnloadProfile();
  EXPECT_EQ(graph, InkCurveGraph(path));
  EXPECT_NE(graph, InkCurveGraph(InkCurves{}));
  SavePngFile(graph, std::string(ZZ_BUILD_DIR) + "/profile_ink_curves.png");
}

TEST_F(ProfilePictureTest, AProfileWithoutTableShowsOnlyTheFrame) {
  const std::string path = env.host() + "bare.icc";
  std::ofstream(path) << "[Search Info]\r\nPRN_Catagory=VU2_130\r\n";
  std::optional<TBitmap> preview = ProfilePreviewBitmap(path, Plotter());
  EXPECT_FALSE(preview.has_value());
  FrameProfileBitmap(clBtnFace, preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->Pixel(0, 75), clBlack);
  EXPECT_EQ(preview->Pixel(75, 75), ColorToRGB(clBtnFace));
}

}  // namespace
}  // namespace zezivo
