// The sample print wizard: the layout of the tiles for the tile size, gap, page width and
// header; the CIELAB encoding of the sheets; the sheet's title, headers, thumbnails and
// captions where the layout puts them; and the wizard driven headless as a person drives it,
// from "Samples" to the printed sheet and the saved variants.
#include "gmatools/uprintwiz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "platform/graphics/imagefile.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// ---------------------------------------------------------------- layout

struct LayoutCase {
  const char* what;
  TSampleLayoutInput in;
  int w, h, g, P, sheetW, sheetH, columns, rows;
};

TEST(SampleLayout, TilesGapPageAndHeaderGiveTheGridAndTheSheet) {
  // Worked out by hand from the tile rule: a tile is w = max(preview, 240) wide, s = tile mm
  // / 240 mm per pixel, and a row ends when the next tile would pass P after the gap.
  const LayoutCase cases[] = {
      {"three small tiles on Letter",
       {200, 150, 3, 25.4, 12.7, 200, false},
       240,
       190,
       120,
       1890,
       960,
       230,
       3,
       1},
      {"a header adds 120 to every tile",
       {200, 150, 3, 25.4, 12.7, 200, true},
       240,
       310,
       120,
       1890,
       960,
       350,
       3,
       1},
      {"five fit one row of Letter",
       {200, 150, 5, 25.4, 12.7, 200, false},
       240,
       190,
       120,
       1890,
       1680,
       230,
       5,
       1},
      {"the sixth starts a second row",
       {200, 150, 6, 25.4, 12.7, 200, false},
       240,
       190,
       120,
       1890,
       1680,
       540,
       5,
       2},
      {"medium tiles halve the pixels of gap and page",
       {200, 150, 3, 50.8, 12.7, 200, false},
       240,
       190,
       60,
       945,
       840,
       230,
       3,
       1},
      {"large tiles wrap after two",
       {200, 150, 3, 76.2, 12.7, 200, false},
       240,
       190,
       40,
       630,
       520,
       460,
       2,
       2},
      {"a wide preview makes wide tiles",
       {320, 240, 2, 25.4, 12.7, 200, false},
       320,
       280,
       120,
       1890,
       760,
       320,
       2,
       1},
      {"a tile size of 0 counts a pixel as a millimetre",
       {200, 150, 2, 0, 10, 600, false},
       240,
       190,
       10,
       600,
       490,
       230,
       2,
       1},
      {"a page narrower than one tile still takes one per row",
       {200, 150, 2, 25.4, 12.7, 10, false},
       240,
       190,
       120,
       94,
       240,
       540,
       1,
       2},
      {"no tiles, no sheet",
       {200, 150, 0, 25.4, 12.7, 200, false},
       240,
       190,
       120,
       1890,
       0,
       0,
       0,
       0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TSampleLayout l = ComputeSampleLayout(c.in);
    EXPECT_EQ(l.TileWidth, c.w);
    EXPECT_EQ(l.TileHeight, c.h);
    EXPECT_EQ(l.Gap, c.g);
    EXPECT_EQ(l.Page, c.P);
    EXPECT_EQ(l.SheetWidth, c.sheetW);
    EXPECT_EQ(l.SheetHeight, c.sheetH);
    EXPECT_EQ(l.Columns, c.columns);
    EXPECT_EQ(l.Rows, c.rows);
    EXPECT_EQ(l.PitchX, c.w + c.g);
    EXPECT_EQ(l.PitchY, c.h + c.g);
    EXPECT_DOUBLE_EQ(l.TotalWidthMm, c.sheetW * l.MmPerPixel);
    EXPECT_DOUBLE_EQ(l.TotalHeightMm, c.sheetH * l.MmPerPixel);
  }
}

TEST(SampleLayout, MillimetresPerPixelAndResolutionFollowTheTileSize) {
  const TSampleLayout small = ComputeSampleLayout({200, 150, 3, 25.4, 12.7, 200, false});
  EXPECT_NEAR(small.MmPerPixel, 0.10583, 0.000005);
  struct Case {
    TSampleLayoutInput in;
    std::optional<int> dpi;
  } cases[] = {
      {{200, 150, 1, kSmallTileMm, 12.7, 200, false}, 240},
      {{200, 150, 1, kMediumTileMm, 12.7, 200, false}, 120},
      {{200, 150, 1, kLargeTileMm, 12.7, 200, false}, 80},
      {{320, 150, 1, kSmallTileMm, 12.7, 200, false}, 320},
      {{200, 150, 1, 0, 12.7, 200, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.TileMm);
    EXPECT_EQ(SampleSheetDpi(ComputeSampleLayout(c.in), c.in.TileMm), c.dpi);
  }
}

TEST(SampleLayout, RollWidthIsTheReportedMediaWidth) {
  EXPECT_DOUBLE_EQ(RollWidthMm(200000), 200.0);
  EXPECT_DOUBLE_EQ(RollWidthMm(914400), 914.4);
  EXPECT_DOUBLE_EQ(RollWidthMm(0), 1200.0);
}

// ---------------------------------------------------------------- encoding

TEST(SampleEncoding, LabBytesAreScaledOffsetRoundedAndClamped) {
  struct Case {
    TVector3 lab;
    std::array<uint8_t, 3> bytes;
  } cases[] = {
      {{100, 0, 0}, {255, 128, 128}},       {{0, 0, 0}, {0, 128, 128}},
      {{50, -20.4, 30.6}, {128, 108, 159}},  // 127.5 rounds to even
      {{-5, -200, 200}, {0, 0, 255}},       {{120, 127.4, -128.6}, {255, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lab[0]);
    EXPECT_EQ(EncodeLab(c.lab), c.bytes);
    const TColor colour = EncodedLabColour(c.lab);
    EXPECT_EQ(ColorToRGB(colour), ColorFromRGB(c.bytes[2], c.bytes[1], c.bytes[0]));
  }
  EXPECT_EQ(EncodedLabColour({100, 0, 0}), kEncodedWhite);
  EXPECT_EQ(kEncodedWhite, ColorFromRGB(128, 128, 255));
}

class SampleColours : public ::testing::Test {
 protected:
  Ciecam97s cam;
  ColourConversions conv{cam};
};

TEST_F(SampleColours, DisplayPicturesEncodeThroughTheMonitorModelAndBack) {
  TBitmap rgb(4, 1, pf24bit);
  const TColor colours[] = {clWhite, clBlack, ColorFromRGB(200, 40, 30), ColorFromRGB(20, 90, 210)};
  for (int x = 0; x < 4; ++x) rgb.SetPixel(x, 0, colours[x]);
  const TBitmap lab = EncodeRgbPicture(rgb, conv);
  ASSERT_EQ(lab.Width(), 4);
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    const uint8_t* px = lab.ScanLine(0) + 3 * x;
    const TColor c = colours[x];
    const TVector3 expected =
        conv.MonitorRgbToLab({double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))});
    EXPECT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}), EncodeLab(expected));
  }
  // The monitor white is the paper.
  EXPECT_EQ(lab.Pixel(0, 0), kEncodedWhite);
  // Back to display colours within what 8-bit CIELAB keeps.
  const TBitmap back = DecodeLabPicture(lab, conv);
  EXPECT_EQ(back.Pixel(0, 0), clWhite);
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    const TColor c = back.Pixel(x, 0);
    EXPECT_NEAR(RedOf(c), RedOf(colours[x]), 6);
    EXPECT_NEAR(GreenOf(c), GreenOf(colours[x]), 6);
    EXPECT_NEAR(BlueOf(c), BlueOf(colours[x]), 6);
  }
}

