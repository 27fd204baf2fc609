// The whole row pipeline of a job through the module's own job entry points: conversion
// through the tables, screening, level split, packing, run-length coding and the write into
// a printer file. Four planes (ink set 0), a 7200-pixel row of a smooth photo-like picture,
// on 1, 2, 4, 8, 12, 14 and 16 threads of the row pipeline. items_per_second is input pixels per
// second; switches/row is the context switches of the whole process per row (threads put to
// sleep and woken, or pushed off their processor; preempted/row counts those pushed off) and
// cpu_us/row the processor time of all its threads per row: figures of the pipeline's
// hand-offs and of time spent waiting busily, which a busy machine disturbs far less than
// the rate.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/module.h"
#include "tests/support/temp_dir.h"

namespace {

struct Usage {
  long switches;
  long preempted;  // involuntary switches: a runnable thread pushed off its processor
  double cpuSeconds;
};
Usage ProcessUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
  return {usage.ru_nvcsw + usage.ru_nivcsw, usage.ru_nivcsw,
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

constexpr int kWidth = 7200;
constexpr int kRows = 64;  // distinct picture rows, printed in turn

// Smooth, photo-like: slow colour gradients with soft highlights and shadows.
struct Picture {
  Picture() : b(kRows), g(kRows), r(kRows) {
    for (int y = 0; y < kRows; ++y) {
      b[y].resize(kWidth);
      g[y].resize(kWidth);
      r[y].resize(kWidth);
      for (int x = 0; x < kWidth; ++x) {
        const double u = double(x) / kWidth, v = double(y) / kRows;
        const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v) * std::cos(3.0 * v - 2.0 * u);
        auto px = [](double t) {
          return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
        };
        r[y][x] = px(0.2 + 0.7 * shade * (1 - u * 0.5));
        g[y][x] = px(0.15 + 0.6 * shade + 0.2 * v);
        b[y][x] = px(0.1 + 0.5 * (1 - shade) + 0.3 * u);
      }
    }
  }
  std::vector<std::vector<uint8_t>> b, g, r;
};

void BM_RowPipeline(benchmark::State& state) {
  static const Picture picture;
  zezivo::test::IsolatedEnvironment env;
  setenv("ZEZIVO_THREADS", std::to_string(state.range(1)).c_str(), 1);
  zezivo::Module module;
  module.ShowMessage = [](const std::string&) {};
  module.DriverData().DitherMethod = static_cast<int32_t>(state.range(0));
  module.DriverData().InkSet = 0;
  module.SetDatatype(zezivo::kItemOutputFile, env.root().file("bench.prn"));
  const int32_t height = 1 << 30;
  if (module.PreparePrintJob(kWidth, height, kWidth, "bench", 1, height) != 0 ||
      module.OpenPrinter() != 0 || module.StartDoc("bench") != 0) {
    state.SkipWithError("the job could not start");
    return;
  }
  module.StartPage(1);
  int32_t index = 0;
  const Usage before = ProcessUsage();
  for (auto _ : state) {
    const int y = index % kRows;
    const uint8_t* b = picture.b[y].data();
    const uint8_t* g = picture.g[y].data();
    const uint8_t* r = picture.r[y].data();
    if (module.PrintRow(b, g, r, -1, kWidth, nullptr) != 0 ||
        module.PrintRow(b, g, r, index, kWidth, nullptr) != 0) {
      state.SkipWithError("a row failed");
      break;
    }
    ++index;
  }
  const Usage after = ProcessUsage();
  module.EndPage();
  module.EndDoc();
  module.ClosePrinter();
  module.FinalizePrintJob();
  state.SetItemsProcessed(state.iterations() * kWidth);
  state.counters["Mpx/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth / 1e6, benchmark::Counter::kIsRate);
  const double rows = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["switches/row"] = double(after.switches - before.switches) / rows;
  state.counters["preempted/row"] = double(after.preempted - before.preempted) / rows;
  state.counters["cpu_us/row"] = 1e6 * (after.cpuSeconds - before.cpuSeconds) / rows;
}
BENCHMARK(BM_RowPipeline)
    ->ArgsProduct({{0, 1}, {1, 2, 3, 4, 5, 6, 8, 12, 14, 16}})
    ->ArgNames({"dither", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
