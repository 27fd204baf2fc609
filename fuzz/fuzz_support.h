// What every fuzz target shares: a scratch folder of its own for the readers that take a path,
// the rule for exceptions, and a check that turns a broken promise into a crash libFuzzer keeps.
//
// A reader may refuse bad input with ZInputError or ZSystemError (that is its documented
// answer); an internal consistency check (ZAssertError) or any other exception escaping it on
// outside data is a fault, and so is a failed Expect.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/errors.h"

namespace zezivo::fuzz {

// A folder for this process, on the memory file system when there is one, so that writing the
// input to a file per run stays cheap. Settings, host and temporary folders of the module point
// into it, so a target never touches the user's files.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/zezivo-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    for (const char* sub : {"/home", "/host", "/tmp"})
      std::filesystem::create_directories(pattern + sub);
    setenv("QUILLMONT_HOME", (pattern + "/home").c_str(), 1);
    setenv("QUILLMONT_HOST_DIR", (pattern + "/host").c_str(), 1);
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    // The folder goes when the process ends normally (a crash keeps it for a look).
    static const std::string keep = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return pattern + "/";
  }();
  return dir;
}

inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::abort();
  return path;
}

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}

inline void Expect(bool cond, const char* what) {
  if (!cond) Fail(what);
}

// Runs a reader on outside data: its refusals pass, everything else escaping it is a fault.
template <typename F>
bool Refusable(F&& read) {
  try {
    read();
    return true;
  } catch (const ZAssertError& e) {
    std::fprintf(stderr, "internal check failed on outside data: %s\n", e.what());
    std::abort();
  } catch (const ZInputError&) {
    return false;
  } catch (const ZSystemError&) {
    return false;
  }
}

inline std::string_view AsText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Standard output goes nowhere: the commands print their reports there.
inline void SilenceStdout() {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

}  // namespace zezivo::fuzz
