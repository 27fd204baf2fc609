#include "cups/queue_ppd.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace zezivo::cupsdriver {

namespace {

// PPD lines hold at most 255 bytes.
constexpr std::size_t kMaxPpdLine = 255;
// Choice keywords hold at most 40 bytes, their texts 80 (PPD 4.3).
constexpr std::size_t kMaxKeyword = 40;
constexpr std::size_t kMaxText = 80;

std::string FileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool Lower(std::string s, const char* other) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s == other;
}

// A quoted PPD value may hold any byte but the quote; control characters would only
// confuse the readers of the file.
bool QuotablePath(const std::string& path) {
  return !path.empty() && std::none_of(path.begin(), path.end(), [](unsigned char c) {
    return c == '"' || c < 0x20 || c == 0x7f;
  });
}

std::string Keyword(const std::string& path) {
  std::string k;
  for (unsigned char c : Stem(FileName(path)))
    k += std::isalnum(c) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  if (k.empty()) k = "Profile";
  // "None" is the uncalibrated choice; "Custom" means a custom value to PPD readers.
  if (Lower(k, "none") || Lower(k, "custom")) k = "Profile_" + k;
  return k.substr(0, kMaxKeyword);
}

std::string Text(const std::string& path) {
  std::string t;
  for (unsigned char c : FileName(path))
    t += c >= 0x20 && c < 0x7f && c != ':' && c != '/' && c != '"' ? static_cast<char>(c) : '_';
  return t.substr(0, kMaxText);
}

std::string ChoiceLine(const TProfileChoice& p) {
  return std::string("*") + kOptionProfile + " " + p.keyword + "/" + p.text + ": \"\"";
}

std::string PathLine(const TProfileChoice& p) {
  return std::string("*") + kProfilePathKeyword + " " + p.keyword + "/" + p.text + ": \"" + p.path +
         "\"";
}

std::string KeywordLine(const char* keyword, const std::string& value) {
  if (!QuotablePath(value))
    throw std::runtime_error(std::string("the ") + keyword + " '" + value +
                             "' cannot be written into a PPD (a quote or control character)");
  std::string line = std::string("*") + keyword + ": \"" + value + "\"";
  if (line.size() > kMaxPpdLine)
    throw std::runtime_error(std::string("the ") + keyword + " '" + value +
                             "' is too long for a PPD line");
  return line;
}

}  // namespace

std::vector<TProfileChoice> ProfileChoices(const std::vector<std::string>& paths,
                                           std::vector<std::string>* skipped) {
  std::vector<TProfileChoice> choices;
  std::set<std::string> used = {kProfileNone};
  for (const std::string& path : paths) {
    TProfileChoice c{Keyword(path), Text(path), path};
    // A second file with the same keyword gets a number; the keyword stays within its
    // length.
    for (int n = 2; used.count(c.keyword) != 0; ++n) {
      const std::string suffix = "_" + std::to_string(n);
      c.keyword = Keyword(path).substr(0, kMaxKeyword - suffix.size()) + suffix;
    }
    if (!QuotablePath(path) || PathLine(c).size() > kMaxPpdLine) {
      if (skipped) skipped->push_back(path);
      continue;
    }
    used.insert(c.keyword);
    choices.push_back(c);
  }
  return choices;
}

std::string MakeQueuePpd(const std::string& basePpd, const TQueueFiles& files,
                         const std::vector<TProfileChoice>& profiles) {
  const std::string close = std::string("*CloseUI: *") + kOptionProfile;
  const auto at = basePpd.find(close);
  if (at == std::string::npos || basePpd.find(std::string("*OpenUI *") + kOptionProfile) > at)
    throw std::runtime_error(std::string("the PPD has no ") + kOptionProfile +
                             " option: it is not the RI2-130's PPD");
  std::string choices;
  for (const TProfileChoice& p : profiles) choices += ChoiceLine(p) + "\n";

  std::string keywords = "*% The queue's own files, written by zezivo cups-setup.\n";
  keywords += KeywordLine(kModuleKeyword, files.module) + "\n";
  keywords += KeywordLine(kHostFolderKeyword, files.hostFolder) + "\n";
  keywords += KeywordLine(kSettingsFolderKeyword, files.settingsFolder) + "\n";
  for (const TProfileChoice& p : profiles) keywords += PathLine(p) + "\n";

  std::string ppd = basePpd.substr(0, at) + choices + basePpd.substr(at);
  // The queue keywords end the file; the compiler's closing comment (with the size of the
  // file it wrote) would no longer be true.
  const auto end = ppd.rfind("*% End of ");
  if (end != std::string::npos) {
    const auto newline = ppd.find('\n', end);
    if (newline == std::string::npos || newline + 1 == ppd.size()) ppd.erase(end);
  }
  if (!ppd.empty() && ppd.back() != '\n') ppd += '\n';
  ppd += keywords;
  return ppd;
}

}  // namespace zezivo::cupsdriver