// ---------------------------------------------------------------- the sheet

// The darkest L* byte in a rectangle (text shows as dark pixels on the paper).
int DarkestL(const TBitmap& b, int x1, int y1, int x2, int y2) {
  int darkest = 255;
  for (int y = std::max(y1, 0); y < std::min(y2, b.Height()); ++y)
    for (int x = std::max(x1, 0); x < std::min(x2, b.Width()); ++x)
      darkest = std::min<int>(darkest, b.ScanLine(y)[3 * x]);
  return darkest;
}

TEST_F(SampleColours, SheetPutsTitleHeadersThumbnailsAndCaptionsWhereTheLayoutSays) {
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header ? "with header" : "without header");
    TSampleSheetInput in;
    in.Layout = ComputeSampleLayout({200, 150, 3, 25.4, 12.7, 200, header});
    in.PreviewWidth = 200;
    in.PreviewHeight = 150;
    in.Descriptions = {"Default", "Accurate", "Photo"};
    // Each thumbnail one encoded colour of its own.
    const TColor thumbColour[] = {EncodedLabColour({40, 30, 0}), EncodedLabColour({60, 0, -30}),
                                  EncodedLabColour({80, -20, 20})};
    in.Thumbnail = [&](int k) -> std::optional<TBitmap> {
      TBitmap t(200, 150, pf24bit);
      t.Canvas().Brush = {thumbColour[k], bsSolid};
      t.Canvas().FillRect(Rect(0, 0, 200, 150));
      return t;
    };
    TBitmap logo(240, 120, pf24bit);
    logo.Canvas().Brush = {ColorFromRGB(0, 0, 255), bsSolid};
    logo.Canvas().FillRect(Rect(0, 0, 240, 120));
    if (header) in.Header = logo;
    in.Title = "[GMW0001]  2026-12-25 10:00:00";
    std::vector<std::pair<int, int>> progress;
    in.Progress = [&](int k, int n) { progress.push_back({k, n}); };

    const std::optional<TBitmap> sheet = BuildSampleSheet(in, conv);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Width(), 960);
    EXPECT_EQ(sheet->Height(), header ? 350 : 230);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
    const int hoff = header ? 120 : 0;
    const TColor encodedLogo = EncodeRgbPicture(logo, conv).Pixel(0, 0);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const int x = k * 360, y = 40;
      // The thumbnail is centred in the 240-pixel tile: 20 pixels of paper each side.
      EXPECT_EQ(sheet->Pixel(x + 20, y + hoff), thumbColour[k]);
      EXPECT_EQ(sheet->Pixel(x + 219, y + hoff + 149), thumbColour[k]);
      EXPECT_NE(sheet->Pixel(x + 19, y + hoff + 10), thumbColour[k]);
      EXPECT_NE(sheet->Pixel(x + 220, y + hoff + 10), thumbColour[k]);
      if (header) {
        EXPECT_EQ(sheet->Pixel(x, y), encodedLogo);
        EXPECT_EQ(sheet->Pixel(x + 239, y + 119), encodedLogo);
      }
      // The caption below the thumbnail has dark text; the gap beside the tile is paper.
      EXPECT_LT(DarkestL(*sheet, x, y + hoff + 150, x + 240, y + hoff + 190), 100);
      if (k < 2) {
        EXPECT_EQ(DarkestL(*sheet, x + 240, 0, x + 360, sheet->Height()), 255);
      }
    }
    // The title sits in the top rows (drawn 10 pixels up), the rest of the band is paper.
    EXPECT_LT(DarkestL(*sheet, 0, 0, 240, 30), 100);
    EXPECT_EQ(DarkestL(*sheet, 240, 0, 960, 40), 255);
    EXPECT_EQ(sheet->Pixel(959, 0), kEncodedWhite);
  }
}

