/*
 * Checks the pictures shown for a colour profile: the gamut preview, the frame around it and the
 * graph of its ink curves. The preview tests build small profile folders and use a plotter that
 * records its calls, so they can tell a plotted picture from the folder's substitute or from none.
 * The frame and graph tests work out the expected colour of pixels themselves and compare it with
 * the bitmap. For the graph, GraphPoint repeats the coordinate formula and OnIdentity tells which
 * pixels the silver diagonal covers, since that line lies over the ink traces.
 */
#include "profiles/profile_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/ink_curves.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Binary mode keeps the "\r\n" of the profile texts as written on every platform. The temporary
// stream is closed at the end of the statement, so the file is complete before the code under test
// opens it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// ---- Gamut preview ----------------------------------------------------------------------------

class ProfilePreviewTest : public ::testing::Test {
 protected:
  // A plotter that records its calls and draws a recognisable picture.
  ProfileGamutPlotter Plotter() {
    // The lambda writes into the fixture's calls and sizes and must not outlive it. The teal pixel
    // at (3, 4) is how a test recognises that the returned bitmap is this plot.
    return [this](const std::string& path, int width, int height) {
      calls.push_back(path);
      sizes.push_back({width, height});
      TBitmap plot(width, height);
      plot.SetPixel(3, 4, clTeal);
      return plot;
    };
  }

  test::IsolatedEnvironment env;
  test::TempDir dir;
  std::vector<std::string> calls;
  std::vector<TSize> sizes;
};

TEST_F(ProfilePreviewTest, ChoosesBetweenPlotNotFoundPictureAndNone) {
  // The maroon pixel makes this picture different from a blank one, so comparing the whole bitmap
  // shows that the file was really loaded.
  TBitmap notFound(150, 150);
  notFound.SetPixel(10, 20, clMaroon);

  struct Case {
    const char* what;
    const char* profileText;  // nullptr: no profile file
    const char* tableFile;    // a table file made in the folder, or nullptr
    bool lutBeside;           // "<name>.LUT" next to the profile
    bool notFoundPicture;     // "NotFound.PrvBMP" in the folder
    enum { kNone, kPlot, kNotFound } result;
  };
  const char* kNamed = "[Lookup Tables]\r\nCIECAM97LUT=glossy.LUT\r\n";
  const Case cases[] = {
      {"no profile file", nullptr, nullptr, true, true, Case::kNone},
      {"table named in the profile", kNamed, "glossy.LUT", false, true, Case::kPlot},
      // A named table that does not exist is no table: the folder's picture, also when a
      // table lies beside the profile (that one counts only when no table is named).
      {"named table missing: the folder's picture", kNamed, nullptr, false, true, Case::kNotFound},
      {"named table missing, one beside", kNamed, nullptr, true, true, Case::kNotFound},
      {"named table with a folder, missing", "[Lookup Tables]\r\nCIECAM97LUT=/elsewhere/t.LUT\r\n",
       nullptr, false, false, Case::kNone},
      {"table beside the profile", "[Search Info]\r\nPRN_Catagory=VU2_130\r\n", nullptr, true, true,
       Case::kPlot},
      {"empty name, table beside", "[Lookup Tables]\r\nCIECAM97LUT=\r\n", nullptr, true, false,
       Case::kPlot},
      {"no table: the folder's picture", "[Search Info]\r\n", nullptr, false, true,
       Case::kNotFound},
      {"no table and no picture", "[Lookup Tables]\r\nCIECAM97LUT=\r\n", nullptr, false, false,
       Case::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own folder. A table or NotFound.PrvBMP left over from an earlier case
    // would otherwise decide the result of the next.
    test::TempDir folder;
    const std::string profile = folder.file("paper.icc");
    if (c.profileText) WriteText(profile, c.profileText);
    if (c.tableFile) WriteText(folder.file(c.tableFile), "table");
    if (c.lutBeside) WriteText(folder.file("paper.LUT"), "table");
    if (c.notFoundPicture) SaveBmpFile(notFound, folder.file("NotFound.PrvBMP"));
    // The plotter's records belong to the fixture and are shared by all cases, so they are emptied
    // before each call to count only that one.
    calls.clear();
    sizes.clear();

    const std::optional<TBitmap> preview = ProfilePreviewBitmap(profile, Plotter());
    switch (c.result) {
      case Case::kNone:
        EXPECT_FALSE(preview.has_value());
        // No preview also means no attempt: the plotter must not be called when there is no
        // profile or no table to plot from.
        EXPECT_TRUE(calls.empty());
        break;
      case Case::kPlot:
        ASSERT_TRUE(preview.has_value());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], profile);
        EXPECT_EQ(sizes[0], (TSize{150, 150}));
        EXPECT_EQ(preview->Pixel(3, 4), clTeal);
        break;
      case Case::kNotFound:
        ASSERT_TRUE(preview.has_value());
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(*preview, notFound);
        break;
    }
  }
}

