// Reads an RI2-130 printer file back: every command is parsed and checked, every compressed
// plane is decoded, and the dots are collected per colour so a file can be verified and
// looked at without a printer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zezivo {

struct TPrnSettings {
  int passes = 0;  // pass byte of the 4D 50 block
  bool unidirectional = false;
  int unit = 0;  // 05 = 1/720 inch, 0A = 1/360 inch
  int dotSize = 0;
  bool microweave = false;
  bool oneDirectionCommand = false;
};

// One decoded raster command: the plane of one colour in one row.
struct TPrnPlane {
  int colour = 0;
  int row = 0;                // row counted by the carriage returns before it
  int dots = 0;               // declared width in dots
  std::vector<uint8_t> bits;  // decoded bytes, (dots + 7) / 8 of them, first dot in the top bit
  std::size_t offset = 0;     // file offset of the command
};

struct TPrnIssue {
  std::size_t offset;
  std::string text;
};

struct TPrnFile {
  TPrnSettings settings;
  std::vector<TPrnPlane> planes;
  int rows = 0;     // carriage-return advances
  int maxDots = 0;  // widest plane
  bool headerComplete = false;
  bool trailer = false;
  std::map<int, uint64_t> dotsPerColour;  // set dots per colour number
  std::map<int, int> commandsPerColour;   // raster commands per colour number
  std::vector<TPrnIssue> issues;          // anything unknown or inconsistent
  bool ok() const { return issues.empty() && headerComplete && trailer; }
};

// What the reader takes on. A stream cannot say how long a job is (roll media is endless), so
// the limits are those of memory: the file is held whole, and so are its decoded planes, which
// PackBits runs make up to 64 times larger than their bytes. A gigabyte of file holds a job the
// full width of the media (1 320 mm at 720 dpi, six inks, uncompressed) about 1.3 m long.
inline constexpr std::size_t kMaxPrnFileBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxPrnDecodedBytes = std::size_t{2} << 30;

// Parses a whole printer file held in memory. When the decoded planes would pass
// `maxDecoded` bytes, reading stops there with an issue that names the limit.
TPrnFile ReadPrnStream(const std::vector<uint8_t>& bytes,
                       std::size_t maxDecoded = kMaxPrnDecodedBytes);

// The bytes of a printer file, at most `maxBytes` of them: a longer file (or an endless one,
// such as a device) throws std::runtime_error naming the file and the limit; a file that
// cannot be opened or read throws std::runtime_error with the reason.
std::vector<uint8_t> ReadPrnFile(const std::string& path, std::size_t maxBytes = kMaxPrnFileBytes);

// Decodes PackBits data from `data` until `expected` bytes came out; returns the number of
// input bytes used, or -1 when the data ends early or a run overshoots the declared size.
long DecodePackBits(const uint8_t* data, std::size_t size, std::size_t expected,
                    std::vector<uint8_t>& out);

}  // namespace zezivo