TEST_F(SampleColours, SheetWithoutTilesCannotBeMade) {
  TSampleSheetInput in;
  in.Layout = ComputeSampleLayout({200, 150, 0, 25.4, 12.7, 200, false});
  EXPECT_FALSE(BuildSampleSheet(in, conv));
}

TEST(SampleNames, NumberedGmwFilesAndTheTitle) {
  test::TempDir dir;
  EXPECT_EQ(NextSampleFileName(dir.dir()), dir.dir() + "GMW0001.GMW");
  std::ofstream(dir.file("GMW0001.GMW")) << "x";
  std::ofstream(dir.file("GMW0003.GMW")) << "x";
  EXPECT_EQ(NextSampleFileName(dir.dir()), dir.dir() + "GMW0002.GMW");
  std::ofstream(dir.file("GMW0002.GMW")) << "x";
  EXPECT_EQ(NextSampleFileName(dir.dir()), dir.dir() + "GMW0004.GMW");
  EXPECT_EQ(SampleTitleText("/w/GMW0007.GMW", 1798192800), "[GMW0007]  2026-12-25 10:00:00");
}

TEST(SampleNames, TheSheetTimeCanBeFixedForRepeatableSheets) {
  setenv("SOURCE_DATE_EPOCH", "1798192800", 1);
  EXPECT_EQ(SampleSheetTime(), 1798192800);
  setenv("SOURCE_DATE_EPOCH", "not a number", 1);
  EXPECT_NE(SampleSheetTime(), 1798192800);
  unsetenv("SOURCE_DATE_EPOCH");
}

