// INI files (TBigIniFile): any text loads; every key reads with each of the typed readers; the
// saved text loads back to the same sections, keys and values; a written key reads back.
#include <cctype>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ini/bigini.h"

using namespace zezivo;

namespace {

struct TView {
  std::vector<std::string> sections;
  std::vector<std::vector<std::string>> keys;
  std::vector<std::vector<std::string>> values;
};

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

TView ViewOf(const TBigIniFile& ini) {
  TView v;
  v.sections = ini.ReadSections();
  for (const std::string& section : v.sections) {
    v.keys.push_back(ini.ReadSection(section));
    std::vector<std::string>& values = v.values.emplace_back();
    for (const std::string& key : v.keys.back()) {
      values.push_back(ini.ReadString(section, key, "\x01"));
      ini.ReadInteger(section, key, 0);
      ini.ReadFloat(section, key, 0.0);
      ini.ReadBool(section, key, false);
      fuzz::Expect(ini.ValueExists(section, key), "a listed key does not exist");
    }
    fuzz::Expect(ini.SectionExists(section), "a listed section does not exist");
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TBigIniFile ini = TBigIniFile::FromText(fuzz::AsText(data, size));
  const TView before = ViewOf(ini);

  const TBigIniFile again = TBigIniFile::FromText(ini.Text());
  const TView after = ViewOf(again);
  fuzz::Expect(before.sections == after.sections, "saved text gives other sections");
  fuzz::Expect(before.keys == after.keys, "saved text gives other keys");
  fuzz::Expect(before.values == after.values, "saved text gives other values");

  // A write into the first section (or a new one) reads back and leaves the others alone.
  const std::string section = before.sections.empty() ? "Fuzz" : before.sections.front();
  const bool written = fuzz::Refusable([&] { ini.WriteString(section, "FuzzKey", "value 1"); });
  if (written) {
    fuzz::Expect(ini.ReadString(section, "FuzzKey", "") == "value 1", "a written key is lost");
    ini.WriteFloat(section, "FuzzReal", 0.1);
    fuzz::Expect(ini.ReadFloat(section, "FuzzReal", 0.0) == 0.1, "a written real is changed");
    const TView changed = ViewOf(TBigIniFile::FromText(ini.Text()));
    for (std::size_t s = 1; s < before.sections.size() && s < changed.sections.size(); ++s) {
      // A later section of the same name is the first one seen again.
      if (changed.sections[s] != before.sections[s] || SameName(before.sections[s], section))
        continue;
      fuzz::Expect(changed.values[s] == before.values[s], "a write changed another section");
    }
  }
  if (!before.sections.empty()) {
    ini.EraseSection(before.sections.front());
    fuzz::Expect(!ini.SectionExists(before.sections.front()), "an erased section is still there");
  }
  return 0;
}
