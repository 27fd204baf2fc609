// The module's start-up as the RIP host meets it: loading the module (dlopen with every symbol
// bound, as the host loads it) and Initialize_Plugin. Each iteration forks a child that does
// both in a settings folder of the benchmark's own and times them itself; the iteration's time
// is the child's load + initialisation (manual time), not the fork. The benchmark links none
// of the libraries the module brings, so each child loads them afresh, as a host starting
// does. Counters: load_ms and init_ms, the two parts.
//
// The module is the one of this build (or $ZEZIVO_MODULE).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string ModulePath() {
  if (const char* env = std::getenv("ZEZIVO_MODULE"); env && *env) return env;
  return std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
}

struct StartUp {
  double loadSeconds = 0;
  double initSeconds = 0;
  int failed = 1;
};

// In the child: load, initialise, report through `fd`.
[[noreturn]] void RunChild(const std::string& path, int fd) {
  using Clock = std::chrono::steady_clock;
  StartUp r;
  const auto t0 = Clock::now();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto t1 = Clock::now();
  if (module) {
    if (auto* init = reinterpret_cast<void (*)()>(dlsym(module, "Initialize_Plugin"))) {
      init();
      const auto t2 = Clock::now();
      r.loadSeconds = std::chrono::duration<double>(t1 - t0).count();
      r.initSeconds = std::chrono::duration<double>(t2 - t1).count();
      r.failed = 0;
    }
  }
  const ssize_t n = write(fd, &r, sizeof r);
  _exit(n == sizeof r ? 0 : 1);
}

void BM_ModuleStartUp(benchmark::State& state) {
  const std::string path = ModulePath();
  char folder[] = "/tmp/zezivo-startup-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("QUILLMONT_HOME", folder, 1);
  setenv("QUILLMONT_HOST_DIR", folder, 1);
  double load = 0, init = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      RunChild(path, fds[1]);
    }
    close(fds[1]);
    StartUp r;
    const bool got = child > 0 && read(fds[0], &r, sizeof r) == sizeof r;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!got || r.failed) {
      state.SkipWithError(("the module did not start: " + path).c_str());
      break;
    }
    state.SetIterationTime(r.loadSeconds + r.initSeconds);
    load += r.loadSeconds;
    init += r.initSeconds;
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["load_ms"] = 1000 * load / n;
  state.counters["init_ms"] = 1000 * init / n;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ModuleStartUp)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