TEST_F(ProfilePreviewTest, TableNameComesFromTheProfileOrBesideIt) {
  const std::string profile = dir.file("matte.icc");
  // No file matte_v2.LUT is ever created. The function returns the entry as written, without
  // checking that it exists or adding the folder, whereas a table found beside the profile comes
  // back with its full path.
  WriteText(profile, "[Lookup Tables]\r\nCIECAM97LUT=matte_v2.LUT\r\n");
  WriteText(dir.file("matte.LUT"), "table");
  // The profile's own entry wins over the file beside it.
  EXPECT_EQ(ProfilePreviewTableName(profile), "matte_v2.LUT");
  WriteText(profile, "[Lookup Tables]\r\n");
  EXPECT_EQ(ProfilePreviewTableName(profile), dir.file("matte.LUT"));
  // The name beside the profile is the profile's with ".LUT" in place of its extension.
  std::filesystem::remove(dir.file("matte.LUT"));
  // Here ".LUT" is appended to the full file name instead of replacing ".icc". That is not the
  // name looked for, so the result is empty although a table lies in the folder.
  WriteText(dir.file("matte.icc.LUT"), "table");
  EXPECT_EQ(ProfilePreviewTableName(profile), "");
}

TEST_F(ProfilePreviewTest, DamagedNotFoundPictureIsAClearError) {
  const std::string profile = dir.file("paper.icc");
  WriteText(profile, "[Search Info]\r\n");
  // Begins with the "BM" of a real BMP file, but the rest is no picture. Such a file has to raise
  // an error and must not be treated like a folder without a picture.
  WriteText(dir.file("NotFound.PrvBMP"), "BM not really a picture");
  EXPECT_THROW(ProfilePreviewBitmap(profile, Plotter()), ZInputError);
}

// ---- Frame ------------------------------------------------------------------------------------

bool OnEdge(int x, int y) {
  // 149 is the last column and row of a 150 pixel picture, so the frame is one pixel wide and lies
  // inside the bitmap.
  return x == 0 || y == 0 || x == 149 || y == 149;
}

TEST(FrameProfileBitmap, MissingPictureGivesTheFrameOnTheBackground) {
  struct Case {
    TColor colour;
    TColor shown;
  };
  // clBtnFace is a system colour and not an RGB value. The bitmap holds real colours, so the
  // expected pixel is what ColorToRGB makes of it, while the other two are expected unchanged.
  for (const Case c : {Case{ColorFromRGB(12, 200, 77), ColorFromRGB(12, 200, 77)},
                       Case{clBtnFace, ColorToRGB(clBtnFace)}, Case{clWhite, clWhite}}) {
    std::optional<TBitmap> bitmap;
    FrameProfileBitmap(c.colour, bitmap);
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->Width(), 150);
    ASSERT_EQ(bitmap->Height(), 150);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x)
        ASSERT_EQ(bitmap->Pixel(x, y), OnEdge(x, y) ? clBlack : c.shown) << x << "," << y;
  }
}

