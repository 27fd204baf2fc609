#include "platform/graphics/imagefile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/core/errors.h"
#include "tests/platform/graphics/graphics_test_util.h"
#include "tests/platform/graphics/image_writers.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using test::PatternBitmap;
using test::ReadBytes;
using test::SampleFn;
using test::TiffLayout;
using test::WriteBytes;

class ImageFileTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.file(name); }
  test::TempDir dir_;
};

// Stored samples that differ from pixel to pixel and sample to sample.
uint8_t Sample(int x, int y, int s) {
  return static_cast<uint8_t>(x * 29 + y * 53 + s * 91 + 5);
}

// All rows of a file through the row reader.
std::vector<std::vector<uint8_t>> ReadAllRows(const std::string& path) {
  TImageReader reader(path);
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < reader.Height(); ++y) {
    EXPECT_EQ(reader.NextRow(), y);
    rows.emplace_back(reader.RowBytes());
    reader.ReadRow(rows.back().data());
  }
  return rows;
}

TEST_F(ImageFileTest, PngAndBmpSavedAndLoadedGiveTheSamePixels) {
  struct Case {
    const char* name;
    TPixelFormat format;
    bool png;
    TPixelFormat loaded;
  } cases[] = {
      {"a.png", pf24bit, true, pf24bit},
      {"b.png", pf32bit, true, pf24bit},  // PNG stores colours only
      {"c.bmp", pf24bit, false, pf24bit},
      {"d.bmp", pf32bit, false, pf32bit},  // the fourth byte travels with a 32-bit BMP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap original = PatternBitmap(13, 7, c.format);  // odd width: rows are padded
    const std::string path = File(c.name);
    if (c.png)
      SavePngFile(original, path, 300);
    else
      SaveBmpFile(original, path, 300);
    TImageFileInfo info;
    const TBitmap loaded = LoadImageFile(path, &info);
    EXPECT_EQ(info.format, c.png ? TImageFileFormat::PNG : TImageFileFormat::BMP);
    EXPECT_NEAR(info.xDpi, 300, 0.02);
    EXPECT_NEAR(info.yDpi, 300, 0.02);
    ASSERT_EQ(loaded.PixelFormat(), c.loaded);
    if (c.loaded == c.format) {
      EXPECT_TRUE(loaded == original);
    } else {
      TBitmap colours = original;
      colours.SetPixelFormat(c.loaded);
      EXPECT_TRUE(loaded == colours);
    }
  }
  // Saving is repeatable byte for byte and leaves no temporary file behind.
  const TBitmap b = PatternBitmap(9, 4, pf24bit);
  SavePngFile(b, File("x.png"));
  SavePngFile(b, File("y.png"));
  EXPECT_EQ(ReadBytes(File("x.png")), ReadBytes(File("y.png")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            6);
  EXPECT_THROW(SavePngFile(b, File("missing/folder.png")), ZSystemError);
}

TEST_F(ImageFileTest, BmpRowsComeTopDownWhicheverWayTheFileStoresThem) {
  // 2 × 2, 24 bits: one file bottom-up (positive height), one top-down (negative height).
  auto bmp = [](int32_t height, const std::string& rowsInFileOrder) {
    std::string f = "BM";
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) { f += static_cast<char>(v), f += static_cast<char>(v >> 8); };
    u32(54 + 16), u32(0), u32(54);
    u32(40), u32(2), u32(static_cast<uint32_t>(height)), u16(1), u16(24), u32(0), u32(16),
        u32(2835), u32(2835), u32(0), u32(0);
    return f + rowsInFileOrder;
  };
  // Pixel bytes B, G, R; rows padded to 8 bytes.
  const std::string top = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8);
  const std::string bottom = std::string("\x0A\x0B\x0C\x0D\x0E\x0F\0\0", 8);
  WriteBytes(File("up.bmp"), bmp(2, bottom + top));
  WriteBytes(File("down.bmp"), bmp(-2, top + bottom));
  for (const char* name : {"up.bmp", "down.bmp"}) {
    SCOPED_TRACE(name);
    const auto rows = ReadAllRows(File(name));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<uint8_t>{3, 2, 1, 6, 5, 4})) << "R, G, B of the top row";
    EXPECT_EQ(rows[1], (std::vector<uint8_t>{12, 11, 10, 15, 14, 13}));
    TImageFileInfo info;
    const TBitmap b = LoadImageFile(File(name), &info);
    EXPECT_EQ(b.Pixel(0, 0), ColorFromRGB(3, 2, 1));
    EXPECT_EQ(b.Pixel(1, 1), ColorFromRGB(15, 14, 13));
    EXPECT_NEAR(info.xDpi, 72, 0.01);
  }
}

