// The row pipeline behind the engine's PrintRow: the same printer file for 1, 2 and 16
// threads for every method, ink set and dot size; rows written in order through the engine;
// a failure in a worker reaches the job's thread; a job dropped mid-way leaves no file.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/row_pipeline.h"
#include "platform/core/errors.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/process_threads.h"

namespace zezivo {
namespace {

using test::Bytes;
using test::TJobSetup;

// Smooth waves per plane, different in every row, with paper white and full ink in places.
void FillPictureRow(TPrintEngine_Generic& engine, int row) {
  engine.ClearPlanes();
  const int width = engine.Row->Width;
  for (int p = 0; p < engine.Row->ChannelCount; ++p)
    for (int x = 0; x < width; ++x) {
      const double v = 127.5 + 160.0 * std::sin(x * 0.05 + p * 1.3 + row * 0.11) *
                                   std::cos(x * 0.013 - p * 0.7 + row * 0.02);
      engine.Row->Planes[std::size_t(p)][std::size_t(x)] =
          static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
}

struct TThreadedJob {
  TJobSetup setup;
  int32_t noise = 0;
  std::array<double, kMaxPlanes> angles{};
  int rows = 40;
  // From row `switchAt` on, the job screens with method `switchTo`.
  int switchAt = -1;
  int32_t switchTo = 0;
};

// The job into a printer file with `threads` row threads; the file's bytes.
Bytes PrintJob(const TThreadedJob& job, int threads, const test::ScratchFolder& folder) {
  Screening screening;
  auto engine = test::MakeEngine(screening, job.setup);
  screening.SetNoise(job.noise);
  engine->SetScreenAngles(job.angles);
  engine->SetRowThreads(threads);
  EXPECT_EQ(engine->RowThreads(), std::max(threads, 1));
  const std::string path = folder.Path("job" + std::to_string(threads) + ".prn");
  EXPECT_TRUE(engine->Open(-1, "job", path)) << engine->LastError.Text;
  engine->WriteHeader();
  for (int r = 0; r < job.rows; ++r) {
    if (r == job.switchAt) engine->SetDitherMode(job.switchTo);
    FillPictureRow(*engine, r);
    engine->Row->Direction = -engine->Row->Direction;
    engine->Row->RowIndex = r;
    engine->PrintRow(*engine->Row);
  }
  EXPECT_EQ(engine->WriteTrailer(), 0);
  EXPECT_TRUE(engine->Close()) << engine->LastError.Text;
  return test::ReadBytes(path);
}

TEST(RowPipelineTest, SameBytesForEveryThreadCount) {
  const std::array<double, kMaxPlanes> turned = {15, 75, 0, 45, 90, 30, 60, 10};
  struct Case {
    const char* name;
    TThreadedJob job;
  };
  const std::vector<Case> cases = {
      {"error diffusion", {.setup = {.DitherMode = 0, .Width = 300}}},
      {"error diffusion, noise", {.setup = {.DitherMode = 0, .Width = 301}, .noise = 12}},
      {"error diffusion, ink set 4, 2-bit dots",
       {.setup = {.InkSet = 4, .DotStyle = 3, .DitherMode = 0, .Width = 257}, .noise = 5}},
      {"error diffusion, ink set 2", {.setup = {.InkSet = 2, .DitherMode = 0, .Width = 200}}},
      {"error diffusion, one pixel", {.setup = {.DitherMode = 0, .Width = 1}, .rows = 9}},
      {"ordered", {.setup = {.DitherMode = 1, .Width = 300}, .noise = 8}},
      {"ordered, turned", {.setup = {.DitherMode = 1, .Width = 333}, .angles = turned}},
      {"fine screen, ink set 3",
       {.setup = {.InkSet = 3, .DitherMode = 2, .Width = 250}, .noise = 4, .angles = turned}},
      {"clustered, ink set 1, 360 dpi",
       {.setup = {.InkSet = 1, .DitherMode = 3, .XResolution = 360, .Width = 190}}},
      {"custom screen, ink set 5", {.setup = {.InkSet = 5, .DitherMode = 4, .Width = 220}}},
      {"multi-custom screens, ink set 4, 2-bit dots",
       {.setup = {.InkSet = 4, .DotStyle = 4, .DitherMode = 5, .Width = 180},
        .noise = 6,
        .angles = turned}},
      {"empty rows", {.setup = {.DitherMode = 0, .Width = 0}, .rows = 5}},
      // Threshold rows go to the workers another way than diffusion rows until the first
      // diffusion row: a job that changes methods mid-way crosses from one to the other.
      {"ordered, then error diffusion",
       {.setup = {.DitherMode = 1, .Width = 310}, .noise = 3, .switchAt = 23, .switchTo = 0}},
      {"error diffusion, then ordered",
       {.setup = {.DitherMode = 0, .Width = 290}, .switchAt = 17, .switchTo = 1}},
      {"clustered, then error diffusion from the first row",
       {.setup = {.DitherMode = 3, .Width = 150}, .switchAt = 0, .switchTo = 0}},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes one = PrintJob(c.job, 1, folder);
    ASSERT_GT(one.size(), 60u);
    for (int threads : {2, 16}) {
      SCOPED_TRACE(threads);
      EXPECT_TRUE(PrintJob(c.job, threads, folder) == one) << "the bytes differ";
    }
  }
}

// Runs with the calling thread (and the threads it starts) held to `count` of the processors
// it may use; restores the old set.
class TProcessorLimit {
 public:
  explicit TProcessorLimit(int count) {
    EXPECT_EQ(sched_getaffinity(0, sizeof old_, &old_), 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0, left = count; cpu < CPU_SETSIZE && left > 0; ++cpu)
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &set);
        --left;
      }
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  }
  ~TProcessorLimit() { sched_setaffinity(0, sizeof old_, &old_); }
  static int Usable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  }

