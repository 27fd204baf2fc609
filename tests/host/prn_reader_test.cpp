// The printer file reader against streams built by hand: a good one, and each way a stream
// can be broken, with the offset the reader names.
#include "engine/prn_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/tools/printer_file_command.h"
#include "platform/graphics/imagefile.h"
#include "tests/support/temp_dir.h"

namespace zezivo::host {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kHeader = {0x1B, 0x40, 0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x55, 0x01, 0x1B,
                       0x28, 0x69, 0x01, 0x00, 0x01, 0x4D, 0x50, 0x08, 0x00, 0x01, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x55, 0x01, 0x00, 0x05, 0x1B, 0x28,
                       0x65, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00};
const Bytes kAdvance = {0x0D, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00};
const Bytes kTrailer = {0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00, 0x0C};

Bytes Raster(uint8_t colour, int dots, const Bytes& packed) {
  Bytes b = {0x1B,
             0x24,
             0x01,
             0x01,
             0x1B,
             0x28,
             0x72,
             0x02,
             0x00,
             0x00,
             colour,
             0x1B,
             0x2E,
             0x01,
             0x05,
             0x05,
             0x01,
             static_cast<uint8_t>(dots & 0xFF),
             static_cast<uint8_t>(dots >> 8)};
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PrnReaderTest, GoodStreamIsReadBack) {
  // Row 0: cyan 24 dots as a literal packet; row 1: black 16 dots as a run; row 2 empty.
  const Bytes stream = Join({kHeader, Raster(2, 24, {0x02, 0xFF, 0x00, 0xF0}), kAdvance,
                             Raster(0, 16, {0xFF, 0x81}), kAdvance, kAdvance, kTrailer});
  const TPrnFile f = ReadPrnStream(stream);
  ASSERT_TRUE(f.ok()) << f.issues[0].text;
  EXPECT_EQ(f.settings.passes, 8);
  EXPECT_FALSE(f.settings.unidirectional);
  EXPECT_EQ(f.settings.unit, 5);
  EXPECT_EQ(f.settings.dotSize, 1);
  EXPECT_TRUE(f.settings.microweave);
  EXPECT_EQ(f.rows, 3);
  ASSERT_EQ(f.planes.size(), 2u);
  EXPECT_EQ(f.planes[0].colour, 2);
  EXPECT_EQ(f.planes[0].row, 0);
  EXPECT_EQ(f.planes[0].offset, kHeader.size());
  EXPECT_EQ(f.planes[0].bits, (Bytes{0xFF, 0x00, 0xF0}));
  EXPECT_EQ(f.planes[1].colour, 0);
  EXPECT_EQ(f.planes[1].row, 1);
  EXPECT_EQ(f.planes[1].bits, (Bytes{0x81, 0x81}));
  EXPECT_EQ(f.dotsPerColour.at(2), 12u);
  EXPECT_EQ(f.dotsPerColour.at(0), 4u);
  EXPECT_EQ(f.maxDots, 24);
}

TEST(PrnReaderTest, BrokenStreamsAreReportedWhereTheyBreak) {
  const Bytes good = Raster(2, 24, {0x02, 0xFF, 0x00, 0xF0});
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t offset;  // where the reader stops: the command, or a plane's packed data
    std::string text;    // start of the first issue
  };
  const std::size_t h = kHeader.size();
  const std::vector<Case> cases = {
      {"unknown command", Join({kHeader, {0x1B, 0x99, 0x00}, kTrailer}), h, "unknown command"},
      {"plane data ends early", Join({kHeader, Raster(2, 24, {0x02, 0xFF})}), h + 19,
       "compressed plane does not decode"},
      {"run longer than the plane", Join({kHeader, Raster(2, 16, {0xFD, 0x11}), kTrailer}), h + 19,
       "compressed plane does not decode"},
      {"garbage after the trailer", Join({kHeader, good, kAdvance, kTrailer, {0x00, 0x42}}),
       h + good.size() + 16, "bytes after the trailer"},
      {"a row after the trailer", Join({kHeader, good, kTrailer, kAdvance}), h + good.size() + 8,
       "bytes after the trailer"},
      {"raster before the header", Join({good, kHeader, kTrailer}), 0, "raster data before"},
      {"command cut short", Join({kHeader, {0x4D, 0x50, 0x08}}), h, "the file ends inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPrnFile f = ReadPrnStream(c.stream);
    EXPECT_FALSE(f.ok());
    ASSERT_FALSE(f.issues.empty());
    EXPECT_EQ(f.issues[0].offset, c.offset);
    EXPECT_EQ(f.issues[0].text.substr(0, c.text.size()), c.text) << f.issues[0].text;
  }
  // Without a trailer the stream is incomplete even when every command is good.
  const TPrnFile open = ReadPrnStream(Join({kHeader, good, kAdvance}));
  EXPECT_FALSE(open.ok());
  EXPECT_FALSE(open.trailer);
}

// A raster command carries the bytes that hold its dots: 20 dots are three bytes, the last
// one half used. The reader takes all three (and reports the odd width), so the command after
// it is read as a command, and the rendering of the file walks only dots its bytes hold.
TEST(PrnReaderTest, AWidthThatIsNotWholeBytesTakesTheBytesThatHoldIt) {
  const Bytes stream = Join({kHeader, Raster(2, 20, {0x02, 0xFF, 0x0F, 0xF0}), kAdvance,
                             Raster(0, 16, {0xFF, 0x81}), kAdvance, kTrailer});
  const TPrnFile f = ReadPrnStream(stream);
  ASSERT_EQ(f.issues.size(), 1u) << f.issues[0].text;
  EXPECT_EQ(f.issues[0].text, "a raster width that is not a whole number of bytes");
  ASSERT_EQ(f.planes.size(), 2u);
  EXPECT_EQ(f.planes[0].bits, (Bytes{0xFF, 0x0F, 0xF0}));
  EXPECT_EQ(f.planes[1].bits, (Bytes{0x81, 0x81}));
  EXPECT_TRUE(f.trailer);

  test::TempDir dir;
  const std::string prn = dir.file("odd.prn"), png = dir.file("odd.png");
  std::ofstream(prn, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()),
             static_cast<std::streamsize>(stream.size()));
  EXPECT_EQ(InspectCommand({prn, "--png", png}), 1);
  const TBitmap picture = LoadImageFile(png);
  ASSERT_EQ(picture.Width(), 20);
  // Row 0: dots 0..7 and 12..19 of cyan; the partial last byte's low bits are not dots.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(picture.Pixel(x, 0) == clWhite, x >= 8 && x < 12) << x;
}

