// fuzz_seeds OUT_DIR — writes the seed corpus of every fuzz target into OUT_DIR/<target>/, each
// seed made by the project's own writers (or straight through the image libraries), so the seeds
// are files the readers meet in use: a profile as the maker writes it, the gamut stream of a
// boundary, screen records, driver blocks, pictures of every kind, a printer file's commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/base64/base64.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "plugin/driver_data.h"
#include "screen/screen_record.h"
#include "tests/platform/graphics/image_writers.h"

using namespace zezivo;

namespace {

// main sets this before the first writer runs. Folder joins each target name to it, so with an
// empty path the seeds would land relative to the current directory.
std::filesystem::path gOut;

// Makes the folder on demand; create_directories accepts one that already exists, so it can be
// called for each seed. The trailing slash lets callers append a bare file name.
std::string Folder(const std::string& target) {
  const std::filesystem::path dir = gOut / target;
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// Binary mode keeps zero bytes and mixed line ends as given. Opening truncates, so a second run
// replaces a seed of the same name.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  std::ofstream(Folder(target) + name, std::ios::binary) << bytes;
}

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// The conversions are constructed from cam, and members are initialised in declaration order, so
// cam must stay declared first. The boundary is kept beside the two finished streams because the
// profile writers point gamut headers at its grids.
struct TGamuts {
  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  std::vector<uint8_t> sphere, rgb;
  TGamuts() {
    boundary.BuildRgbGamut(conversions);
    boundary.ResetGamut(boundary.PrinterGamut, 40.0);
    TGamutHeader header;
    header.Grid = &boundary.PrinterGamut;
    WriteGamutStream(header, sphere);
    header.Grid = &boundary.SourceGamut();
    // The header is reused, so the black point is set just for this second stream; the sphere was
    // written with the header's default.
    header.BlackJ = boundary.SourceBlackJ();
    WriteGamutStream(header, rgb);
  }
};

std::string ProfileText(TGamuts& g) {
  TBigIniFile ini = TBigIniFile::FromText("; a profile of the driver\r\n");
  ini.WriteString("Search Info", "Profile_Catagory", "CLR");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteString("Search Info", "INK_Set", "CMYK");
  ini.WriteString("Search Info", "MEDIA_Catagory", "Glossy");
  ini.WriteString("Search Info", "Output_Catagory", "NORMAL");
  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  ini.WriteFloat("PrintedSettings", "UCR_X1", 0.4);
  ini.WriteInteger("PrintedSettings", "UCR_MaxInk", 1020);
  ini.WriteInteger("PrintedSettings", "Inkset", 0);
  ini.WriteString("Profile Info", "Profile_Desc", "seed");
  ini.WriteString("Lookup Tables", "CIECAM97LUT", "seed.LUT");
  ini.WriteFloat("WhitePoint", "Xn", 0.9642);
  ini.WriteFloat("WhitePoint", "Yn", 1.0);
  ini.WriteFloat("WhitePoint", "Zn", 0.8249);
  ini.WriteFloat("BlackPoint", "Yn", 0.01);
  // One record is written twice: GMA_0 gets the defaults, then the intent and method are changed
  // for GAM_0. Moving the changes above the first write would make both sections alike.
  TGmaRecord gma = DefaultGmaRecord();
  WriteGmaRecord(gma, "GMA_0", ini);
  gma.RenderingIntent = 2;
  gma.Method = kGmaMethodKClip;
  WriteGmaRecord(gma, "GAM_0", ini);
  std::string ramp;
  // Gives 256 falling values, "255,254,...,0"; the first takes no comma, so there is no empty
  // leading field.
  for (int i = 0; i < 256; ++i) ramp += (i ? "," : "") + std::to_string(255 - i);
  ini.WriteString("Curves", "Black", ramp);
  ini.WriteString("Black Generation", "KR_TO_L", ramp);
  TGamutHeader header;
  header.Grid = &g.boundary.PrinterGamut;
  SaveGamutToIni(ini, header);
  return ini.Text();
}

void IniAndProfile(TGamuts& g) {
  // Packs the awkward cases into a few lines: both line ends, blanks around "=", a second "="
  // inside a value, quotes, and a section repeated in other case with a key it already had.
  Put("ini_fuzzer", "plain.ini",
      "[Section]\nKey=Value\nNumber = 42\nReal=0.25\n; comment\n[Other]\r\nQuoted=\"a b\"\r\n"
      "x=1=2\n[section]\nKey=hidden\n");
  Put("ini_fuzzer", "profile.ini", ProfileText(g));
  Put("profile_fuzzer", "profile.icc", ProfileText(g));
  // A profile with no search info, curves or white point, just what SaveGamutToIni adds to an
  // empty text.
  Put("profile_fuzzer", "gamut-only.icc", [&] {
    TBigIniFile ini = TBigIniFile::FromText("");
    TGamutHeader header;
    header.Grid = &g.boundary.SourceGamut();
    SaveGamutToIni(ini, header);
    return ini.Text();
  }());
}

void GamutAndBase64(const TGamuts& g) {
  Put("gamut_stream_fuzzer", "sphere.bin", Bytes(g.sphere));
  Put("gamut_stream_fuzzer", "display.bin", Bytes(g.rgb));
  // Cut to at most 64 bytes, to start the fuzzer near a stream that breaks off early.
  Put("gamut_stream_fuzzer", "header.bin", Bytes(g.sphere).substr(0, 64));
  std::string lines;
  // The base64 target cuts its input at each '\n', so the encoded lines are joined with one. The
  // newline after the last line gives that target a final empty line too.
  for (const std::string& l : EncodeBase64Lines(g.rgb.data(), g.rgb.size(), kGamutIniBytesPerLine))
    lines += l + "\n";
  Put("base64_fuzzer", "gamut.txt", lines);
  Put("base64_fuzzer", "short.txt", "QUJD\nRA==");
}

void TableAndScreens() {
  // The format number fills the first four bytes in the machine's byte order. The rest is a
  // pattern that wraps at 256: byte 4 is 28, byte 37 is 259 - 256 = 3.
  std::string table(256, '\0');
  const int32_t format = kProfileTableFormat;
  std::memcpy(table.data(), &format, 4);
  for (std::size_t i = 4; i < table.size(); ++i) table[i] = static_cast<char>(i * 7);
  Put("profile_table_fuzzer", "start.LUT", table);
  Put("screen_fuzzer", "bayer.dmx", MakeScreenRecord(BayerScreen()));
  Put("screen_fuzzer", "clustered.dmx", BuiltInScreenRecord(kFineDither2));
  Put("screen_fuzzer", "head.dmx", MakeScreenRecord(BayerScreen()).substr(0, 128));
}

void DriverBlocks() {
  TDriverData d;
  ResetDriverData(d);
  // The seed is the block's raw memory, since the target refuses a value whose length differs from
  // sizeof(TDriverData).
  Put("driver_block_fuzzer", "default.bin", std::string(reinterpret_cast<char*>(&d), sizeof d));
  d.ProfilePath.assign("FOGRA39L.icc");
  d.OutputFile.assign("/tmp/job.prn");
  d.InkSet = 1;
  d.DitherMethod = 5;
  d.ScreenAngles[0] = 45.0;
  d.Gma.Method = kGmaMethodKClip;
  d.RollMedia = 0;
  d.MediaLength = 500.0f;
  Put("driver_block_fuzzer", "set.bin", std::string(reinterpret_cast<char*>(&d), sizeof d));
}

void Pictures() {
  // The picture writers take a path and create the file themselves, so this uses Folder instead of
  // Put.
  const std::string dir = Folder("image_fuzzer");
  // Seven pixels of 3 bytes make 21 bytes a row, which BMP pads to 24, so the seed has row
  // padding; the 32-bit picture below needs none.
  TBitmap rgb(7, 5, pf24bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) rgb.SetPixel(x, y, ColorFromRGB(x * 30, y * 50, 200));
  SavePngFile(rgb, dir + "rgb.png", 300);
  SaveBmpFile(rgb, dir + "rgb.bmp", 72);
  TBitmap rgbx(5, 3, pf32bit);
  SaveBmpFile(rgbx, dir + "rgbx.bmp");
  // The cast wraps large sums: x 19, y 17, s 2 gives 1220, stored as 196.
  const test::SampleFn sample = [](int x, int y, int s) {
    return static_cast<uint8_t>(x * 40 + y * 20 + s * 60);
  };
  test::WriteJpeg(dir + "rgb.jpg", 9, 6, 3, sample, 80, 1, 150);
  test::WriteJpeg(dir + "cmyk.jpg", 8, 8, 4, sample);
  test::TiffLayout l;
  test::WriteTiff(dir + "rgb.tif", 6, 4, l, sample);
  l.compression = COMPRESSION_LZW;
  l.rowsPerStrip = 2;
  l.resolution = 72;
  test::WriteTiff(dir + "rgb-lzw.tif", 6, 4, l, sample);
  test::TiffLayout cmyk;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  cmyk.spp = 4;
  test::WriteTiff(dir + "cmyk.tif", 5, 3, cmyk, sample);
  test::TiffLayout lab;
  lab.photometric = PHOTOMETRIC_CIELAB;
  test::WriteTiff(dir + "lab.tif", 5, 3, lab, sample);
  test::TiffLayout tiled;
  // Tiles of 16 do not divide 20 or 18, so each plane takes 2 x 2 tiles with partly filled edges.
  tiled.tile = 16;
  tiled.planar = PLANARCONFIG_SEPARATE;
  test::WriteTiff(dir + "tiled.tif", 20, 18, tiled, sample);
  std::vector<uint8_t> pixels(4 * 6 * 5);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11);
  std::vector<png_bytep> rows;
  // The row pointers point into pixels, 24 bytes apart, so that vector must not be resized before
  // the write.
  for (int y = 0; y < 5; ++y) rows.push_back(pixels.data() + 4 * 6 * y);
  test::WriteInterlacedRgbaPng((dir + "interlaced.png").c_str(), 6, 5, rows.data());
}

