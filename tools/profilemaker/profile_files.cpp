/*
 * Produces the bytes of the ink table file, derives the black generation tables from single-ink
 * ramps, and puts a finished profile and table in place of the old pair. The three jobs share no
 * state: the first two work purely in memory, and only CommitProfileFiles touches the disk, with
 * text and bytes its caller supplies. Its order of writing, flushing and renaming matters, because
 * the old files must survive until both new ones are complete.
 */
#include "tools/profilemaker/profile_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/errors.h"
#include "platform/fs/fs.h"

namespace zezivo {
namespace {

// Amounts from this value up count as ink, and a ramp must reach 1 minus this value to be used.
constexpr double kZeroInk = 0.0005;

// Writes the low byte first whatever the machine's own byte order: 567 becomes 37 02 00 00 in hex.
// The string must already reach four bytes past `at`.
void PutU32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void PutF32(std::string& out, std::size_t at, double v) {
  // Narrows to single precision, then copies the bits with memcpy, which avoids reading a float
  // through an integer pointer.
  const float f = float(v);
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(out, at, u);
}

}  // namespace

std::string ProfileTableFileBytes(const TInkTable& table, const TTableHeaderInfo& info) {
  // Starting from zeros at full size covers the header's tail and byte 7 of every node, which
  // nothing below writes.
  std::string out(kTableFileSize, '\0');
  PutU32(out, 0, uint32_t(kTableFormatNumber));
  std::memcpy(&out[4], "ZZPM", 4);
  PutU32(out, 8, 1);
  PutU32(out, 12, uint32_t(kTableAxis));
  PutU32(out, 16, uint32_t(kTableNodeBytes));
  PutU32(out, 20, 6);
  PutF32(out, 24, 180.0);
  PutF32(out, 28, 50.0);
  PutF32(out, 32, 50.0);
  for (int i = 0; i < 3; ++i) {
    PutF32(out, 36 + 4 * std::size_t(i), info.PaperWhite[std::size_t(i)]);
    PutF32(out, 48 + 4 * std::size_t(i), info.BlackPoint[std::size_t(i)]);
  }
  PutF32(out, 60, info.MaxInkPercent);
  PutU32(out, 64, uint32_t(table.InGamutCount));
  PutU32(out, 68, uint32_t(info.PatchCount));
  PutF32(out, 72, info.Fit.Mean);
  PutF32(out, 76, info.Fit.Median);
  PutF32(out, 80, info.Fit.P95);
  PutF32(out, 84, info.Fit.Max);
  PutF32(out, 88, info.YuleNielsenN);
  for (int n = 0; n < kTableNodeCount; ++n) {
    const auto a = table.NodeAmounts(n);
    // Node n starts at 104 + 8n, so node 1 is at 112.
    const std::size_t at = kTableHeaderSize + std::size_t(n) * kTableNodeBytes;
    for (int i = 0; i < 6; ++i) out[at + std::size_t(i)] = char(a[std::size_t(i)]);
    out[at + 6] = char(table.InGamut[std::size_t(n)] ? 1 : 0);
  }
  return out;
}

TBlackGeneration MakeBlackGeneration(const std::vector<TPatch>& patches) {
  // Identity tables go in first, so an ink skipped further down still has usable ones.
  TBlackGeneration bg;
  for (auto& t : bg.Tables)
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = uint8_t(i);
  // Ramps per ink in CMYK order, amount → mean XYZ; the paper at amount 0.
  std::array<std::map<double, std::pair<TVector3, int>>, 4> ramps;
  for (const TPatch& p : patches) {
    int ink = -1, count = 0;
    for (int i = 0; i < 4; ++i)
      if (p.Cmyk[std::size_t(i)] >= kZeroInk) {
        ink = i;
        ++count;
      }
    // Patches with two or more inks say nothing about a single layer.
    if (count > 1) continue;
    const auto add = [&](int i, double d) {
      auto& e = ramps[std::size_t(i)][std::round(d * 10000.0) / 10000.0];
      for (int c = 0; c < 3; ++c) e.first[std::size_t(c)] += p.Xyz[std::size_t(c)];
      ++e.second;
    };
    // A paper patch is the zero point of all four ramps. Unlike the ramps in PrinterModel::Fit,
    // these also keep the full-ink patches.
    if (count == 0)
      for (int i = 0; i < 4; ++i) add(i, 0.0);
    else
      add(ink, p.Cmyk[std::size_t(ink)]);
  }
  static constexpr int kCmykToSlot[4] = {1, 2, 3, 0};  // cyan, magenta, yellow, black
  for (int ink = 0; ink < 4; ++ink) {
    const auto& ramp = ramps[std::size_t(ink)];
    const int slot = kCmykToSlot[ink];
    // A ramp needs paper at one end and practically full ink at the other; otherwise the curve
    // would have to be extrapolated.
    if (ramp.size() < 2 || ramp.begin()->first != 0.0 || ramp.rbegin()->first < 1.0 - kZeroInk)
      continue;
    const auto mean = [](const std::pair<TVector3, int>& e) {
      return TVector3{e.first[0] / e.second, e.first[1] / e.second, e.first[2] / e.second};
    };
    const TVector3 paper = mean(ramp.begin()->second);
    const TVector3 full = mean(ramp.rbegin()->second);
    int ch = 1;
    if (ink != 3) {
      // Picks the channel with the smallest full-to-paper ratio: ratios of 0.2, 0.25 and 0.6
      // choose X. Equal ratios keep the earlier channel, and a channel without paper signal counts
      // as 1.
      double bestRatio = 2.0;
      for (int c = 0; c < 3; ++c) {
        const double ratio =
            paper[std::size_t(c)] > 0 ? full[std::size_t(c)] / paper[std::size_t(c)] : 1.0;
        if (ratio < bestRatio) {
          bestRatio = ratio;
          ch = c;
        }
      }
    }
    // Rules out a division by zero below; the negated form rejects NaN as well.
    if (!(paper[std::size_t(ch)] > 0.0)) continue;
    // Lightness 0..255 over the amount, never rising with more ink.
    std::vector<std::array<double, 2>> curve;  // (amount, lightness)
    for (const auto& [d, e] : ramp) {
      double l = 255.0 * mean(e)[std::size_t(ch)] / paper[std::size_t(ch)];
      l = std::clamp(l, 0.0, 255.0);
      // Measurement noise can make a heavier patch read lighter. Taking the running minimum turns
      // 120, 123 into 120, 120, so the curve can be inverted.
      if (!curve.empty()) l = std::min(l, curve.back()[1]);
      curve.push_back({d, l});
    }
    // Removes any rounding in the division, so that paper is exactly 255 and amountAt(255) is 0.
    curve.front()[1] = 255.0;
    const auto lightnessAt = [&](double amount) {
      for (std::size_t i = 1; i < curve.size(); ++i)
        if (amount <= curve[i][0]) {
          // The map's keys are distinct, so the difference of amounts is never zero.
          const double t = (amount - curve[i - 1][0]) / (curve[i][0] - curve[i - 1][0]);
          return curve[i - 1][1] + t * (curve[i][1] - curve[i - 1][1]);
        }
      return curve.back()[1];
    };
    // The amount at a lightness: the first amount that reaches it (flat stretches take their
    // lightest end).
    const auto amountAt = [&](double l) {
      // With the curve (0, 255), (0.5, 100), (1, 20), lightness 60 falls half-way through the
      // second stretch and gives 0.75; lightness 10 is darker than full ink and gives 1.
      if (l >= curve.front()[1]) return 0.0;
      for (std::size_t i = 1; i < curve.size(); ++i)
        if (l >= curve[i][1]) {
          const double d = curve[i - 1][1] - curve[i][1];
          const double t = d > 0.0 ? (curve[i - 1][1] - l) / d : 0.0;
          return curve[i - 1][0] + t * (curve[i][0] - curve[i - 1][0]);
        }
      return 1.0;
    };
    // Each slot owns two neighbouring tables; cyan, slot 1, fills 2 and 3.
    auto& toL = bg.Tables[std::size_t(2 * slot)];
    auto& fromL = bg.Tables[std::size_t(2 * slot + 1)];
    for (int v = 0; v < 256; ++v) {
      // Table values run against the ink amount: 255 is no ink and 0 is full. An amount of 0.75 is
      // therefore stored as 63.75, rounded to 64.
      const double amount = (255.0 - v) / 255.0;
      toL[std::size_t(v)] = uint8_t(std::clamp(std::nearbyint(lightnessAt(amount)), 0.0, 255.0));
      const double a = amountAt(double(v));
      fromL[std::size_t(v)] = uint8_t(std::clamp(std::nearbyint(255.0 - 255.0 * a), 0.0, 255.0));
    }
    bg.Channel[std::size_t(slot)] = ch;
    bg.FromRamp[std::size_t(slot)] = true;
  }
  return bg;
}

std::string JoinTable(const std::array<uint8_t, 256>& table) {
  std::string s;
  for (int i = 0; i < 256; ++i) {
    if (i) s += ',';
    s += std::to_string(table[std::size_t(i)]);
  }
  return s;
}

void CommitProfileFiles(const std::string& iccPath, std::string_view iniText,
                        const std::string& lutPath, std::string_view tableBytes,
                        const std::function<void(TProfileCommitStep)>& step) {
  const auto tell = [&](TProfileCommitStep s) {
    // An empty function object would throw when called, hence the test.
    if (step) step(s);
  };
  // rename() would replace a read-only profile without asking; the INI save refuses, and so
  // does the maker, before anything is written.
  if (access(iccPath.c_str(), F_OK) == 0 && access(iccPath.c_str(), W_OK) != 0)
    throw ZSystemError("Cannot replace file \"" + iccPath + "\": " + std::strerror(errno));
  TAtomicFile table(lutPath);
  table.Write(tableBytes.data(), tableBytes.size());
  tell(TProfileCommitStep::TableWritten);
  TAtomicFile profile(iccPath);
  profile.Write(iniText.data(), iniText.size());
  tell(TProfileCommitStep::ProfileWritten);
  // Both flushes come before either rename, so a write error that surfaces only here still finds
  // the old pair untouched.
  table.Flush();
  profile.Flush();
  tell(TProfileCommitStep::BothFlushed);
  profile.Commit();
  tell(TProfileCommitStep::ProfileRenamed);
  // No step is reported after this rename; ProfileRenamed is the last one a caller sees.
  table.Commit();
}

}  // namespace zezivo
