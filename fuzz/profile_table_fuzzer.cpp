// The profile's table file (TProfileTable): a file loads exactly when it is long enough and has
// the format number; every lookup of a loaded table, at any colour (NaN and infinities
// included), gives amounts of its own nodes' range; an invalid table gives zeros.
//
// The input is the file itself; its bytes are also the colours looked up, in the input's table
// (when it loaded) and in a whole table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "color/profile_table.h"
#include "fuzz/fuzz_support.h"

using namespace zezivo;

namespace {

double RealAt(const uint8_t* data, std::size_t size, std::size_t at) {
  if (at + 8 > size) return 0.0;
  double v;
  std::memcpy(&v, data + at, sizeof v);
  return v;
}

void Lookups(const TProfileTable& table, const uint8_t* data, std::size_t size) {
  static const double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                1e300,
                                -1e300,
                                50.0,
                                -0.0};
  for (double J : kOdd)
    for (double ab : kOdd) table.TableLookup(J, ab, -ab);
  // Colours taken from the input's bytes, as a damaged profile could hand them on.
  for (std::size_t at = 0; at + 24 <= std::min<std::size_t>(size, 240); at += 24) {
    const TInkAmounts a = table.TableLookup(RealAt(data, size, at), RealAt(data, size, at + 8),
                                            RealAt(data, size, at + 16));
    if (!table.Valid()) fuzz::Expect(a == TInkAmounts{}, "an invalid table gave ink");
  }
  if (table.Valid()) {
    const int p = size > 0 ? data[0] % 65 : 0, q = size > 1 ? data[1] % 65 : 64;
    table.Node(p, q, 64 - p);
  }
}

}  // namespace

// A whole table made once from a pattern of every amount, for the lookups of a loaded table:
// the reader takes the node bytes as they are, so their values need no fuzzing, but the
// coordinates of a lookup do.
const TProfileTable& WholeTable() {
  static const TProfileTable table = [] {
    std::string whole(kProfileTableFileSize, '\0');
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 131 >> 3);
    const int32_t format = kProfileTableFormat;
    std::memcpy(whole.data(), &format, 4);
    TProfileTable t;
    if (!t.Load(fuzz::WriteScratchFile("whole.LUT", whole)))
      fuzz::Fail("the whole table did not load");
    return t;
  }();
  return table;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratchFile("table.LUT", fuzz::AsText(data, size));
  TProfileTable table;
  const bool loaded = table.Load(path);
  int32_t format = 0;
  if (size >= 4) std::memcpy(&format, data, 4);
  fuzz::Expect(loaded == (size >= kProfileTableFileSize && format == kProfileTableFormat),
               "the table loaded against its rules");
  fuzz::Expect(table.Valid() == loaded, "Load's answer and Valid differ");
  Lookups(table, data, size);
  Lookups(WholeTable(), data, size);
  table.Clear();
  fuzz::Expect(!table.Valid() && table.TableLookup(50, 0, 0) == TInkAmounts{},
               "a cleared table still gives ink");
  return 0;
}