// ---------------------------------------------------------------- the wizard

// Moves to a page with the navigation buttons, as a person must to reach its controls.
void GoToPage(Tfprintwiz& wiz, int page) {
  while (wiz.PageControl1->ActivePageIndex() < page) ASSERT_TRUE(wiz.btnNext->UserClick());
  while (wiz.PageControl1->ActivePageIndex() > page) ASSERT_TRUE(wiz.btnBack->UserClick());
}

class SampleWizardTest : public ::testing::Test {
 protected:
  SampleWizardTest() {
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 45);
    TBitmap picture(200, 150, pf24bit);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) picture.SetPixel(x, y, ColorFromRGB(x, y, 128));
    preview.SetPreviewImage(picture);
    for (const char* d : {"Default", "Accurate", "Saturation"}) {
      TGmaRecord r = DefaultGmaRecord();
      r.Desc.assign(d);
      variants.push_back(r);
    }
  }

  THeadlessRenderer& R() { return session.Renderer(); }

  TSampleWizardLink Link() {
    TSampleWizardLink link;
    link.VisibleRecords = [this] { return variants; };
    link.AddAll = [this] { ++addAllRuns; };
    link.SaveVariants = [this](const std::string& path) {
      saved.push_back(path);
      return true;
    };
    link.WindowFolder = env.host();
    link.Print = [this](int command, const TBitmap& sheet, int xdpi, int ydpi) {
      printed.push_back({command, sheet, xdpi, ydpi});
    };
    link.Preview = &preview;
    link.Transform = &transform;
    link.Conversions = &conv;
    link.MediaWidthUm = 0;
    link.Chart = {&gb, &conv, env.host() + "glossy.icc", env.host(), {}};
    return link;
  }

  struct Printed {
    int command;
    TBitmap sheet;
    int xdpi, ydpi;
  };

  test::IsolatedEnvironment env;
  THeadlessSession session;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
  std::vector<TGmaRecord> variants;
  int addAllRuns = 0;
  std::vector<std::string> saved;
  std::vector<Printed> printed;
};

TEST_F(SampleWizardTest, PagesGoForwardAndBackWithTheirTexts) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  EXPECT_EQ(wiz.Caption(), "Print GMA Samples (GMW0001.GMW)");
  const char* titles[] = {"Print Gamut Mapping Sample", "Select the size of each preview tile.",
                          "Company Information", "Printer Layout", "Finished."};
  TLabel* labels[] = {wiz.lblIntroTitle, wiz.lblTilesTitle, wiz.lblHeaderTitle, wiz.lblLayoutTitle,
                      wiz.lblFinishTitle};
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(wiz.PageControl1->ActivePageIndex(), page);
    EXPECT_EQ(labels[page]->Caption(), titles[page]);
    EXPECT_EQ(wiz.btnBack->Enabled(), page > 0);
    EXPECT_EQ(wiz.btnNext->Enabled(), page < 4);
    if (page < 4) {
      EXPECT_TRUE(wiz.btnNext->UserClick());
    }
  }
  EXPECT_FALSE(wiz.btnNext->UserClick());
  for (int page = 4; page > 0; --page) EXPECT_TRUE(wiz.btnBack->UserClick());
  EXPECT_EQ(wiz.PageControl1->ActivePageIndex(), 0);
  EXPECT_FALSE(wiz.btnBack->Enabled());
  EXPECT_EQ(wiz.btnBack->Caption(), "< &Back");
  EXPECT_EQ(wiz.btnPrint->Caption(), "  Print");
  EXPECT_EQ(wiz.lblIntroText->Caption(),
            "This wizard will enable you to quickly print aternative thumbnails, each using "
            "different Gamut Mapping settings. \r\n\r\nThis allows you and your customer to find "
            "the best possible result with a minimum of effort.");
  EXPECT_EQ(wiz.lblFinishText->Caption(),
            "You have completed all the required settings. Click on print when you are ready to "
            "print out a sample.");
}

