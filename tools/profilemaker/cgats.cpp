/*
 * Turns CGATS-style text into a set of CMYK patches with their XYZ, and separately judges whether
 * such a set can make a profile. The parser walks the lines through header, data format and data,
 * and stops at END_DATA. Column positions are settled once at BEGIN_DATA, so the format has to
 * come before it; the rows then use those positions. Inks are stored as fractions of 1, and Lab
 * values are converted to XYZ. Bad input ends in a ZInputError. Parsing does not run
 * CheckMeasurementSet, so a caller that wants those checks calls it on the result.
 */
#include "tools/profilemaker/cgats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "color/color_conversions.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"

namespace zezivo {
namespace {

// The quoted flag survives tokenising because quoting changes the meaning: a quoted END_DATA is an
// ordinary value, and a quoted number is refused.
struct TToken {
  std::string text;
  bool quoted = false;
};

// Works through one text once: fields and patches pile up in the members, so each text needs a new
// Parser. It keeps a view of the text and a reference to the source name, and both must outlive
// it.
class Parser {
 public:
  Parser(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  TMeasurementSet Run();

 private:
  // Gives messages such as "chart.txt:12: reason". It never returns, so code after a failed check
  // can rely on the condition.
  [[noreturn]] void Fail(int line, const std::string& reason) const {
    throw ZInputError(source_ + ":" + std::to_string(line) + ": " + reason);
  }
  // Splits a line into blank-separated tokens; double quotes group, '#' outside quotes starts
  // a comment.
  std::vector<TToken> Tokens(std::string_view line, int lineNo) const;
  double Number(const TToken& token, const std::string& field, int lineNo) const;
  void StartData(int lineNo);
  void DataRow(const std::vector<TToken>& tokens, int lineNo);

  std::string_view text_;
  const std::string& source_;
  TMeasurementSet set_;
  // Field names in file order; a name's position here is its column in the data lines.
  std::vector<std::string> fields_;
  // Empty when the file declares no count, and then nothing is compared.
  std::optional<long> declaredFields_;
  int declaredFieldsLine_ = 0;
  std::optional<long> declaredSets_;
  int declaredSetsLine_ = 0;
  std::map<std::string, int> column_;
  // Columns in the fixed order C, M, Y, K, whatever order the file lists them in.
  std::array<int, 4> cmykCol_{};
  std::array<int, 3> xyzCol_{};
  std::array<int, 3> labCol_{};
  bool hasXyz_ = false;
  int idCol_ = -1;
};

std::vector<TToken> Parser::Tokens(std::string_view line, int lineNo) const {
  std::vector<TToken> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Carriage return counts as blank, so lines ending in CR LF read like those ending in LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      // The closing quote must be on the same line, since quoted text cannot run on to the next.
      if (end == std::string_view::npos) Fail(lineNo, "unterminated quoted text");
      out.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      out.push_back({std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return out;
}

double Parser::Number(const TToken& token, const std::string& field, int lineNo) const {
  const std::string& s = token.text;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The end pointer must reach the last character, which refuses "12x". The finite test is needed
  // because strtod accepts "nan" and "inf".
  if (s.empty() || token.quoted || end != s.c_str() + s.size() || errno == ERANGE ||
      !std::isfinite(v))
    Fail(lineNo, "value \"" + s + "\" of field " + field + " is not a number");
  return v;
}

void Parser::StartData(int lineNo) {
  if (fields_.empty()) Fail(lineNo, "BEGIN_DATA without a data format (BEGIN_DATA_FORMAT)");
  for (std::size_t i = 0; i < fields_.size(); ++i) column_[fields_[i]] = int(i);
  // Gives -1 for a field the format lacks, which the checks below rely on.
  const auto col = [&](const char* name) {
    const auto it = column_.find(name);
    return it == column_.end() ? -1 : it->second;
  };
  const char* cmyk[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
  for (int i = 0; i < 4; ++i) {
    cmykCol_[i] = col(cmyk[i]);
    if (cmykCol_[i] < 0)
      Fail(lineNo, std::string("the data format has no field ") + cmyk[i] +
                       " (a CMYK measurement file needs CMYK_C, CMYK_M, CMYK_Y and CMYK_K)");
  }
  const char* xyz[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
  const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
  int nx = 0, nl = 0;
  for (int i = 0; i < 3; ++i) {
    xyzCol_[i] = col(xyz[i]);
    labCol_[i] = col(lab[i]);
    nx += xyzCol_[i] >= 0;
    nl += labCol_[i] >= 0;
  }
  // XYZ wins when both sets are complete. Lab is used only when XYZ is not: XYZ_X and XYZ_Y with
  // all three LAB fields give nx = 2, nl = 3 and so Lab.
  hasXyz_ = nx == 3;
  if (!hasXyz_ && nl != 3)
    Fail(lineNo, "the data format has neither XYZ_X, XYZ_Y, XYZ_Z nor LAB_L, LAB_A, LAB_B");
  set_.FromLab = !hasXyz_;
  idCol_ = col("SAMPLE_ID");
}

void Parser::DataRow(const std::vector<TToken>& tokens, int lineNo) {
  // With equal counts, each column index found in StartData is valid for this row.
  if (tokens.size() != fields_.size())
    Fail(lineNo, "a data line has " + std::to_string(tokens.size()) + " values, the format " +
                     std::to_string(fields_.size()));
  TPatch patch;
  // Without SAMPLE_ID the patches are numbered from 1 in file order.
  patch.Id =
      idCol_ >= 0 ? tokens[std::size_t(idCol_)].text : std::to_string(set_.Patches.size() + 1);
  for (int i = 0; i < 4; ++i) {
    const std::string& name = fields_[std::size_t(cmykCol_[i])];
    const double v = Number(tokens[std::size_t(cmykCol_[i])], name, lineNo);
    if (v < 0.0 || v > 100.0)
      Fail(lineNo, "value " + tokens[std::size_t(cmykCol_[i])].text + " of field " + name +
                       " lies outside 0..100");
    // The file holds percent, the patch fractions: 75 becomes 0.75.
    patch.Cmyk[std::size_t(i)] = v / 100.0;
  }
  if (hasXyz_) {
    for (int i = 0; i < 3; ++i) {
      const std::string& name = fields_[std::size_t(xyzCol_[i])];
      const double v = Number(tokens[std::size_t(xyzCol_[i])], name, lineNo);
      if (v < 0.0 || v > 200.0)
        Fail(lineNo, "value " + tokens[std::size_t(xyzCol_[i])].text + " of field " + name +
                         " lies outside 0..200");
      patch.Xyz[std::size_t(i)] = v / 100.0;
    }
    // The range check above lets 0 through, which X and Z may be but Y may not.
    if (patch.Xyz[1] <= 0.0) Fail(lineNo, "XYZ_Y of a patch must be above 0");
  } else {
    TVector3 lab{};
    for (int i = 0; i < 3; ++i) {
      const std::string& name = fields_[std::size_t(labCol_[i])];
      lab[std::size_t(i)] = Number(tokens[std::size_t(labCol_[i])], name, lineNo);
    }
    // L* 0 is excluded because it means Y 0, which the XYZ branch refuses as well.
    if (lab[0] <= 0.0 || lab[0] > 110.0)
      Fail(lineNo, "value " + tokens[std::size_t(labCol_[0])].text +
                       " of field LAB_L lies outside 0..110 (0 excluded)");
    if (std::fabs(lab[1]) > 200.0 || std::fabs(lab[2]) > 200.0)
      Fail(lineNo, "LAB_A and LAB_B must lie within -200..200");
    // Both branches fill the same field, so later code need not tell them apart; set_.FromLab
    // records which one it was.
    patch.Xyz = LabToXyz(lab);
  }
  set_.Patches.push_back(std::move(patch));
}

// The state decides how a line is read: format lines add names, data lines add patches, other
// lines are keywords. Blank and comment lines are skipped in each state but still counted, so
// reported line numbers match the file.
TMeasurementSet Parser::Run() {
  enum { kHeader, kFormat, kData, kDone } state = kHeader;
  int lineNo = 0;
  int formatLine = 0;
  bool sawIdentifier = false;
  std::size_t pos = 0;
  // The test is <= so that an empty text still yields one empty line. Anything after END_DATA is
  // not read.
  while (pos <= text_.size() && state != kDone) {
    std::size_t end = text_.find('\n', pos);
    if (end == std::string_view::npos) end = text_.size();
    const std::string_view line = text_.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Must come before the counts are read: they take '\0' as the end of the text, so "12", a zero
    // byte and "x" would pass for 12.
    if (line.find('\0') != std::string_view::npos) Fail(lineNo, "binary data in a text file");
    const std::vector<TToken> tokens = Tokens(line, lineNo);
    if (tokens.empty()) continue;
    const std::string& key = tokens[0].text;
    if (state == kFormat) {
      // The names may spread over several lines, and END_DATA_FORMAT may follow the last one on
      // its line.
      for (const TToken& t : tokens) {
        if (t.text == "END_DATA_FORMAT") {
          // Back to the header, where NUMBER_OF_SETS and BEGIN_DATA are recognised.
          state = kHeader;
          break;
        }
        for (const std::string& f : fields_)
          if (f == t.text) Fail(lineNo, "field " + t.text + " appears twice in the data format");
        fields_.push_back(t.text);
      }
      if (state == kHeader) {
        if (fields_.empty()) Fail(lineNo, "the data format names no fields");
        if (declaredFields_ && *declaredFields_ != long(fields_.size()))
          Fail(formatLine, "NUMBER_OF_FIELDS is " + std::to_string(*declaredFields_) +
                               " but the data format names " + std::to_string(fields_.size()));
      }
      continue;
    }
    if (state == kData) {
      if (key == "END_DATA" && !tokens[0].quoted) {
        if (declaredSets_ && *declaredSets_ != long(set_.Patches.size()))
          Fail(lineNo, "NUMBER_OF_SETS is " + std::to_string(*declaredSets_) + " but " +
                           std::to_string(set_.Patches.size()) + " data lines were found");
        state = kDone;
        continue;
      }
      DataRow(tokens, lineNo);
      continue;
    }
    // Header.
    if (!sawIdentifier) {
      sawIdentifier = true;
      // Only a single bare word passes, so a file that starts straight with its format or data is
      // refused.
      if (tokens.size() == 1 && !tokens[0].quoted && key != "BEGIN_DATA_FORMAT" &&
          key != "BEGIN_DATA") {
        set_.FileIdentifier = key;
        continue;
      }
      Fail(lineNo, "the first line must name the file type (as CTI3 or CGATS.17)");
    }
    const auto intValue = [&](std::optional<long>& into, int& at) {
      if (tokens.size() != 2) Fail(lineNo, key + " needs one number");
      char* e = nullptr;
      const long v = std::strtol(tokens[1].text.c_str(), &e, 10);
      // Text left over refuses "12.5". A number too large for long comes back as the largest long,
      // which the upper limit catches.
      if (tokens[1].text.empty() || *e != '\0' || v < 0 || v > 1000000)
        Fail(lineNo, key + " \"" + tokens[1].text + "\" is not a count");
      into = v;
      at = lineNo;
    };
    if (key == "BEGIN_DATA_FORMAT") {
      if (!fields_.empty()) Fail(lineNo, "a second data format");
      state = kFormat;
      formatLine = lineNo;
      // Names may already stand on the BEGIN_DATA_FORMAT line itself.
      for (std::size_t i = 1; i < tokens.size(); ++i) fields_.push_back(tokens[i].text);
    } else if (key == "NUMBER_OF_FIELDS") {
      intValue(declaredFields_, declaredFieldsLine_);
    } else if (key == "NUMBER_OF_SETS") {
      intValue(declaredSets_, declaredSetsLine_);
    } else if (key == "BEGIN_DATA") {
      StartData(lineNo);
      state = kData;
    } else if (key == "END_DATA" || key == "END_DATA_FORMAT") {
      Fail(lineNo, key + " without its BEGIN line");
    } else if (tokens.size() >= 2) {
      // Only the second token is kept, so a text of several words has to be quoted to survive
      // whole.
      if (key == "DESCRIPTOR") set_.Descriptor = tokens[1].text;
      if (key == "ORIGINATOR") set_.Originator = tokens[1].text;
      if (key == "PRINT_CONDITIONS") set_.PrintConditions = tokens[1].text;
    }
    // Other keywords (KEYWORD, CREATED, INSTRUMENTATION, ...) describe the file only.
  }
  const int last = lineNo;
  // Tested first because an empty file also ends in the header state and would otherwise be
  // reported as having no data. After it, the state tells which BEGIN or END line is absent.
  if (!sawIdentifier) Fail(1, "the file is empty");
  if (state == kFormat) Fail(last, "the file ends inside the data format (no END_DATA_FORMAT)");
  if (state == kData) Fail(last, "the file ends inside the data (no END_DATA)");
  if (state != kDone) Fail(last, "the file has no data (no BEGIN_DATA)");
  // Reached when END_DATA directly follows BEGIN_DATA and no other count was declared.
  if (set_.Patches.empty()) Fail(last, "the data holds no patch");
  (void)declaredFieldsLine_;
  (void)declaredSetsLine_;
  return set_;
}

}  // namespace

TMeasurementSet ParseCgats(std::string_view text, const std::string& sourceName) {
  return Parser(text, sourceName).Run();
}

// The path doubles as the source name, so errors point to the file and line.
TMeasurementSet ReadCgatsFile(const std::string& path) {
  return ParseCgats(ReadFileBytes(path), path);
}

// Throws at the first reason found and returns silently otherwise. The order matters: the
// solid-ink check needs the paper's mean Y from the first loop.
void CheckMeasurementSet(const TMeasurementSet& set, const std::string& sourceName) {
  const std::string prefix = sourceName.empty() ? std::string() : sourceName + ": ";
  const auto refuse = [&](const std::string& reason) {
    throw ZInputError(prefix + reason + "; these measurements cannot make a profile");
  };
  if (set.Patches.size() < kMinPatches)
    refuse("only " + std::to_string(set.Patches.size()) + " patches, a profile needs " +
           std::to_string(kMinPatches) + " at least");
  double paperY = 0.0;
  int paperCount = 0;
  for (const TPatch& p : set.Patches) {
    // Paper means exactly 0 in all four inks; a patch with 0.5 % of one ink does not count.
    if (p.Cmyk == std::array<double, 4>{}) {
      paperY += p.Xyz[1];
      ++paperCount;
    }
  }
  // Past this check the set holds at least one patch, so front() below is valid.
  if (paperCount == 0) refuse("no paper-white patch (CMYK 0 0 0 0)");
  // Several paper patches are averaged, so one stray reading weighs less.
  paperY /= paperCount;
  if (!(paperY > 0.0)) refuse("the paper-white patch measures black");
  // The colours must differ: the lightest and the darkest patch at least that far apart.
  double lightestY = set.Patches.front().Xyz[1], darkestY = lightestY;
  for (const TPatch& p : set.Patches) {
    lightestY = std::max(lightestY, p.Xyz[1]);
    darkestY = std::min(darkestY, p.Xyz[1]);
  }
  const auto lightness = [&](double y) {
    // L* depends on Y alone, so X and Z can stay 0. Y is taken relative to the lightest patch,
    // which becomes L* 100; a darkest patch with an eighth of its Y gets 116 · 0.5 − 16 = 42, a
    // range of 58.
    return XyzToLab({0.0, std::max(y, 0.0) / lightestY, 0.0})[0];
  };
  const double range = lightness(lightestY) - lightness(darkestY);
  // Written as a negated >= so that a NaN range is refused too.
  if (!(range >= kMinLightnessRange)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the patches span only %.1f L* from the lightest to the darkest (%.0f at least "
                  "are needed: are all patches of one colour?)",
                  range, kMinLightnessRange);
    refuse(text);
  }
  // Ink darkens the paper: a full single ink as light as the paper means the measurements
  // are the wrong way round (or of something else).
  static constexpr const char* kInkNames[4] = {"cyan", "magenta", "yellow", "black"};
  for (const TPatch& p : set.Patches) {
    for (int ink = 0; ink < 4; ++ink) {
      bool single = p.Cmyk[std::size_t(ink)] >= 1.0;
      for (int other = 0; other < 4; ++other)
        if (other != ink && p.Cmyk[std::size_t(other)] != 0.0) single = false;
      // Applies only to a full ink with the other three at exactly 0; tints and overprints are not
      // compared. Equal lightness is refused too: with paper at Y 0.88, a solid at 0.88 fails and
      // one at 0.74 passes.
      if (single && p.Xyz[1] >= paperY)
        refuse("patch " + p.Id + ", full " + kInkNames[ink] +
               ", is not darker than the paper (is the lightness inverted?)");
    }
  }
}

}  // namespace zezivo
