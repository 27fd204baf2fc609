// The command line's conventions, shared by every zezivo command: one kind of exception per
// kind of failure (and so one exit code), option values checked against the values they may
// take (named in the message), and paths that are the user's (relative to the working folder,
// made absolute before they reach the module).
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zezivo::host {

// Exit codes, as the README lists them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1;     // a file or queue that is missing, unreadable or wrong
inline constexpr int kExitUsage = 2;     // the command line itself is wrong
inline constexpr int kExitPrinting = 3;  // the job started and failed, or was interrupted

// A wrong command line: unknown option, missing or bad value. Exit code 2, and a hint to
// the command's --help.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A file, queue or picture that cannot be used. Exit code 1.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The job failed after it started (or was interrupted). Exit code 3.
class PrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Walks a command's arguments: flags, options with values, and operands.
class TArgs {
 public:
  TArgs(std::string command, const std::vector<std::string>& args)
      : command_(std::move(command)), args_(args) {}

  bool Done() const { return i_ >= args_.size(); }
  // The next argument (and moves past it).
  const std::string& Next() { return args_[i_++]; }
  // The value of the option just taken; a usage error when there is none.
  const std::string& Value(const std::string& option);
  // The option just taken is not one the command knows.
  [[noreturn]] void Unknown(const std::string& option) const;

  const std::string& Command() const { return command_; }

 private:
  std::string command_;
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
};

// A whole number in lo..hi; a usage error naming the option and the range otherwise.
int IntOption(const std::string& option, const std::string& text, int lo, int hi);
// One of `valid` (whole numbers); the message lists them.
int ChoiceOption(const std::string& option, const std::string& text, const std::vector<int>& valid);
// A real number in lo..hi (finite); the message names the range.
double RealOption(const std::string& option, const std::string& text, double lo, double hi);
// "a, b or c".
std::string JoinChoices(const std::vector<std::string>& values, const char* last = " or ");

// What a file given on the command line must be before the module sees it.
enum class TFileKind { Any, Profile, Image, PrinterFile, Measurements };

// The path made absolute against the working folder.
std::string AbsolutePath(const std::string& path);
// The absolute path of an existing, readable regular file; an InputError naming `what`
// ("profile", "image" …), the file and the system's reason otherwise. A profile must also
// look like one (an INI text with the profile's sections), a printer file like one of this
// printer's.
std::string CheckInputFile(const std::string& what, const std::string& path, TFileKind kind);
// The absolute path of an output file whose folder exists and can be written; an InputError
// naming the file and the reason otherwise.
std::string CheckOutputFile(const std::string& what, const std::string& path);

// Whether the file starts like a printer file of the RI2-130 (the job header's first
// commands).
bool LooksLikePrinterFile(const std::string& path);

// The known word nearest to `word` when it is close enough to be a slip, or nothing.
std::optional<std::string> Suggest(const std::string& word, const std::vector<std::string>& known);

// Messages that are not errors go through here: --quiet silences them.
void SetQuiet(bool quiet);
bool Quiet();
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zezivo::host
