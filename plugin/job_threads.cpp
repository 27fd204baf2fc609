#include "plugin/job_threads.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/registry/registry.h"
#include "profiles/upaths.h"

namespace zezivo {

int32_t ParseThreadCount(std::string_view text) {
  int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || n < 1) return 0;
  return static_cast<int32_t>(std::min<int64_t>(n, kMaxJobThreads));
}

int32_t JobThreadCount(const TRegistry& registry) {
  if (const char* v = std::getenv(kJobThreadsVariable))
    if (const int32_t n = ParseThreadCount(v)) return n;
  try {
    if (const std::optional<std::string> v = registry.ReadString(kProductKey, kJobThreadsValue))
      if (const int32_t n = ParseThreadCount(*v)) return n;
  } catch (...) {
    // A registry that cannot be read leaves the default.
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int32_t>(std::clamp<unsigned>(cores, 1, kMaxJobThreads));
}

}  // namespace zezivo