TEST_F(SampleWizardTest, EveryChangeOfSizePageOrHeaderLaysOutAgainAndBeeps) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  EXPECT_EQ(R().BeepCount(), 1);
  EXPECT_EQ(wiz.lblArrangement->Caption(), "3 x 1 tiles.");
  EXPECT_EQ(wiz.lblTotalWidth->Caption(), "101.6 mm");
  EXPECT_EQ(wiz.lblTotalHeight->Caption(), "24.3 mm");
  EXPECT_DOUBLE_EQ(wiz.mmgapsize->Millimetres(), 12.7);
  EXPECT_DOUBLE_EQ(wiz.mmpagewidth->Millimetres(), 200);
  EXPECT_TRUE(wiz.rbSmall->Checked());
  EXPECT_TRUE(wiz.rbLetter->Checked());
  EXPECT_FALSE(wiz.cbHeader->Checked());

  auto go = [&](int page) { GoToPage(wiz, page); };
  struct Step {
    const char* what;
    std::function<void()> act;
    int tileHeight, sheetWidth, sheetHeight;
    const char* arrangement;
  };
  const Step steps[] = {
      {"header",
       [&] {
         go(2);
         wiz.cbHeader->UserClick();
       },
       310, 960, 350, "3 x 1 tiles."},
      {"large tiles",
       [&] {
         go(1);
         wiz.rbLarge->UserClick();
       },
       310, 520, 700, "2 x 2 tiles."},
      {"roll of unknown width",
       [&] {
         go(3);
         wiz.rbRoll->UserClick();
       },
       310, 800, 350, "3 x 1 tiles."},
      {"no header",
       [&] {
         go(2);
         wiz.cbHeader->UserClick();
       },
       190, 800, 230, "3 x 1 tiles."},
      {"typed page width",
       [&] {
         go(3);
         wiz.mmpagewidth->UserSetText("200");
       },
       190, 520, 460, "2 x 2 tiles."},
      {"medium tiles",
       [&] {
         go(1);
         wiz.rbMedium->UserClick();
       },
       190, 840, 230, "3 x 1 tiles."},
      {"narrow page",
       [&] {
         go(3);
         wiz.mmpagewidth->UserSetText("50");
       },
       190, 240, 730, "1 x 3 tiles."},
  };
  int beeps = R().BeepCount();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_GT(R().BeepCount(), beeps);
    beeps = R().BeepCount();
    EXPECT_EQ(wiz.Layout().TileHeight, s.tileHeight);
    EXPECT_EQ(wiz.Layout().SheetWidth, s.sheetWidth);
    EXPECT_EQ(wiz.Layout().SheetHeight, s.sheetHeight);
    EXPECT_EQ(wiz.lblArrangement->Caption(), s.arrangement);
  }
  EXPECT_DOUBLE_EQ(wiz.mmtilesize->Millimetres(), kMediumTileMm);
}

TEST_F(SampleWizardTest, LayoutDrawingShowsATileForEveryRecord) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  GoToPage(wiz, 1);
  ASSERT_TRUE(wiz.rbLarge->UserClick());  // 2 x 2 on Letter: three tiles and an empty place
  wiz.p->Paint();
  const TBitmap& box = wiz.p->Surface();
  // The page's width in pixels (200 mm at 76.2 mm per 240 pixels) spans the box.
  const double scale = box.Width() / (200.0 * 240 / 76.2);
  // Pixels of a colour inside a place of the sheet (x, y, w, h in sheet pixels).
  auto count = [&](TColor colour, int x, int y, int w, int h) {
    int n = 0;
    for (int py = int(y * scale) + 1; py < int((y + h) * scale) - 1; ++py)
      for (int px = int(x * scale) + 1; px < int((x + w) * scale) - 1; ++px)
        n += box.Pixel(px, py) == colour;
    return n;
  };
  const int pitchX = 240 + 40, pitchY = 190 + 40;
  for (const auto& [c, r] : {std::pair{0, 0}, {1, 0}, {0, 1}}) {
    SCOPED_TRACE(c + 2 * r);
    // A white tile crossed in red.
    EXPECT_GT(count(clRed, c * pitchX, 40 + r * pitchY, 240, 190), 20);
    EXPECT_GT(count(clWhite, c * pitchX, 40 + r * pitchY, 240, 190), 500);
  }
  EXPECT_EQ(count(clRed, pitchX, 40 + pitchY, 240, 190), 0);
  EXPECT_EQ(count(clWhite, pitchX, 40 + pitchY, 240, 190), 0);
}

