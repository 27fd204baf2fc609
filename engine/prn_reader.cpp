/*
 * Reads a printer job back into settings, decoded planes, per-colour totals and a list of issues.
 * ReadPrnFile loads the bytes under a size limit, and ReadPrnStream hands them to a Parser, whose
 * Run calls Step until the input ends or a step fails. Step recognises one command at the current
 * position, and Raster decodes plane data through DecodePackBits, whose return value tells where
 * the next command begins. Problems in the stream are recorded as issues rather than thrown, so
 * whatever was read before a stop is still returned.
 */
#include "engine/prn_reader.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zezivo {

namespace {

std::string Hex(const uint8_t* p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    // The longest piece is a space and two digits, which with the terminator fills the four bytes
    // of the buffer.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

class Parser {
 public:
  Parser(const std::vector<uint8_t>& b, std::size_t maxDecoded) : b_(b), maxDecoded_(maxDecoded) {}

  TPrnFile Run() {
    while (pos_ < b_.size()) {
      if (!Step()) break;
    }
    // Moves the result out of the member, so a Parser is good for one Run.
    return std::move(f_);
  }

 private:
  bool Has(std::size_t n) const { return pos_ + n <= b_.size(); }
  // A command cut off within its fixed prefix does not match and ends up reported as unknown;
  // Truncated covers only those whose prefix is whole.
  bool Matches(std::initializer_list<uint8_t> seq) const {
    if (!Has(seq.size())) return false;
    std::size_t i = pos_;
    for (uint8_t c : seq)
      if (b_[i++] != c) return false;
    return true;
  }
  // Records the current position, so it has to be called before pos_ moves past the bytes in
  // question.
  void Issue(const std::string& text) { f_.issues.push_back({pos_, text}); }

  bool Step() {
    const uint8_t* p = b_.data() + pos_;
    // The form feed ends the job: whatever follows it, even a well-formed command, is not
    // part of the job the printer runs.
    if (f_.trailer) {
      Issue("bytes after the trailer: " + Hex(p, std::min<std::size_t>(8, b_.size() - pos_)));
      return false;
    }
    // Each of the seven header commands sets its own bit in header_, so they may come in any order
    // and repeats do no harm.
    if (Matches({0x1B, 0x40})) return Skip(2, [&] { header_ |= 1; });
    if (Matches({0x1B, 0x28, 0x47, 0x01, 0x00, 0x01})) return Skip(6, [&] { header_ |= 2; });
    if (Matches({0x1B, 0x55, 0x01})) {
      return Skip(3, [&] {
        f_.settings.oneDirectionCommand = true;
        header_ |= 4;
      });
    }
    if (Matches({0x1B, 0x28, 0x69, 0x01, 0x00})) {
      if (!Has(6)) return Truncated();
      const bool on = p[5] == 1;
      return Skip(6, [&] {
        f_.settings.microweave = on;
        header_ |= 8;
      });
    }
    if (Matches({0x4D, 0x50})) {
      if (!Has(11)) return Truncated();
      // Unexpected bytes here are only reported; the settings are still taken and parsing goes on.
      if (p[4] != 0x01 || std::memcmp(p + 5, "\0\0\0\0\0\0", 6) != 0)
        Issue("unexpected bytes in the 4D 50 block: " + Hex(p, 11));
      f_.settings.passes = p[2];
      f_.settings.unidirectional = p[3] == 1;
      return Skip(11, [&] { header_ |= 16; });
    }
    if (Matches({0x1B, 0x28, 0x55, 0x01, 0x00})) {
      if (!Has(6)) return Truncated();
      f_.settings.unit = p[5];
      return Skip(6, [&] { header_ |= 32; });
    }
    if (Matches({0x1B, 0x28, 0x65, 0x02, 0x00, 0x00})) {
      if (!Has(7)) return Truncated();
      f_.settings.dotSize = p[6];
      return Skip(7, [&] { header_ |= 64; });
    }
    // Must be tested before the seven-byte form below, which is a prefix of it; otherwise the form
    // feed would be left over as an unknown command and the trailer never seen.
    if (Matches({0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00, 0x0C})) {
      f_.trailer = true;
      return Skip(8, [] {});
    }
    if (Matches({0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00})) {
      // 127 is all seven header bits (1 + 2 + 4 + ... + 64). Only this command completes the
      // header, and only if the others came before it.
      if (header_ == 127) f_.headerComplete = true;
      return Skip(7, [] {});
    }
    if (Matches({0x0D, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00})) {
      ++f_.rows;
      return Skip(8, [] {});
    }
    if (Matches({0x1B, 0x24, 0x01, 0x01, 0x1B, 0x28, 0x72, 0x02, 0x00, 0x00})) return Raster();
    Issue("unknown command: " + Hex(p, std::min<std::size_t>(8, b_.size() - pos_)));
    return false;
  }

  template <typename F>
  bool Skip(std::size_t n, F&& then) {
    then();
    pos_ += n;
    return true;
  }

  bool Truncated() {
    Issue("the file ends inside a command");
    pos_ = b_.size();
    return false;
  }

  bool Raster() {
    if (!f_.headerComplete) Issue("raster data before the complete job header");
    if (!Has(19)) return Truncated();
    const uint8_t* p = b_.data() + pos_;
    TPrnPlane plane;
    plane.offset = pos_;
    plane.colour = p[10];
    if (p[11] != 0x1B || p[12] != 0x2E || p[13] != 0x01 || p[14] != p[15] || p[16] != 0x01) {
      Issue("malformed raster command: " + Hex(p, 19));
      return false;
    }
    // A unit of 0 counts as not set, and then there is nothing to compare with.
    if (f_.settings.unit && p[14] != f_.settings.unit)
      Issue("raster resolution " + Hex(p + 14, 1) + " differs from the unit of the header");
    // Low byte first: 0x80 0x02 gives 640 dots, hence 80 bytes.
    plane.dots = p[17] | (p[18] << 8);
    plane.row = f_.rows;
    if (plane.dots % 8 != 0) Issue("a raster width that is not a whole number of bytes");
    // The raster command carries the bytes that hold its dots, the last one only partly used.
    const std::size_t bytes = (static_cast<std::size_t>(plane.dots) + 7) / 8;
    // Checked before decoding, because a two-byte repeat packet can expand to 128 bytes and a
    // small file could otherwise fill a lot of memory.
    if (decoded_ + bytes > maxDecoded_) {
      Issue("the planes decode to more than " + std::to_string(maxDecoded_) +
            " bytes, the most the reader holds; the rest of the file is not read");
      return false;
    }
    decoded_ += bytes;
    pos_ += 19;
    // The decoder is offered the rest of the file and stops once the plane is full, since the
    // command holds no compressed length.
    const long used = DecodePackBits(b_.data() + pos_, b_.size() - pos_, bytes, plane.bits);
    if (used < 0) {
      Issue("compressed plane does not decode to its declared " + std::to_string(plane.dots) +
            " dots");
      return false;
    }
    pos_ += static_cast<std::size_t>(used);
    uint64_t dots = 0;
    for (uint8_t byte : plane.bits) dots += static_cast<uint64_t>(std::popcount(byte));
    f_.dotsPerColour[plane.colour] += dots;
    ++f_.commandsPerColour[plane.colour];
    f_.maxDots = std::max(f_.maxDots, plane.dots);
    f_.planes.push_back(std::move(plane));
    return true;
  }

  const std::vector<uint8_t>& b_;
  const std::size_t maxDecoded_;
  std::size_t decoded_ = 0;
  std::size_t pos_ = 0;
  int header_ = 0;
  TPrnFile f_;
};

}  // namespace

// Returns the number of source bytes used, or -1 when the data runs out or a packet would go past
// `expected`, so a packet can't straddle two planes. A count of 0x80 yields nothing and is
// skipped. With `expected` 0 nothing is read.
long DecodePackBits(const uint8_t* data, std::size_t size, std::size_t expected,
                    std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(expected);
  std::size_t i = 0;
  while (out.size() < expected) {
    if (i >= size) return -1;
    const uint8_t count = data[i++];
    if (count < 0x80) {
      const std::size_t n = count + 1u;
      if (i + n > size || out.size() + n > expected) return -1;
      out.insert(out.end(), data + i, data + i + n);
      i += n;
    } else if (count > 0x80) {
      const std::size_t n = 257u - count;
      if (i >= size || out.size() + n > expected) return -1;
      out.insert(out.end(), n, data[i++]);
    }
  }
  return static_cast<long>(i);
}

TPrnFile ReadPrnStream(const std::vector<uint8_t>& bytes, std::size_t maxDecoded) {
  TPrnFile f = Parser(bytes, maxDecoded).Run();
  // These follow the parser's own issues; an empty input gets just these two.
  if (!f.headerComplete) f.issues.push_back({0, "the job header is incomplete"});
  if (!f.trailer) f.issues.push_back({bytes.size(), "the job trailer is missing"});
  return f;
}

std::vector<uint8_t> ReadPrnFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and sets the fail state, yet its bytes still count, so
    // they are appended before the loop tests the stream again.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (bytes.size() + got > maxBytes)
      throw std::runtime_error(path + ": larger than " + std::to_string(maxBytes) +
                               " bytes, the largest printer file inspect reads");
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
  // finish.
  if (in.bad()) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

}  // namespace zezivo