TEST(FrameProfileBitmap, WhiteBecomesTheBackgroundOtherPixelsStay) {
  const TColor background = ColorFromRGB(230, 220, 200);
  struct Case {
    const char* what;
    int width, height;
    TPixelFormat format;
  };
  const Case cases[] = {
      {"the preview's own size", 150, 150, pf24bit},
      {"smaller picture: the rest is background", 90, 60, pf24bit},
      {"larger picture: cut at 150", 220, 180, pf24bit},
      {"32-bit picture", 150, 150, pf32bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap picture(c.width, c.height, c.format);  // white
    // A diagonal band of colours, a near-white and a black pixel.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if ((x + y) % 7 == 0) picture.SetPixel(x, y, ColorFromRGB(x % 256, y % 256, 90));
    // One step away from white in blue only, so it must survive: just the exact white is replaced.
    // Both this and the black pixel lie inside even the smallest picture of 90 by 60, so every
    // case covers them.
    picture.SetPixel(20, 30, ColorFromRGB(255, 255, 254));
    picture.SetPixel(21, 30, clBlack);
    // The copy has to be taken before the picture is moved into the optional, because
    // FrameProfileBitmap changes that bitmap in place and the expected colours come from the
    // untouched one.
    const TBitmap original = picture;

    std::optional<TBitmap> bitmap = std::move(picture);
    FrameProfileBitmap(background, bitmap);
    ASSERT_EQ(bitmap->Width(), 150);
    ASSERT_EQ(bitmap->Height(), 150);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 150; ++x) {
        // The order of the checks matters: the frame lies over everything, then the picture counts
        // where it reaches, and the rest is background. In the 90 by 60 case the pixel (100, 30)
        // is therefore background, without a read outside the original.
        TColor expected = background;
        if (OnEdge(x, y)) {
          expected = clBlack;
        } else if (x < c.width && y < c.height) {
          const TColor p = original.Pixel(x, y);
          expected = p == clWhite ? background : p;
        }
        ASSERT_EQ(bitmap->Pixel(x, y), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(bitmap->Pixel(20, 30), ColorFromRGB(255, 255, 254));
  }
}

// ---- Ink curve graph --------------------------------------------------------------------------

std::string CurveLine(const std::function<int(int)>& f) {
  std::string line;
  // Writes 256 values, one for each input from 0 to 255, with a comma before all but the first.
  // For v / 2 the line begins "0,0,1,1,2".
  for (int v = 0; v <= 255; ++v) line += (v ? "," : "") + std::to_string(f(v));
  return line;
}

InkCurves CurvesFrom(const std::string& curvesSection) {
  InkCurves curves;
  // Inks without a line in the section keep the identity curve, so a test names only the inks it
  // wants to see leave the diagonal.
  curves.LoadInkCurves(TBigIniFile::FromText("[Curves]\r\n" + curvesSection), 0.0);
  return curves;
}

TPoint GraphPoint(int v, int out) {
  // The output runs to the right and the input upwards, both within 2 to 148, clear of the frame.
  // Integer division drops the fraction: v = 200 with out = 156 gives x = 89 + 2 = 91 and y = 150
  // - 114 - 2 = 34.
  return Point(146 * out / 255 + 2, 150 - v * 146 / 255 - 2);
}

bool OnIdentity(TPoint p) {
  // Stops before 255 because the line's last point is not drawn. The 255 inputs fall on fewer
  // pixels, so neighbouring values share a pixel or touch diagonally and these points alone make
  // up the whole line.
  for (int v = 0; v < 255; ++v)
    if (GraphPoint(v, v) == p) return true;
  return false;
}

TEST(InkCurveGraph, IdentityCurvesGridAndFrame) {
  const TBitmap graph = InkCurveGraph(InkCurves{});
  // The PNG is written to the build folder for looking at; none of the checks below reads it.
  SavePngFile(graph, std::string(ZZ_BUILD_DIR) + "/ink_curves_identity.png");
  ASSERT_EQ(graph.Width(), 150);
  ASSERT_EQ(graph.Height(), 150);
  EXPECT_EQ(graph.PixelFormat(), pf24bit);
  const TColor face = ColorToRGB(clBtnFace);
  const TColor grey = ColorFromRGB(160, 160, 160);
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) {
      TColor expected = face;
      // The checks run from the topmost layer down: frame, silver diagonal, grid, background. With
      // the grid checked before the diagonal, the pixels where the two cross would be expected in
      // the wrong colour.
      if (x == 0 || y == 0 || x == 149 || y == 149)
        expected = clBlack;
      else if (OnIdentity(Point(x, y)))
        expected = clSilver;  // drawn last, over the six identical traces
      else if ((x % 15 == 0 && x > 0) || (y % 15 == 0 && y > 0))
        expected = grey;
      ASSERT_EQ(graph.Pixel(x, y), expected) << x << "," << y;
    }
  }
  // The lines run from v = 0 to v = 255 without drawing their last point.
  EXPECT_EQ(graph.Pixel(2, 148), clSilver);
  // This is the point of v = 255. It lies on no grid line, as neither 148 nor 2 is a multiple of
  // 15, so the plain background must show.
  EXPECT_EQ(graph.Pixel(148, 2), face);
}

