// Runs the items of a loop on several threads: for work whose items are independent (each
// writes only its own part of the result), so the result is the same for any thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zezivo {

// body(i) for every i in 0..count-1, on `threads` threads (the calling thread among them;
// 1 or less: all on the calling thread, in order). `inOrder(n)`, when given, runs on the
// calling thread only, each time the items 0..n-1 are all done, for n = 1..count in order: a
// progress display sees the same calls whatever the thread count. The first exception of a
// body is rethrown once every thread has stopped; items not yet begun are then skipped.
inline void ParallelFor(int count, int threads, const std::function<void(int)>& body,
                        const std::function<void(int)>& inOrder = {}) {
  threads = std::clamp(threads, 1, std::max(count, 1));
  if (threads == 1) {
    for (int i = 0; i < count; ++i) {
      body(i);
      if (inOrder) inOrder(i + 1);
    }
    return;
  }
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::atomic<bool>> done(static_cast<std::size_t>(count));
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    for (int i = next++; i < count && !failed; i = next++) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
      done[static_cast<std::size_t>(i)] = true;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  // The calling thread works too, and reports the items done in order between its own.
  int reported = 0;
  const auto report = [&] {
    if (!inOrder || failed) return;
    while (reported < count && done[static_cast<std::size_t>(reported)]) inOrder(++reported);
  };
  for (int i = next++; i < count && !failed; i = next++) {
    try {
      body(i);
      done[static_cast<std::size_t>(i)] = true;
      report();
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  report();
}

}  // namespace zezivo
