// What the print status window costs a job: the refresh the job calls after every row when
// it is throttled (the usual case) and when it does its work (every 250 ms), the preview row,
// and, as the yardstick, printing one 7200-pixel row through the module's job entry points
// with the window up. The window's share of a row is the throttled refresh plus the full
// refresh spread over the rows printed in 250 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/headless/headless_renderer.h"
#include "plugin/module.h"
#include "plugin/uprintstatusform.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zezivo;

// The status window of the module's running job, if any.
Tprintstatusform* StatusWindowOf(Module& module) {
  return module.Job() ? module.Job()->StatusWindow() : nullptr;
}

TJobSettings MidJob() {
  TJobSettings job{};
  job.StatusText.assign("Printing...");
  job.JobName.assign("bench");
  job.PageNumber = 1;
  job.ProgressRows = 10000;
  job.CurrentRow = 2500;
  job.BytesSent = 3 << 20;
  job.XResolution = 720;
  job.YResolution = 720;
  return job;
}

void BM_StatusRefreshThrottled(benchmark::State& state) {
  THeadlessSession session;
  Tprintstatusform form;
  TJobSettings job = MidJob();
  form.RefreshStatus(job, 1, false);  // the next one is due in 250 ms of a clock that stands
  for (auto _ : state) {
    ++job.CurrentRow;
    form.RefreshStatus(job, 1, false);
    benchmark::DoNotOptimize(job.JobDone);
  }
}
BENCHMARK(BM_StatusRefreshThrottled)->Unit(benchmark::kNanosecond);

void BM_StatusRefreshFull(benchmark::State& state) {
  THeadlessSession session;
  Tprintstatusform form;
  TJobSettings job = MidJob();
  for (auto _ : state) {
    ++job.CurrentRow;
    form.RefreshNow();
    form.RefreshStatus(job, 1, false);
    benchmark::DoNotOptimize(job.JobDone);
  }
}
BENCHMARK(BM_StatusRefreshFull)->Unit(benchmark::kMicrosecond);

void BM_StatusPreviewRow(benchmark::State& state) {
  THeadlessSession session;
  Tprintstatusform form;
  form.SetPreviewSize(210, 200);
  std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(210 * 200 + 8));
  for (std::size_t c = 0; c < buffers.size(); ++c)
    for (std::size_t i = 0; i < buffers[c].size(); ++i)
      buffers[c][i] = static_cast<uint8_t>((i * (c + 3)) & 0xFF);
  int p = 0;
  for (auto _ : state) {
    form.DrawPreviewRow(p, buffers);
    p = (p + 1) % 200;
  }
}
BENCHMARK(BM_StatusPreviewRow)->Unit(benchmark::kMicrosecond);

constexpr int kWidth = 7200;

// One row of the job (conversion, screening, coding, writing into a printer file) with the
// status window refreshing on the real clock, as in a job.
void BM_RowWithStatusWindow(benchmark::State& state) {
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Application().SetClock({});
  Module module;
  module.ShowMessage = [](const std::string&) {};
  module.DriverData().DitherMethod = 1;
  module.DriverData().InkSet = 0;
  module.SetDatatype(kItemOutputFile, env.root().file("bench.prn"));
  const int32_t height = 1 << 30;
  if (module.PreparePrintJob(kWidth, height, kWidth, "bench", 1, height) != 0 ||
      module.OpenPrinter() != 0 || module.StartDoc("bench") != 0 || !StatusWindowOf(module)) {
    state.SkipWithError("the job could not start");
    return;
  }
  module.StartPage(1);
  std::vector<uint8_t> b(kWidth), g(kWidth), r(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    const double u = double(x) / kWidth;
    r[x] = static_cast<uint8_t>(std::lround(255 * (0.5 + 0.4 * std::sin(9 * u))));
    g[x] = static_cast<uint8_t>(std::lround(255 * (0.5 + 0.4 * std::cos(7 * u))));
    b[x] = static_cast<uint8_t>(std::lround(255 * u));
  }
  int32_t index = 0;
  for (auto _ : state) {
    if (module.PrintRow(b.data(), g.data(), r.data(), -1, kWidth, nullptr) != 0 ||
        module.PrintRow(b.data(), g.data(), r.data(), index, kWidth, nullptr) != 0) {
      state.SkipWithError("a row failed");
      break;
    }
    ++index;
  }
  module.EndPage();
  module.EndDoc();
  module.ClosePrinter();
  module.FinalizePrintJob();
}
BENCHMARK(BM_RowWithStatusWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
