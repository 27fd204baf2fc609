// The threads of this process as the system lists them, for tests that a job leaves none of
// its workers behind.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace zezivo::test {

inline int ThreadsOfProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The thread count once it is `expected`, or after about a second the count then. A joined
// thread can still be listed for a moment: the join returns when the system has cleared the
// thread's id, a little before it removes the thread, and a busy machine widens that gap. A
// worker that really outlives its job stays listed.
inline int ThreadsOfProcessSettled(int expected) {
  int n = ThreadsOfProcess();
  for (int i = 0; i < 200 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = ThreadsOfProcess();
  }
  return n;
}

}  // namespace zezivo::test