TEST_F(SampleWizardTest, SamplesRunsTheWizardPrintsTheSheetAndSavesTheVariants) {
  std::ofstream(env.host() + "GMW0001.GMW") << "earlier run";
  TSampleWizardLink link = Link();
  transform.CurrentGma.Desc.assign("Tuned in the soft proof");
  const TGmaRecord current = transform.CurrentGma;
  R().ScriptModal("fprintwiz", [&](TForm& form) {
    auto& wiz = static_cast<Tfprintwiz&>(form);
    EXPECT_EQ(wiz.Caption(), "Print GMA Samples (GMW0002.GMW)");
    while (wiz.btnNext->UserClick()) {
    }
    wiz.btnPrint->UserClick();
  });
  EXPECT_EQ(RunSampleWizard(link), mrOk);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].command, 2);
  EXPECT_EQ(printed[0].xdpi, 240);
  EXPECT_EQ(printed[0].ydpi, 240);
  EXPECT_EQ(printed[0].sheet.Width(), 960);
  EXPECT_EQ(printed[0].sheet.Height(), 230);
  // The soft proof's own record is given back after the thumbnails borrowed the transform.
  EXPECT_EQ(std::memcmp(&transform.CurrentGma, &current, sizeof current), 0);
  // The thumbnails are the printer simulation of each record.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::optional<TBitmap> thumb = preview.RenderPrinterSimulation(variants[k]);
    ASSERT_TRUE(thumb);
    for (const auto& [px, py] : {std::pair{0, 0}, {199, 149}, {77, 64}})
      EXPECT_EQ(printed[0].sheet.Pixel(k * 360 + 20 + px, 40 + py), thumb->Pixel(px, py));
  }
  EXPECT_EQ(R().ClipboardBitmap(), printed[0].sheet);
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, kSamplesPrintedMessage);
  EXPECT_EQ(saved, std::vector<std::string>{env.host() + "GMW0002.GMW"});
  EXPECT_EQ(addAllRuns, 0);
}

TEST_F(SampleWizardTest, WithoutVisibleVariantsAddAllRunsFirst) {
  std::vector<TGmaRecord> all = variants;
  variants.clear();
  TSampleWizardLink link = Link();
  link.AddAll = [&] {
    ++addAllRuns;
    variants = all;
  };
  R().ScriptModal("fprintwiz", [&](TForm& form) {
    EXPECT_EQ(static_cast<Tfprintwiz&>(form).Records().size(), 3u);
    form.SetModalResult(mrCancel);
  });
  EXPECT_EQ(RunSampleWizard(link), mrCancel);
  EXPECT_EQ(addAllRuns, 1);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(printed.empty());
}

TEST_F(SampleWizardTest, WithoutACallbackNothingPrintsButTheSheetGoesToTheClipboard) {
  TSampleWizardLink link = Link();
  link.Print = {};
  Tfprintwiz wiz(link);
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  ASSERT_TRUE(wiz.print());
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(R().ClipboardBitmap(), wiz.LastSheet());
  EXPECT_EQ(wiz.LastSheet().Width(), 960);
  EXPECT_EQ(wiz.lblGenerating->Caption(), "Generating: ");
  EXPECT_EQ(wiz.ProgressBar1->Position(), 0);
}

TEST_F(SampleWizardTest, ProgressCountsTheTiles) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  // Messages run after each tile's progress is shown; each posted action reads it once.
  std::vector<std::string> seen;
  std::vector<int> positions;
  for (int i = 0; i < 3; ++i)
    R().Post([&] {
      seen.push_back(wiz.lblGenerating->Caption());
      positions.push_back(wiz.ProgressBar1->Position());
    });
  ASSERT_TRUE(wiz.print());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Generating: 1/3", "Generating: 2/3", "Generating: 3/3"}));
  EXPECT_EQ(positions, (std::vector<int>{33, 66, 100}));
}

TEST_F(SampleWizardTest, TitleNamesTheRunAndTheTime) {
  Tfprintwiz wiz(Link());
  wiz.Clock = [] { return std::time_t{1798192800}; };
  wiz.Start(variants, env.host() + "GMW0005.GMW");
  ASSERT_TRUE(wiz.print());
  const TBitmap expected = SampleCaptionPicture("[GMW0005]  2026-12-25 10:00:00", conv);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 240; ++x)
      ASSERT_EQ(wiz.LastSheet().Pixel(x, y), expected.Pixel(x, y + 10)) << x << "," << y;
}

