// How many worker threads a print job uses for its row pipeline (engine/row_pipeline.h) and
// its table build: the number of cores unless the user says otherwise.
#pragma once

#include <cstdint>
#include <string_view>

namespace zezivo {

class TRegistry;

// The registry value (a string under the product key) that sets the count for every job.
inline constexpr char kJobThreadsValue[] = "RipThreads";
// The environment variable that overrides the registry for one process.
inline constexpr char kJobThreadsVariable[] = "ZEZIVO_THREADS";
// Counts above this are cut to it: more threads than rows in flight only wait.
inline constexpr int32_t kMaxJobThreads = 64;

// ZEZIVO_THREADS when it is a whole number of at least 1, else the registry value when it
// is one, else the number of cores (1 when the system does not say). 1 runs every job step
// on the host's thread, as a plug-in without threads would.
int32_t JobThreadCount(const TRegistry& registry);

// A thread count from a text: a whole number of at least 1 (cut to kMaxJobThreads), or 0
// when the text is anything else.
int32_t ParseThreadCount(std::string_view text);

}  // namespace zezivo