TEST_F(ImageFileTest, CielabTiffGivesLabInTheSheetEncoding) {
  // L* as stored (0..255 for 0..100), a* and b* as signed bytes.
  auto lab = [](int x, int y) {
    return std::array<int, 3>{x * 40 + y * 5, x * 13 - 60, 50 - y * 17};
  };
  ASSERT_TRUE(test::WriteTiff(File("lab.tif"), 6, 5,
                              TiffLayout{.photometric = PHOTOMETRIC_CIELAB, .rowsPerStrip = 2},
                              [&](int x, int y, int s) {
                                return static_cast<uint8_t>(static_cast<int8_t>(lab(x, y)[s]));
                              }));
  TImageFileInfo info;
  const TBitmap b = LoadImageFile(File("lab.tif"), &info);
  EXPECT_EQ(info.colorSpace, TImageColorSpace::Lab);
  EXPECT_EQ(info.samplesPerPixel, 3);
  ASSERT_EQ(b.PixelFormat(), pf24bit);
  const auto rows = ReadAllRows(File("lab.tif"));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const auto [l, a, bb] = lab(x, y);
      const uint8_t expected[3] = {static_cast<uint8_t>(l), static_cast<uint8_t>(a + 128),
                                   static_cast<uint8_t>(bb + 128)};
      for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(rows[y][3 * x + s], expected[s]) << x << "," << y << " sample " << s;
        EXPECT_EQ(b.ScanLine(y)[3 * x + s], expected[s]) << "bitmap byte " << s;
      }
      // As a colour the encoded pixel reads red = b* + 128, blue = L*.
      EXPECT_EQ(b.Pixel(x, y), ColorFromRGB(expected[2], expected[1], expected[0]));
    }
  // A pixel of L* 100, a* −20, b* 35 in particular.
  ASSERT_TRUE(test::WriteTiff(File("one.tif"), 1, 1, TiffLayout{.photometric = PHOTOMETRIC_CIELAB},
                              [](int, int, int s) {
                                const int v[3] = {255, -20, 35};
                                return static_cast<uint8_t>(static_cast<int8_t>(v[s]));
                              }));
  EXPECT_EQ(ReadAllRows(File("one.tif"))[0], (std::vector<uint8_t>{255, 108, 163}));
}

TEST_F(ImageFileTest, CmykTiffGivesInkAmounts) {
  ASSERT_TRUE(test::WriteTiff(File("cmyk.tif"), 7, 3,
                              TiffLayout{.photometric = PHOTOMETRIC_SEPARATED, .spp = 4}, Sample));
  TImageFileInfo info;
  const TBitmap b = LoadImageFile(File("cmyk.tif"), &info);
  EXPECT_EQ(info.colorSpace, TImageColorSpace::CMYK);
  EXPECT_EQ(info.samplesPerPixel, 4);
  ASSERT_EQ(b.PixelFormat(), pf32bit);
  const auto rows = ReadAllRows(File("cmyk.tif"));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(rows[y][4 * x + s], Sample(x, y, s));
        EXPECT_EQ(b.ScanLine(y)[4 * x + s], Sample(x, y, s));
      }
}