TEST_F(SampleWizardTest, HeaderPictureFromClipboardFileAndBack) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  const TBitmap blank = wiz.HeaderPicture();
  GoToPage(wiz, 2);

  // Nothing on the clipboard: the message, and the picture stays.
  R().ClearClipboard();
  wiz.btnPaste->UserClick();
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, kPasteFailedMessage);
  EXPECT_EQ(wiz.HeaderPicture(), blank);

  // A 480 × 240 picture is stretched to 240 × 120.
  TBitmap big(480, 240, pf24bit);
  big.Canvas().Brush = {clRed, bsSolid};
  big.Canvas().FillRect(Rect(0, 0, 240, 240));
  R().SetClipboardBitmap(big);
  wiz.btnPaste->UserClick();
  EXPECT_EQ(wiz.HeaderPicture().Width(), 240);
  EXPECT_EQ(wiz.HeaderPicture().Height(), 120);
  EXPECT_EQ(wiz.HeaderPicture().Pixel(119, 60), clRed);
  EXPECT_EQ(wiz.HeaderPicture().Pixel(120, 60), clWhite);

  // A file that is no picture: the message, and the pasted picture stays.
  const std::string junk = env.tmp() + "junk.bmp";
  std::ofstream(junk) << "not a picture";
  R().AnswerFileDialog(junk);
  wiz.btnLoad->UserClick();
  ASSERT_EQ(R().FileDialogs().size(), 1u);
  EXPECT_EQ(R().FileDialogs()[0].Request.Title, kHeaderDialogTitle);
  ASSERT_EQ(R().Messages().size(), 2u);
  EXPECT_EQ(R().Messages()[1].Request.Text, kLoadFailedMessage);
  EXPECT_EQ(wiz.HeaderPicture().Pixel(119, 60), clRed);

  // A real file is loaded and stretched; a cancelled dialog changes nothing.
  TBitmap logo(60, 30, pf24bit);
  logo.Canvas().Brush = {clBlue, bsSolid};
  logo.Canvas().FillRect(Rect(0, 0, 60, 30));
  SavePngFile(logo, env.tmp() + "logo.png");
  R().AnswerFileDialog(env.tmp() + "logo.png");
  wiz.btnLoad->UserClick();
  EXPECT_EQ(wiz.HeaderPicture().Width(), 240);
  EXPECT_EQ(wiz.HeaderPicture().Pixel(239, 119), clBlue);
  R().AnswerFileDialog(std::nullopt);
  wiz.btnLoad->UserClick();
  EXPECT_EQ(wiz.HeaderPicture().Pixel(239, 119), clBlue);

  // Copy puts it on the clipboard.
  R().ClearClipboard();
  wiz.btnCopy->UserClick();
  EXPECT_EQ(R().ClipboardBitmap(), wiz.HeaderPicture());
  EXPECT_EQ(R().Messages().size(), 2u);
}

TEST_F(SampleWizardTest, ColorChartsOpensTheChartDialog) {
  Tfprintwiz wiz(Link());
  wiz.Start(variants, env.host() + "GMW0001.GMW");
  std::string caption;
  R().ScriptModal("fcolchart", [&](TForm& form) {
    caption = form.Caption();
    form.SetModalResult(mrCancel);
  });
  wiz.btnColorCharts->UserClick();
  EXPECT_EQ(caption, "Custom Color Charts");
}

TEST_F(SampleWizardTest, ASheetThatCannotBeMadeIsSaidAndNothingPrints) {
  Tfprintwiz wiz(Link());
  wiz.Start({}, env.host() + "GMW0001.GMW");  // no variants: no tiles, no sheet
  EXPECT_EQ(wiz.lblArrangement->Caption(), "0 x 0 tiles.");
  GoToPage(wiz, 4);
  EXPECT_TRUE(wiz.btnPrint->UserClick());
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, "Unable to generate preview!");
  EXPECT_TRUE(printed.empty());
  EXPECT_FALSE(R().ClipboardBitmap());
  EXPECT_EQ(wiz.ModalResult(), mrNone);
}

}  // namespace
}  // namespace zezivo