// A printer file: the job header, rows of cyan and black planes (a literal packet and a run),
// empty rows, the trailer.
void PrinterFiles() {
  // The lengths are passed explicitly because the commands contain zero bytes, where a plain
  // literal would end. Whoever edits the bytes must correct the count.
  const std::string header(
      "\x1B\x40\x1B\x28\x47\x01\x00\x01\x1B\x55\x01\x1B\x28\x69\x01\x00\x01\x4D\x50\x08\x00\x01"
      "\x00\x00\x00\x00\x00\x00\x1B\x28\x55\x01\x00\x05\x1B\x28\x65\x02\x00\x00\x01\x1B\x28\x76"
      "\x02\x00\x00\x00",
      48);
  const std::string advance("\x0D\x1B\x28\x76\x02\x00\x01\x00", 8);
  const std::string trailer("\x1B\x28\x76\x02\x00\x00\x00\x0C", 8);
  // Builds one plane's row: fixed commands, the colour code, the dot count low byte first (40
  // becomes 28 00 in hex), then the packed data. The data must unpack to dots / 8 bytes: for 24
  // dots, count byte 02 announces three literal bytes; for 16 dots, FF repeats the next byte
  // twice.
  const auto raster = [](char colour, int dots, const std::string& packed) {
    std::string b("\x1B\x24\x01\x01\x1B\x28\x72\x02\x00\x00", 10);
    b += colour;
    b += std::string("\x1B\x2E\x01\x05\x05\x01", 6);
    b += static_cast<char>(dots & 0xFF);
    b += static_cast<char>(dots >> 8);
    return b + packed;
  };
  const std::string job = header + raster(2, 24, std::string("\x02\xFF\x00\xF0", 4)) + advance +
                          raster(0, 16, "\xFF\x81") + advance + advance +
                          raster(1, 40, std::string("\x04\x0F\x00\xAA\x55\x01", 6)) + trailer;
  Put("prn_fuzzer", "job.prn", job);
  // The trailer follows the header directly, giving a job without a single row.
  Put("prn_fuzzer", "header.prn", header + trailer);
}

