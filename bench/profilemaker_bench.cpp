// The profile maker on one thread against Argyll's colprof -qm (the peer), on the same
// measurement file in the same run: the file named by ZEZIVO_BENCH_TI3, else the FOGRA39L
// characterisation data of icc-profiles-free. colprof runs as a child process (the Debian
// package argyll); without it only our own figure is given. Each iteration takes tens of
// seconds: run with --benchmark_min_time=1 and alternate repetitions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/profilemaker/profile_maker.h"

extern char** environ;

namespace zezivo {
namespace {

std::string MeasurementFile() {
  const char* named = std::getenv("ZEZIVO_BENCH_TI3");
  return named != nullptr ? named : "/usr/share/color/icc/FOGRA39L.ti3";
}

// A private folder for the made files, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zezivo-bench-pm-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_MakeProfileOneThread(benchmark::State& state) {
  const std::string ti3 = MeasurementFile();
  std::error_code ec;
  if (!std::filesystem::exists(ti3, ec)) {
    state.SkipWithError("no measurement file (ZEZIVO_BENCH_TI3, or the package icc-profiles-free)");
    return;
  }
  const TMeasurementSet set = ReadCgatsFile(ti3);
  const TempFolder folder;
  TMakeProfileOptions options;
  options.OutputPath = (folder.path() / "bench.icc").string();
  options.Threads = 1;
  for (auto _ : state) {
    const TProfileReport report = MakeProfile(set, options);
    benchmark::DoNotOptimize(report.InGamutNodes);
  }
  state.SetLabel(std::filesystem::path(ti3).filename().string());
}
BENCHMARK(BM_MakeProfileOneThread)->Unit(benchmark::kSecond)->UseRealTime();

// colprof -qm (quick, matrix-free cLUT profile) of a copy of the same file, as a child process
// with its output thrown away; the wall time of the child counts.
void BM_ArgyllColprofQm(benchmark::State& state) {
  const std::string ti3 = MeasurementFile();
  std::error_code ec;
  if (!std::filesystem::exists(ti3, ec)) {
    state.SkipWithError("no measurement file (ZEZIVO_BENCH_TI3, or the package icc-profiles-free)");
    return;
  }
  const TempFolder folder;
  const std::filesystem::path base = folder.path() / "peer";
  std::filesystem::copy_file(ti3, base.string() + ".ti3", ec);
  if (ec) {
    state.SkipWithError("the measurement file could not be copied");
    return;
  }
  std::string name = base.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>("colprof"),
                    const_cast<char*>("-qm"),
                    const_cast<char*>("-D"),
                    const_cast<char*>("peer"),
                    name.data(),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "colprof", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("colprof not found (the Debian package argyll)");
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("colprof failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetLabel(std::filesystem::path(ti3).filename().string());
}
BENCHMARK(BM_ArgyllColprofQm)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace zezivo
