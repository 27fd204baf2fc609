/*
 * Keeps one changing status text on a stream, either rewritten in place or as separate lines
 * spaced by kLineInterval. Update stores the newest text in shown_, while written_ holds the last
 * one really sent in Lines style, so Finish can tell whether something was held back.
 */
#include "platform/ui/headless/progress_line.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zezivo {

TProgressStyle ConsoleProgressStyle() {
  // An unset, empty or unknown value falls through to the terminal test.
  if (const char* v = std::getenv("QUILLMONT_PROGRESS"); v != nullptr && *v != '\0') {
    if (std::strcmp(v, "off") == 0) return TProgressStyle::Off;
    if (std::strcmp(v, "lines") == 0) return TProgressStyle::Lines;
    if (std::strcmp(v, "line") == 0) return TProgressStyle::InPlace;
  }
  return isatty(STDERR_FILENO) ? TProgressStyle::InPlace : TProgressStyle::Lines;
}

void TProgressLine::Update(const std::string& text) {
  if (style_ == TProgressStyle::Off) return;
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  if (open_ && line == shown_) return;
  if (style_ == TProgressStyle::Lines) {
    const auto now = std::chrono::steady_clock::now();
    // The first text after opening goes out at once. If B follows A within the interval, only
    // shown_ takes B, and Finish writes it.
    if (stream_ && (!open_ || now - lastWrite_ >= kLineInterval) && line != written_) {
      std::fputs((line + "\n").c_str(), stream_);
      std::fflush(stream_);
      written_ = line;
      lastWrite_ = now;
    }
    shown_ = std::move(line);
    open_ = true;
    return;
  }
  if (stream_) {
    std::string out = "\r" + line;
    // Blank what is left of a longer previous line.
    if (shown_.size() > line.size()) out.append(shown_.size() - line.size(), ' ');
    std::fputs(out.c_str(), stream_);
    std::fflush(stream_);
  }
  shown_ = std::move(line);
  open_ = true;
}

void TProgressLine::Finish() {
  if (!open_) return;
  if (style_ == TProgressStyle::Lines) {
    // The state the operation ended in is always written out.
    if (stream_ && shown_ != written_) {
      std::fputs((shown_ + "\n").c_str(), stream_);
      std::fflush(stream_);
    }
    // Cleared so that the next operation can start with the same text.
    written_.clear();
  } else if (stream_) {
    std::fputc('\n', stream_);
    std::fflush(stream_);
  }
  open_ = false;
  shown_.clear();
}

}  // namespace zezivo