// A measurement file as a chart gives it: paper, single-ink ramps and overprints of a made-up
// printer whose inks darken and colour the paper evenly.
void Measurements() {
  // The field count must match both the names listed in the format and the values patch prints per
  // row, eight in each.
  std::string text =
      "CTI3\nDESCRIPTOR \"seed chart\"\nORIGINATOR \"fuzz_seeds\"\nNUMBER_OF_FIELDS 8\n"
      "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
      "END_DATA_FORMAT\n";
  std::vector<std::string> rows;
  int id = 1;
  const auto patch = [&](double c, double m, double y, double k) {
    // Full black alone gives L = 95 - 80 = 15, and the factor 1 - k takes its colour to zero. The
    // floor of 3 matters for darker mixes: all four inks at 1 would come to -65.
    const double L = 95 - 40 * c - 45 * m - 10 * y - 80 * k + 15 * c * m * y;
    const double a = -30 * c + 60 * m - 5 * y, b = -45 * c - 5 * m + 80 * y;
    char line[160];
    std::snprintf(line, sizeof line, "%d %.1f %.1f %.1f %.1f %.2f %.2f %.2f\n", id++, 100 * c,
                  100 * m, 100 * y, 100 * k, std::max(L, 3.0), a * (1 - k), b * (1 - k));
    rows.push_back(line);
  };
  // The pass with v = 0 writes the bare paper four times, so the chart holds duplicate patches.
  for (double v : {0.0, 0.25, 0.5, 1.0}) {
    patch(v, 0, 0, 0);
    patch(0, v, 0, 0);
    patch(0, 0, v, 0);
    patch(0, 0, 0, v);
  }
  patch(1, 1, 0, 0);
  patch(0, 1, 1, 0);
  patch(1, 0, 1, 0);
  patch(1, 1, 1, 0);
  patch(0.5, 0.5, 0.5, 0.5);
  // The set count precedes the data, which is why the rows were collected first: 4 x 4 ramp
  // patches and 5 overprints make 21.
  text += "NUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
  for (const std::string& r : rows) text += r;
  Put("cgats_fuzzer", "chart.ti3", text + "END_DATA\n");
}

void Options() {
  // Each seed is one command line with an argument per line, the command first, so a value such as
  // "50,20,-30" stays whole.
  Put("options_fuzzer", "colour.txt", "colour\n--rgb\n10,200,30\n--json");
  Put("options_fuzzer", "lab.txt", "colour\n--lab\n50,20,-30\n--instance\n0");
  Put("options_fuzzer", "jab.txt", "colour\n--jab\n60,10,10\n--profile\nnone.icc\n--gma\nGMA_1");
  Put("options_fuzzer", "inspect.txt", "inspect\njob.prn\n--png\njob.png\n--json");
  Put("options_fuzzer", "mail.txt", "mail\n--attach\nmissing.icc\n--body\nHello");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seeds OUT_DIR\n", stderr);
    return 2;
  }
  // Must come before the writers, which all reach the output folder through gOut. The gamuts are
  // built once and shared by the two writers that need them.
  gOut = argv[1];
  TGamuts gamuts;
  IniAndProfile(gamuts);
  GamutAndBase64(gamuts);
  TableAndScreens();
  DriverBlocks();
  Pictures();
  PrinterFiles();
  Measurements();
  Options();
  return 0;
}