// The planes are held whole; a stream whose planes would decode past the limit stops there.
TEST(PrnReaderTest, PlanesPastTheDecodingLimitStopTheReader) {
  const Bytes stream = Join({kHeader, Raster(2, 24, {0xFE, 0xFF}), kAdvance,
                             Raster(2, 24, {0xFE, 0xFF}), kAdvance, kTrailer});
  const TPrnFile f = ReadPrnStream(stream, 5);
  EXPECT_EQ(f.planes.size(), 1u);
  ASSERT_FALSE(f.issues.empty());
  EXPECT_EQ(f.issues[0].offset, kHeader.size() + 21 + kAdvance.size());
  EXPECT_NE(f.issues[0].text.find("more than 5 bytes"), std::string::npos) << f.issues[0].text;
}

// A file that does not end (a device) or is larger than the largest job is refused with the
// limit, instead of being read for ever.
TEST(PrnReaderTest, TheFileReaderStopsAtItsLimit) {
  try {
    ReadPrnFile("/dev/zero", 1 << 20);
    ADD_FAILURE() << "/dev/zero was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "/dev/zero: larger than 1048576 bytes, the largest printer file "
                 "inspect reads");
  }
  test::TempDir dir;
  const std::string file = dir.file("job.prn");
  std::ofstream(file, std::ios::binary) << std::string(100, 'x');
  EXPECT_EQ(ReadPrnFile(file, 100).size(), 100u);
  EXPECT_THROW(ReadPrnFile(file, 99), std::runtime_error);
  EXPECT_THROW(ReadPrnFile(dir.file("missing.prn")), std::runtime_error);
}

TEST(PrnReaderTest, DecodePackBits) {
  struct Case {
    const char* name;
    Bytes in;
    std::size_t expected;
    long used;
    Bytes out;
  };
  Bytes run130(130, 0x41);
  const std::vector<Case> cases = {
      {"literal", {0x02, 1, 2, 3}, 3, 4, {1, 2, 3}},
      {"repeat", {0xFE, 0x41, 0x00, 0x42}, 4, 4, {0x41, 0x41, 0x41, 0x42}},
      {"longest run and a literal", {0x81, 0x41, 0x01, 0x41, 0x41}, 130, 5, run130},
      {"no-op byte is skipped", {0x80, 0x00, 0x07}, 1, 3, {0x07}},
      {"stops at the declared size", {0x00, 0x09, 0x00, 0x0A}, 1, 2, {0x09}},
      {"ends inside a literal", {0x03, 1, 2}, 4, -1, {}},
      {"ends before a run byte", {0xFE}, 3, -1, {}},
      {"run overshoots", {0xFC, 0x55}, 3, -1, {}},
      {"nothing to read", {}, 1, -1, {}},
      {"nothing expected", {0x00, 0x01}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(DecodePackBits(c.in.data(), c.in.size(), c.expected, out), c.used);
    if (c.used >= 0) {
      EXPECT_EQ(out, c.out);
    }
  }
}

}  // namespace
}  // namespace zezivo::host