TEST(InkCurveGraph, EachInksCurveInItsColour) {
  const auto inverted = [](int v) { return 255 - v; };
  struct Case {
    const char* key;
    TColor colour;  // 0xFFFFFFFF: the ink has no trace
  };
  const Case cases[] = {
      {"Green", clGreen}, {"Orange", clRed},  {"Yellow", clYellow}, {"Magenta", clPurple},
      {"Cyan", clAqua},   {"Black", clBlack}, {"Red", 0xFFFFFFFF},  {"Blue", 0xFFFFFFFF},
  };
  const TBitmap identity = InkCurveGraph(InkCurves{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const TBitmap graph =
        InkCurveGraph(CurvesFrom(std::string(c.key) + "=" + CurveLine(inverted) + "\r\n"));
    // Red and Blue have curves but no trace, so even an inverted curve must leave the graph equal
    // to the identity graph in every pixel.
    if (c.colour == 0xFFFFFFFF) {
      EXPECT_EQ(graph, identity);
      continue;
    }
    int seen = 0;
    for (int v = 0; v < 255; ++v) {
      const TPoint p = GraphPoint(v, 255 - v);
      // An inverted curve crosses the diagonal, and the silver line hides it there. Points in the
      // columns of the vertical grid lines are left out as well.
      if (OnIdentity(p) || p.X % 15 == 0) continue;  // under the silver trace
      EXPECT_EQ(graph.Pixel(p.X, p.Y), c.colour) << v;
      ++seen;
    }
    // Guards against a loop that skips nearly every point and so passes without having compared
    // anything.
    EXPECT_GT(seen, 150);
  }
}

TEST(InkCurveGraph, LaterTracesLieOverEarlierOnes) {
  const auto half = [](int v) { return v / 2; };
  struct Case {
    std::vector<const char*> keys;
    TColor top;
  };
  // The top colour follows a fixed order of the inks and not the order of the lines in the
  // section. Yellow is listed after Magenta in the second case and Orange after Black in the
  // third, yet purple and black lie on top.
  const Case cases[] = {
      {{"Green", "Orange"}, clRed},
      {{"Green", "Magenta", "Yellow"}, clPurple},
      {{"Cyan", "Black", "Orange"}, clBlack},
      {{"Green", "Orange", "Yellow", "Magenta", "Cyan"}, clAqua},
  };
  for (const Case& c : cases) {
    std::string section;
    for (const char* key : c.keys) section += std::string(key) + "=" + CurveLine(half) + "\r\n";
    const TBitmap graph = InkCurveGraph(CurvesFrom(section));
    for (int v = 10; v < 255; ++v) {
      const TPoint p = GraphPoint(v, v / 2);
      if (OnIdentity(p) || p.X % 15 == 0) continue;
      ASSERT_EQ(graph.Pixel(p.X, p.Y), c.top) << c.keys.size() << " keys, v " << v;
    }
  }
}

TEST(InkCurveGraph, FromAProfileFile) {
  test::TempDir dir;
  const std::string path = dir.file("paper.icc");
  // A dot-gain correction on cyan: out = v^2 / 255.
  const auto gain = [](int v) { return v * v / 255; };
  WriteText(path, "[Curves]\r\nCyan=" + CurveLine(gain) + "\r\n");
  const TBitmap graph = InkCurveGraph(path);
  SavePngFile(graph, std::string(ZZ_BUILD_DIR) + "/ink_curves_cyan_gain.png");
  EXPECT_EQ(graph, InkCurveGraph(CurvesFrom("Cyan=" + CurveLine(gain) + "\r\n")));
  // Without this check the comparison above would also pass if both ways of loading ignored the
  // curve and drew the identity.
  EXPECT_NE(graph, InkCurveGraph(InkCurves{}));
  // gain(200) is 40000 / 255 = 156, which puts the point at (91, 34), away from the diagonal and
  // the grid lines.
  EXPECT_EQ(graph.Pixel(GraphPoint(200, gain(200)).X, GraphPoint(200, gain(200)).Y), clAqua);
  // A missing file reads as the identity curves.
  EXPECT_EQ(InkCurveGraph(dir.file("missing.icc")), InkCurveGraph(InkCurves{}));
}

TEST(InkCurveGraph, OtherSizesScaleTheGraph) {
  const TBitmap graph = InkCurveGraph(InkCurves{}, 260, 100);
  ASSERT_EQ(graph.Width(), 260);
  ASSERT_EQ(graph.Height(), 100);
  for (int v : {0, 51, 128, 200, 254}) {
    const TPoint p = InkCurvePoint(v, v, 260, 100);
    // The margins stay at 2 pixels and the span is the size less 4, here 256 by 96. For v = 51
    // this gives x = 51 + 2 = 53 and y = 100 - 19 - 2 = 79.
    EXPECT_EQ(p, Point(256 * v / 255 + 2, 100 - v * 96 / 255 - 2)) << v;
    EXPECT_EQ(graph.Pixel(p.X, p.Y), clSilver) << v;
  }
  // The grid scales with the picture: its lines lie a tenth of each side apart, so 26 is the first
  // vertical line of a width of 260, as 15 is for 150.
  EXPECT_EQ(graph.Pixel(26, 50), ColorFromRGB(160, 160, 160));
  EXPECT_EQ(graph.Pixel(259, 50), clBlack);
}

}  // namespace
}  // namespace zezivo