 private:
  cpu_set_t old_;
};

// Workers beyond the processors only take turns with the job's thread: a job that asks for
// more gets one per processor but one, at least one, and the same bytes.
TEST(RowPipelineTest, NoMoreWorkersThanProcessorsBesideTheJob) {
  const int usable = TProcessorLimit::Usable();
  ASSERT_GT(usable, 0);
  struct Case {
    int processors;  // the processors the job may use
    int threads;     // asked for
  };
  const std::vector<Case> cases = {{1, 16}, {2, 16}, {2, 2}, {3, 2}, {4, 16}, {4, 3}, {usable, 64}};
  const TThreadedJob job{.setup = {.DitherMode = 0, .Width = 240}, .noise = 3, .rows = 12};
  test::ScratchFolder folder;
  const Bytes one = PrintJob(job, 1, folder);
  for (const Case& c : cases) {
    if (c.processors > usable) continue;
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.threads) +
                 " threads");
    const TProcessorLimit limit(c.processors);
    ASSERT_EQ(TProcessorLimit::Usable(), c.processors);
    Screening screening;
    auto engine = test::MakeEngine(screening, job.setup);
    TRowPipeline pipeline(*engine, c.threads);
    EXPECT_EQ(pipeline.Threads(), c.threads);
    EXPECT_EQ(pipeline.Workers(), std::clamp(c.processors - 1, 1, c.threads));
    EXPECT_TRUE(PrintJob(job, c.threads, folder) == one) << "the bytes differ";
  }
}

// More rows than the pipeline holds: the job's thread waits for the oldest, and the byte
// count grows as rows are written, in order.
TEST(RowPipelineTest, RowsAreWrittenInOrderWhileTheJobGoesOn) {
  test::ScratchFolder folder;
  Screening screening;
  auto engine = test::MakeEngine(screening, {.DitherMode = 0, .Width = 500});
  engine->SetRowThreads(3);
  ASSERT_TRUE(engine->Open(-1, "job", folder.Path("job.prn")));
  engine->WriteHeader();
  const int32_t header = engine->BytesWritten;
  int32_t last = header;
  for (int r = 0; r < 200; ++r) {
    FillPictureRow(*engine, r);
    engine->PrintRow(*engine->Row);
    EXPECT_GE(engine->BytesWritten, last);
    last = engine->BytesWritten;
  }
  EXPECT_GT(last, header) << "no row was written before the end";
  engine->DrainRows();
  EXPECT_GT(engine->BytesWritten, last);
  EXPECT_EQ(engine->WriteTrailer(), 0);
  EXPECT_TRUE(engine->Close());
}

// A row that cannot be encoded (a plane order outside the row) fails in a worker; the job's
// thread learns of it at its next call, and the job ends without a printer file.
TEST(RowPipelineTest, FailureInAWorkerReachesTheJob) {
  test::ScratchFolder folder;
  Screening screening;
  auto engine = test::MakeEngine(screening, {.DitherMode = 1, .Width = 100});
  engine->SetRowThreads(4);
  const std::string path = folder.Path("job.prn");
  ASSERT_TRUE(engine->Open(-1, "job", path));
  engine->WriteHeader();
  engine->Row->Order[0] = 7;  // only four planes
  bool thrown = false;
  for (int r = 0; r < 100 && !thrown; ++r) {
    FillPictureRow(*engine, r);
    try {
      engine->PrintRow(*engine->Row);
    } catch (const ZAssertError&) {
      thrown = true;
    }
  }
  if (!thrown) {
    EXPECT_THROW(engine->DrainRows(), ZAssertError);
  }
  EXPECT_EQ(engine->WriteTrailer(), 1);
  EXPECT_FALSE(engine->LastError.Text.empty());
  EXPECT_FALSE(engine->Close());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// An engine destroyed in the middle of a job (the job was abandoned) stops its workers and
// leaves no printer file.
TEST(RowPipelineTest, AbandonedJobLeavesNoThreadAndNoFile) {
  test::ScratchFolder folder;
  const int before = test::ThreadsOfProcess();
  const std::string path = folder.Path("job.prn");
  {
    Screening screening;
    auto engine = test::MakeEngine(screening, {.DitherMode = 0, .Width = 2000});
    engine->SetRowThreads(8);
    EXPECT_EQ(test::ThreadsOfProcess(), before + 8);
    ASSERT_TRUE(engine->Open(-1, "job", path));
    engine->WriteHeader();
    for (int r = 0; r < 30; ++r) {
      FillPictureRow(*engine, r);
      engine->PrintRow(*engine->Row);
    }
  }
  EXPECT_EQ(test::ThreadsOfProcessSettled(before), before);
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace zezivo
