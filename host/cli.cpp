#include "host/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zezivo::host {

namespace {

bool quiet = false;

std::string Reason(int code) {
  return std::strerror(code);
}

// Levenshtein distance, for the nearest known word.
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The first bytes of a file (at most `n`).
std::string Head(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

bool LooksLikeProfile(const std::string& path) {
  const std::string head = Head(path, 65536);
  if (head.find('\0') != std::string::npos) return false;
  // An INI text: some line opens a section.
  std::size_t at = 0;
  while (at < head.size()) {
    const std::size_t start = head.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos) break;
    const std::size_t end = head.find('\n', start);
    const std::string line = head.substr(start, end == std::string::npos ? end : end - start);
    if (line.size() > 2 && line[0] == '[' && line.find(']') != std::string::npos) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

const std::string& TArgs::Value(const std::string& option) {
  if (Done()) throw UsageError(option + " needs a value");
  return Next();
}

void TArgs::Unknown(const std::string& option) const {
  throw UsageError("unknown option '" + option + "' for '" + command_ + "'");
}

std::string JoinChoices(const std::vector<std::string>& values, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? last : ", ";
    text += values[i];
  }
  return text;
}

int IntOption(const std::string& option, const std::string& text, int lo, int hi) {
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (...) {
    used = 0;
  }
  if (text.empty() || used != text.size())
    throw UsageError(option + ": '" + text + "' is not a whole number");
  if (v < lo || v > hi)
    throw UsageError(option + ": " + text + " is not in " + std::to_string(lo) + ".." +
                     std::to_string(hi));
  return static_cast<int>(v);
}

int ChoiceOption(const std::string& option, const std::string& text,
                 const std::vector<int>& valid) {
  std::vector<std::string> names;
  for (int v : valid) names.push_back(std::to_string(v));
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (...) {
    used = 0;
  }
  if (text.empty() || used != text.size() ||
      std::find(valid.begin(), valid.end(), v) == valid.end())
    throw UsageError(option + ": '" + text + "' is not one of " + JoinChoices(names));
  return static_cast<int>(v);
}

double RealOption(const std::string& option, const std::string& text, double lo, double hi) {
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (...) {
    used = 0;
  }
  if (text.empty() || used != text.size() || !std::isfinite(v))
    throw UsageError(option + ": '" + text + "' is not a number");
  if (v < lo || v > hi) {
    char range[80];
    std::snprintf(range, sizeof range, "%g..%g", lo, hi);
    throw UsageError(option + ": " + text + " is not in " + range);
  }
  return v;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string CheckInputFile(const std::string& what, const std::string& path, TFileKind kind) {
  if (path.empty()) throw UsageError(what + " file name is empty");
  const std::string full = AbsolutePath(path);
  struct stat st {};
  if (stat(full.c_str(), &st) != 0) throw InputError(what + " '" + path + "': " + Reason(errno));
  if (S_ISDIR(st.st_mode)) throw InputError(what + " '" + path + "': " + Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) throw InputError(what + " '" + path + "': not a regular file");
  if (access(full.c_str(), R_OK) != 0) throw InputError(what + " '" + path + "': " + Reason(errno));
  switch (kind) {
    case TFileKind::Profile:
      if (!LooksLikeProfile(full))
        throw InputError(what + " '" + path +
                         "': not a profile of this driver (an INI text with sections, as "
                         "make-profile writes)");
      break;
    case TFileKind::PrinterFile:
      if (!LooksLikePrinterFile(full))
        throw InputError(what + " '" + path +
                         "': not a printer file of the RI2-130 (it does not start with the "
                         "printer's job header); --raw sends it anyway");
      break;
    default:
      break;
  }
  return full;
}

std::string CheckOutputFile(const std::string& what, const std::string& path) {
  if (path.empty()) throw UsageError(what + " file name is empty");
  const std::filesystem::path full = AbsolutePath(path);
  struct stat st {};
  if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw InputError(what + " '" + path + "': " + Reason(EISDIR));
  std::string folder = full.parent_path().string();
  if (folder.empty()) folder = "/";
  if (stat(folder.c_str(), &st) != 0)
    throw InputError(what + " '" + path + "': the folder " + folder + ": " + Reason(errno));
  if (!S_ISDIR(st.st_mode))
    throw InputError(what + " '" + path + "': " + folder + " is not a folder");
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    throw InputError(what + " '" + path + "': the folder " + folder + ": " + Reason(errno));
  return full.string();
}

bool LooksLikePrinterFile(const std::string& path) {
  // ESC @ (reset), then ESC ( G 01 00 01 (graphics mode): how every job of this printer
  // begins.
  static const char kHeader[] = "\x1b\x40\x1b\x28\x47\x01\x00\x01";
  const std::string head = Head(path, sizeof kHeader - 1);
  return head == std::string(kHeader, sizeof kHeader - 1);
}

std::optional<std::string> Suggest(const std::string& word, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& k : known) {
    const std::size_t d = Distance(word, k);
    if (!best || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  // A slip is a letter or two, never most of the word.
  if (best && bestDistance <= std::max<std::size_t>(1, std::min(word.size(), best->size()) / 3))
    return best;
  return std::nullopt;
}

void SetQuiet(bool q) {
  quiet = q;
}

bool Quiet() {
  return quiet;
}

void Note(const char* format, ...) {
  if (quiet) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace zezivo::host