TEST_F(ImageFileTest, TiffStorageVariantsAllReadTheSame) {
  constexpr int kW = 37, kH = 21;  // not a multiple of the tile size
  struct Case {
    const char* name;
    TiffLayout layout;
  } cases[] = {
      {"strips of one row", {}},
      {"LZW strips of five rows", {.compression = COMPRESSION_LZW, .rowsPerStrip = 5}},
      {"one deflated strip", {.compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = kH}},
      {"planes in strips of four rows", {.planar = PLANARCONFIG_SEPARATE, .rowsPerStrip = 4}},
      {"tiles", {.tile = 16}},
      {"tiled planes",
       {.planar = PLANARCONFIG_SEPARATE, .compression = COMPRESSION_LZW, .tile = 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("variant.tif");
    ASSERT_TRUE(test::WriteTiff(path, kW, kH, c.layout, Sample));
    const auto rows = ReadAllRows(path);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kH));
    const TBitmap b = LoadImageFile(path);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        for (int s = 0; s < 3; ++s) ASSERT_EQ(rows[y][3 * x + s], Sample(x, y, s)) << x << "," << y;
        ASSERT_EQ(b.Pixel(x, y), ColorFromRGB(Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)));
      }
  }
}

TEST_F(ImageFileTest, TiffGreyAlphaAndResolution) {
  struct Case {
    const char* name;
    TiffLayout layout;
    std::function<uint8_t(int x, int s)> stored;
    std::vector<uint8_t> rgb;  // R, G, B of pixels 0 and 1
    double dpi;
  } cases[] = {
      {"grey, black is zero",
       {.photometric = PHOTOMETRIC_MINISBLACK, .spp = 1},
       [](int x, int) { return static_cast<uint8_t>(x ? 200 : 10); },
       {10, 10, 10, 200, 200, 200},
       0},
      {"grey, white is zero",
       {.photometric = PHOTOMETRIC_MINISWHITE, .spp = 1},
       [](int x, int) { return static_cast<uint8_t>(x ? 200 : 10); },
       {245, 245, 245, 55, 55, 55},
       0},
      // Over white paper: 100 at alpha 128 → (100·128 + 255·127) / 255 = 177.
      {"alpha",
       {.spp = 4, .extra = EXTRASAMPLE_UNASSALPHA},
       [](int x, int s) {
         const uint8_t px[2][4] = {{100, 0, 255, 128}, {7, 8, 9, 0}};
         return px[x][s];
       },
       {177, 127, 255, 255, 255, 255},
       0},
      {"premultiplied alpha",
       {.spp = 4, .extra = EXTRASAMPLE_ASSOCALPHA},
       [](int x, int s) {
         const uint8_t px[2][4] = {{50, 0, 128, 128}, {0, 0, 0, 255}};
         return px[x][s];
       },
       {177, 127, 255, 0, 0, 0},
       0},
      {"resolution per centimetre",
       {.resolution = 118.11f, .unit = RESUNIT_CENTIMETER},
       [](int x, int s) { return static_cast<uint8_t>(x + s); },
       {0, 1, 2, 1, 2, 3},
       300},
      {"resolution per inch",
       {.resolution = 720, .unit = RESUNIT_INCH},
       [](int x, int s) { return static_cast<uint8_t>(x + s); },
       {0, 1, 2, 1, 2, 3},
       720},
      {"resolution without a unit",
       {.resolution = 720, .unit = RESUNIT_NONE},
       [](int x, int s) { return static_cast<uint8_t>(x + s); },
       {0, 1, 2, 1, 2, 3},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("small.tif");
    ASSERT_TRUE(
        test::WriteTiff(path, 2, 1, c.layout, [&](int x, int, int s) { return c.stored(x, s); }));
    TImageReader reader(path);
    EXPECT_EQ(reader.ColorSpace(), TImageColorSpace::RGB);
    EXPECT_NEAR(reader.XDpi(), c.dpi, 0.01);
    std::vector<uint8_t> row(reader.RowBytes());
    reader.ReadRow(row.data());
    EXPECT_EQ(row, c.rgb);
  }
}

TEST_F(ImageFileTest, JpegDecodesToTheWrittenColour) {
  ASSERT_TRUE(test::WriteJpeg(
      File("solid.jpg"), 24, 16, 3,
      [](int, int, int s) {
        const uint8_t c[3] = {200, 40, 90};
        return c[s];
      },
      95, 1, 150));
  TImageFileInfo info;
  const TBitmap b = LoadImageFile(File("solid.jpg"), &info);
  EXPECT_EQ(info.format, TImageFileFormat::JPEG);
  EXPECT_DOUBLE_EQ(info.xDpi, 150);
  ASSERT_EQ(b.Width(), 24);
  ASSERT_EQ(b.Height(), 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const TColor c = b.Pixel(x, y);
      ASSERT_NEAR(RedOf(c), 200, 4) << x << "," << y;
      ASSERT_NEAR(GreenOf(c), 40, 4);
      ASSERT_NEAR(BlueOf(c), 90, 4);
    }
  EXPECT_NEAR(b.ScanLine(3)[2], 200, 4) << "byte 2 of a pixel is red";

  // CMYK as Adobe applications write it (inverted, with their marker) reads as ink amounts.
  ASSERT_TRUE(test::WriteJpeg(File("cmyk.jpg"), 16, 8, 4, [](int, int, int s) {
    const uint8_t ink[4] = {20, 120, 200, 60};
    return static_cast<uint8_t>(255 - ink[s]);
  }));
  TImageReader reader(File("cmyk.jpg"));
  EXPECT_EQ(reader.ColorSpace(), TImageColorSpace::CMYK);
  std::vector<uint8_t> row(reader.RowBytes());
  reader.ReadRow(row.data());
  const int ink[4] = {20, 120, 200, 60};
  for (int x = 0; x < 16; ++x)
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(row[4 * x + s], ink[s], 4) << x << " ink " << s;
}

TEST_F(ImageFileTest, PngOfOtherKindsReadsAsRgb) {
  // Interlaced with transparency: whole rows over white paper.
  const uint8_t pixels[2][3][4] = {{{255, 0, 0, 255}, {0, 0, 255, 0}, {100, 0, 255, 128}},
                                   {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}};
  std::vector<std::vector<uint8_t>> rgba(2);
  png_bytep rows[2];
  for (int y = 0; y < 2; ++y) {
    rgba[y].assign(&pixels[y][0][0], &pixels[y][0][0] + 12);
    rows[y] = rgba[y].data();
  }
  ASSERT_TRUE(test::WriteInterlacedRgbaPng(File("adam7.png").c_str(), 3, 2, rows));
  const auto got = ReadAllRows(File("adam7.png"));
  EXPECT_EQ(got[0], (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 177, 127, 255}));
  EXPECT_EQ(got[1], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Grey and palette pictures through libpng's simple writer.
  struct Case {
    const char* name;
    png_uint_32 format;
  } cases[] = {{"grey.png", PNG_FORMAT_GRAY}, {"palette.png", PNG_FORMAT_RGB_COLORMAP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = c.format;
    const uint8_t grey[2] = {30, 220};
    const uint8_t indexes[2] = {1, 0};
    const uint8_t colormap[6] = {10, 20, 30, 40, 50, 60};
    image.colormap_entries = 2;
    const bool palette = c.format & PNG_FORMAT_FLAG_COLORMAP;
    ASSERT_TRUE(png_image_write_to_file(&image, File(c.name).c_str(), 0, palette ? indexes : grey,
                                        0, palette ? colormap : nullptr));
    const auto row = ReadAllRows(File(c.name))[0];
    if (palette)
      EXPECT_EQ(row, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
    else
      EXPECT_EQ(row, (std::vector<uint8_t>{30, 30, 30, 220, 220, 220}));
  }
}

TEST_F(ImageFileTest, RowReaderGivesTheRowsOfTheWholeLoad) {
  const TBitmap picture = PatternBitmap(19, 11, pf24bit);
  SavePngFile(picture, File("p.png"));
  SaveBmpFile(picture, File("p24.bmp"));
  SaveBmpFile(PatternBitmap(19, 11, pf32bit), File("p32.bmp"));
  ASSERT_TRUE(test::WriteJpeg(File("p.jpg"), 19, 11, 3, Sample, 80));
  ASSERT_TRUE(test::WriteTiff(File("p.tif"), 19, 11,
                              TiffLayout{.planar = PLANARCONFIG_SEPARATE, .tile = 16}, Sample));
  for (const char* name : {"p.png", "p24.bmp", "p32.bmp", "p.jpg", "p.tif"}) {
    SCOPED_TRACE(name);
    const TBitmap whole = LoadImageFile(File(name));
    const auto rows = ReadAllRows(File(name));
    ASSERT_EQ(rows.size(), 11u);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 19; ++x) {
        const TColor c = whole.Pixel(x, y);
        ASSERT_EQ(rows[y][3 * x], RedOf(c)) << x << "," << y;
        ASSERT_EQ(rows[y][3 * x + 1], GreenOf(c));
        ASSERT_EQ(rows[y][3 * x + 2], BlueOf(c));
      }
  }
  TImageReader reader(File("p.png"));
  std::vector<uint8_t> row(reader.RowBytes());
  for (int y = 0; y < reader.Height(); ++y) reader.ReadRow(row.data());
  EXPECT_THROW(reader.ReadRow(row.data()), ZAssertError) << "there is no row 11";
}

// A deterministic stand-in for a file of noise.
std::string Noise(std::size_t n, uint32_t seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s += static_cast<char>(seed >> 24);
  }
  return s;
}

TEST_F(ImageFileTest, ForeignTruncatedAndDamagedFilesAreInputErrors) {
  // Noisy pixels, so the compressed data is long enough to be cut in the middle.
  TBitmap picture(64, 48);
  const std::string noise = Noise(64 * 48 * 3, 9);
  for (int y = 0; y < 48; ++y) std::memcpy(picture.ScanLine(y), noise.data() + y * 64 * 3, 64 * 3);
  SavePngFile(picture, File("good.png"));
  SaveBmpFile(picture, File("good.bmp"));
  ASSERT_TRUE(test::WriteJpeg(File("good.jpg"), 64, 48, 3, [&](int x, int y, int s) {
    return static_cast<uint8_t>(noise[(y * 64 + x) * 3 + s]);
  }));
  ASSERT_TRUE(test::WriteTiff(File("good.tif"), 64, 48, TiffLayout{.rowsPerStrip = 8}, Sample));
  const std::string png = ReadBytes(File("good.png")), bmp = ReadBytes(File("good.bmp"));
  const std::string jpg = ReadBytes(File("good.jpg")), tif = ReadBytes(File("good.tif"));
  const std::string handmade = test::HandmadeRgbTiff(20, 10, Sample);
  ASSERT_GT(png.size(), 1000u);
  ASSERT_GT(jpg.size(), 1000u);

  std::string badCrc = png;
  const std::size_t idat = badCrc.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  badCrc[idat + 40] ^= 0x55;
  std::string bmp8 = bmp;
  bmp8[28] = 8;  // bits per pixel

  struct Case {
    const char* file;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"noise.png", "\x17" + Noise(500, 1), "not a PNG file"},
      {"noise.jpg", "\x17" + Noise(500, 2), "not a JPEG file"},
      {"noise.tif", "\x17" + Noise(500, 3), "not a TIFF file"},
      {"noise.dat", "\x17" + Noise(500, 4), "not an image file"},
      {"empty.png", "", "the file is empty"},
      {"half.png", png.substr(0, png.size() / 2), "truncated PNG file"},
      {"head.png", png.substr(0, 30), "truncated PNG file"},
      {"crc.png", badCrc, "damaged PNG file"},
      {"sig.png", png.substr(0, 8) + Noise(300, 5), "PNG file"},
      {"half.jpg", jpg.substr(0, jpg.size() / 2), "truncated JPEG file"},
      {"head.jpg", jpg.substr(0, 120), "truncated JPEG file"},
      {"soi.jpg", jpg.substr(0, 3) + Noise(300, 6), "JPEG file"},
      {"half.tif", tif.substr(0, tif.size() / 2), "truncated TIFF file"},
      {"dir.tif", tif.substr(0, tif.size() - 30), "truncated"},
      {"strip.tif", handmade.substr(0, handmade.size() - 100), "truncated TIFF file (strip"},
      {"sig.tif", tif.substr(0, 4) + std::string("\x08\0\0\0", 4) + Noise(300, 7), "TIFF file"},
      {"half.bmp", bmp.substr(0, bmp.size() / 2), "truncated BMP file"},
      {"head.bmp", bmp.substr(0, 20), "truncated BMP file"},
      {"eight.bmp", bmp8, "unsupported BMP file"},
  };
  // The handmade TIFF itself is good.
  WriteBytes(File("handmade.tif"), handmade);
  EXPECT_EQ(ReadAllRows(File("handmade.tif"))[9][3 * 19 + 2], Sample(19, 9, 2));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = File(c.file);
    WriteBytes(path, c.bytes);
    testing::internal::CaptureStderr();
    for (int wholeLoad = 0; wholeLoad < 2; ++wholeLoad) {
      try {
        if (wholeLoad) {
          LoadImageFile(path);
        } else {
          TImageReader reader(path);
          std::vector<uint8_t> row(reader.RowBytes());
          for (int y = 0; y < reader.Height(); ++y) reader.ReadRow(row.data());
        }
        ADD_FAILURE() << "no error " << (wholeLoad ? "loading" : "reading rows");
      } catch (const ZInputError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind(path + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "libraries print nothing";
  }
}

// Small files declaring pictures that would need more than the memory budget: each is refused
// with the size and the limit before anything of that size is allocated — when the header is
// read for the readers that would hold the picture (or a band of it) whole, when the whole
// picture is asked for otherwise.
TEST_F(ImageFileTest, DeclaredSizesBeyondTheMemoryBudgetAreRefusedBeforeAllocating) {
  const auto put32be = [](std::string& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  // An interlaced PNG of 20 000 x 20 000 RGBA pixels (1.6 GB held whole): IHDR patched, its
  // CRC made again.
  std::vector<uint8_t> pixels(4 * 6 * 5, 0x80);
  std::vector<png_bytep> rows;
  for (int y = 0; y < 5; ++y) rows.push_back(pixels.data() + 24 * y);
  ASSERT_TRUE(test::WriteInterlacedRgbaPng(File("i.png").c_str(), 6, 5, rows.data()));
  std::string png = ReadBytes(File("i.png"));
  put32be(png, 16, 20000);
  put32be(png, 20, 20000);
  put32be(png, 29,
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  // The 543-byte JPEG of 65 500 x 65 500 pixels (12.9 GB as a bitmap): SOF0 patched.
  ASSERT_TRUE(test::WriteJpeg(File("j.jpg"), 16, 16, 3, Sample));
  std::string jpg = ReadBytes(File("j.jpg"));
  const std::size_t sof = jpg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (std::size_t at : {sof + 5, sof + 7}) {
    jpg[at] = static_cast<char>(0xFF);
    jpg[at + 1] = static_cast<char>(0xDC);
  }
  // A TIFF of 40 000 x 40 000 pixels, one plane per sample in one strip each (a 4.8 GB band).
  {
    TIFF* t = TIFFOpen(File("t.tif").c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40000u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 40000u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 40000u);
    char bytes[16] = {};
    for (tstrip_t strip = 0; strip < 3; ++strip) TIFFWriteRawStrip(t, strip, bytes, sizeof bytes);
    TIFFClose(t);
  }
  struct Case {
    const char* file;
    std::string bytes;
    bool atHeader;
    const char* says;
  } cases[] = {
      {"huge.png", png, true, "an interlaced picture of 20000 x 20000 needs 1526 MB"},
      {"huge.jpg", jpg, false, "a picture of 65500 x 65500 needs 12275 MB"},
      {"huge.tif", ReadBytes(File("t.tif")), true, "a band of 40000 x 40000 needs 6104 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = File(c.file);
    WriteBytes(path, c.bytes);
    const std::string limit = "more than the 1024 MB a picture may take";
    try {
      TImageReader reader(path);
      EXPECT_FALSE(c.atHeader) << "the header was accepted";
      LoadImageFile(path);
      ADD_FAILURE() << "the picture was loaded";
    } catch (const ZInputError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + c.says + ", " + limit);
    }
  }
}

}  // namespace
}  // namespace zezivo
