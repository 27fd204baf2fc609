// One line on a console that is rewritten in place ("\r"), for a running job or a long
// operation shown without windows. Where the console is not a terminal (a log file, a pipe)
// rewriting in place would glue every update into one endless line: there the line is
// written out whole now and then instead.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace zezivo {

enum class TProgressStyle {
  InPlace,  // one line rewritten with "\r" (a terminal)
  Lines,    // a whole line at the first update, then at most one every few seconds
  Off,      // nothing
};

// The style for stderr: QUILLMONT_PROGRESS=line|lines|off when set, otherwise in place on
// a terminal and whole lines elsewhere.
TProgressStyle ConsoleProgressStyle();

class TProgressLine {
 public:
  static constexpr std::chrono::seconds kLineInterval{3};

  explicit TProgressLine(std::FILE* stream, TProgressStyle style = TProgressStyle::InPlace)
      : stream_(stream), style_(style) {}
  ~TProgressLine() { Finish(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // Rewrites the line when the text differs from the one shown; a shorter text blanks the
  // rest of the previous one. Line breaks in the text become blanks.
  void Update(const std::string& text);
  // Ends the line (a line break) if one is shown; the next Update starts a new line. In the
  // Lines style the last text is written out if it was not yet.
  void Finish();
  const std::string& Shown() const { return shown_; }

 private:
  std::FILE* stream_;
  TProgressStyle style_;
  std::string shown_;
  bool open_ = false;
  std::string written_;  // Lines: the last text written out
  std::chrono::steady_clock::time_point lastWrite_{};
};

}  // namespace zezivo
