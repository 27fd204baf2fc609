// The job's thread count (ZEZIVO_THREADS, the registry value, the cores) and print jobs with
// worker threads: the same printer file and status texts as on one thread, also for a job
// stopped mid-way and a job whose writes fail; no thread is left when the job is finalised.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "plugin/job_threads.h"
#include "plugin/module.h"
#include "profiles/upaths.h"
#include "tests/support/process_threads.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sets or clears ZEZIVO_THREADS for the life of the object.
class ThreadsVariable {
 public:
  explicit ThreadsVariable(const char* value) {
    if (const char* old = std::getenv(kJobThreadsVariable)) saved_ = old;
    if (value)
      setenv(kJobThreadsVariable, value, 1);
    else
      unsetenv(kJobThreadsVariable);
  }
  ~ThreadsVariable() {
    if (saved_)
      setenv(kJobThreadsVariable, saved_->c_str(), 1);
    else
      unsetenv(kJobThreadsVariable);
  }

 private:
  std::optional<std::string> saved_;
};

TEST(JobThreadsTest, CountsFromText) {
  struct Case {
    const char* text;
    int32_t count;
  };
  for (const Case& c : {Case{"1", 1}, Case{"8", 8}, Case{"64", 64}, Case{"1000", kMaxJobThreads},
                        Case{"0", 0}, Case{"-2", 0}, Case{"", 0}, Case{"4x", 0}, Case{" 4", 0},
                        Case{"four", 0}, Case{"99999999999999999999", 0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseThreadCount(c.text), c.count);
  }
}

TEST(JobThreadsTest, VariableBeforeRegistryBeforeCores) {
  test::IsolatedEnvironment env;
  TRegistry registry;
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  struct Case {
    const char* variable;  // nullptr: not set
    const char* value;     // nullptr: no registry value
    int32_t count;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, cores}, {nullptr, "3", 3},        {"5", "3", 5}, {"0", "3", 3},
      {"x", nullptr, cores},     {nullptr, "none", cores},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " / " + (c.value ? c.value : "-"));
    const ThreadsVariable variable(c.variable);
    if (c.value)
      registry.WriteString(kProductKey, kJobThreadsValue, c.value);
    else
      registry.DeleteValue(kProductKey, kJobThreadsValue);
    EXPECT_EQ(JobThreadCount(registry), c.count);
  }
}

// One RGB row of a smooth, colourful picture as the host hands it over.
struct Rows {
  Bytes b, g, r;
};
Rows PictureRow(int width, int y) {
  Rows rows{Bytes(std::size_t(width)), Bytes(std::size_t(width)), Bytes(std::size_t(width))};
  for (int x = 0; x < width; ++x) {
    rows.r[std::size_t(x)] = static_cast<uint8_t>(x * 255 / (width - 1));
    rows.g[std::size_t(x)] = static_cast<uint8_t>((x * 3 + y * 5) % 256);
    rows.b[std::size_t(x)] = static_cast<uint8_t>(255 - y * 2 % 256);
  }
  return rows;
}

struct JobSettings {
  int32_t dither = 0;
  int32_t inkSet = 0;
  int32_t dotStyle = 0;
  int32_t noise = 0;
};

// How the host hands the rows over.
struct HostPattern {
  int prints = 1;            // row calls per delivered row (a bitmap print repeats rows)
  int shortEvery = 0;        // every n-th row (n > 0) is delivered shorter than the image
  bool readBuffers = false;  // the row buffers are read after every delivery
};

// What the host sees of a job: the file and the status text after every step.
struct JobResult {
  Bytes file;
  std::vector<std::string> status;
  std::vector<int> results;
  int32_t bytesSent = 0;       // as the status window shows it at the end
  std::vector<Bytes> buffers;  // the row buffers after each delivery, when read
};

class JobThreadsJobTest : public ::testing::Test {
 protected:
  // The job with the thread count from the registry, in the host's order; `stopAfter` rows
  // are printed (a host stops so when the user aborts), `fileLimit` > 0 lets the process
  // write no more than that many bytes into a file once the rows begin.
  JobResult Run(int threads, const JobSettings& s, int width, int height, int stopAfter,
                rlim_t fileLimit = 0, const HostPattern& host = {}) {
    module.Registry().WriteString(kProductKey, kJobThreadsValue, std::to_string(threads));
    module.DriverData().DitherMethod = s.dither;
    module.DriverData().InkSet = s.inkSet;
    module.DriverData().DotStyle = s.dotStyle;
    module.DriverData().NoiseAmount = s.noise;
    const std::string path = env.root().file("job" + std::to_string(threads) + ".prn");
    module.SetDatatype(kItemOutputFile, path);
    JobResult result;
    auto note = [&](int rc) {
      result.results.push_back(rc);
      result.status.push_back(module.JobSettings().StatusText.str());
    };
    note(module.PreparePrintJob(width, height, width, "job", 1, height));
    EXPECT_EQ(module.Job()->Engine().RowThreads(), threads);
    note(module.OpenPrinter());
    note(module.StartDoc("job"));
    note(module.StartPage(1));
    {
      std::optional<LimitFileSize> limit;
      if (fileLimit > 0) limit.emplace(fileLimit);
      for (int y = 0, index = 0; y < stopAfter; ++y) {
        Rows rows = PictureRow(width, y);
        const bool shortRow = host.shortEvery > 0 && y % host.shortEvery == host.shortEvery - 1;
        const int length = shortRow ? width / 3 : width;
        note(module.PrintRow(rows.b.data(), rows.g.data(), rows.r.data(), -1, length, nullptr));
        if (host.readBuffers)
          for (const Bytes& buffer : module.Job()->RowBuffers()) result.buffers.push_back(buffer);
        for (int k = 0; k < host.prints && result.results.back() == 0; ++k)
          note(module.PrintRow(rows.b.data(), rows.g.data(), rows.r.data(), index++, width,
                               nullptr));
        if (result.results.back() != 0) break;
      }
      note(module.EndPage());
      note(module.EndDoc());
    }
    module.ClosePrinter();
    note(module.Status());
    result.bytesSent = module.JobSettings().BytesSent;
    module.FinalizePrintJob();
    result.file = ReadBytes(path);
    EXPECT_EQ(test::ThreadsOfProcessSettled(threadsBefore), threadsBefore)
        << "a worker outlived the job";
    return result;
  }

  struct LimitFileSize {
    rlimit old{};
    void (*handler)(int) = nullptr;
    explicit LimitFileSize(rlim_t bytes) {
      getrlimit(RLIMIT_FSIZE, &old);
      handler = signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
      rlimit small = old;
      small.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    ~LimitFileSize() {
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, handler);
    }
  };

  void SetUp() override {
    module.ShowMessage = [](const std::string&) {};
    threadsBefore = test::ThreadsOfProcess();
  }

  test::IsolatedEnvironment env;
  const ThreadsVariable variable{nullptr};
  Module module;
  int threadsBefore = 0;
};

TEST_F(JobThreadsJobTest, SameFileAndStatusForEveryThreadCount) {
  struct Case {
    const char* name;
    JobSettings settings;
    int width = 333;
  };
  const std::vector<Case> cases = {
      {"error diffusion", {.dither = 0, .noise = 8}},
      // Rows long enough that a thread with one or two planes cuts them into segments.
      {"error diffusion, long rows", {.dither = 0, .noise = 8}, 2100},
      {"error diffusion, long rows without noise", {.dither = 0, .noise = 0}, 2100},
      {"ordered dither", {.dither = 1, .noise = 4}},
      {"fine screen, ink set 2", {.dither = 2, .inkSet = 2}},
      {"clustered, ink set 4, variable dots", {.dither = 3, .inkSet = 4, .dotStyle = 3}},
      {"error diffusion, ink set 3, variable dots",
       {.dither = 0, .inkSet = 3, .dotStyle = 4, .noise = 6}},
      {"multi-custom screens, ink set 5", {.dither = 5, .inkSet = 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult one = Run(1, c.settings, c.width, 30, 30);
    ASSERT_GT(one.file.size(), 1000u);
    for (int threads : {2, 16}) {
      SCOPED_TRACE(threads);
      const JobResult many = Run(threads, c.settings, c.width, 30, 30);
      EXPECT_TRUE(many.file == one.file) << "the printer files differ";
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.results, one.results);
      EXPECT_EQ(many.bytesSent, one.bytesSent);
    }
  }
}

// Rows of a tall picture, whose status preview takes only some of them, go to the row
// threads unconverted; rows delivered once and printed several times, rows shorter than
// the image (the rest of the row buffers stays from the rows before) and row buffers read
// by the host between rows give what one thread gives.
TEST_F(JobThreadsJobTest, RowsConvertedByTheThreadsPrintAsOnOneThread) {
  struct Case {
    const char* name;
    JobSettings settings;
    HostPattern host;
  };
  const std::vector<Case> cases = {
      {"error diffusion", {.dither = 0, .noise = 8}, {}},
      {"ordered dither, rows printed twice", {.dither = 1, .noise = 4}, {.prints = 2}},
      {"error diffusion, ink set 2, short rows",
       {.dither = 0, .inkSet = 2, .noise = 3},
       {.shortEvery = 5}},
      {"clustered, ink set 4, short rows printed three times",
       {.dither = 3, .inkSet = 4, .dotStyle = 3},
       {.prints = 3, .shortEvery = 4}},
      {"error diffusion, buffers read", {.dither = 0}, {.shortEvery = 6, .readBuffers = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult one = Run(1, c.settings, 301, 100000, 90, 0, c.host);
    ASSERT_GT(one.file.size(), 1000u);
    for (int threads : {2, 5, 16}) {
      SCOPED_TRACE(threads);
      const JobResult many = Run(threads, c.settings, 301, 100000, 90, 0, c.host);
      EXPECT_TRUE(many.file == one.file) << "the printer files differ";
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.results, one.results);
      EXPECT_EQ(many.bytesSent, one.bytesSent);
      EXPECT_TRUE(many.buffers == one.buffers) << "the row buffers differ";
    }
  }
}

// The host stops sending rows (the user aborted): the rows handed in are in the file, as on
// one thread, and the job ends with the same texts.
TEST_F(JobThreadsJobTest, StoppedJobEndsAsOnOneThread) {
  const JobSettings s{.dither = 0, .noise = 8};
  const JobResult one = Run(1, s, 700, 200, 37);
  const JobResult many = Run(8, s, 700, 200, 37);
  EXPECT_TRUE(many.file == one.file) << "the printer files differ";
  EXPECT_EQ(many.status, one.status);
  EXPECT_EQ(many.results, one.results);
  EXPECT_EQ(many.bytesSent, one.bytesSent);
}

// The disk refuses the file: a later row fails with "Print Error Detected!" and no printer
// file is left, with threads as without.
TEST_F(JobThreadsJobTest, FailedWriteIsAPrintErrorWithThreads) {
  const JobSettings s{.dither = 1, .noise = 8};
  for (int threads : {1, 6}) {
    SCOPED_TRACE(threads);
    const JobResult r = Run(threads, s, 3000, 400, 400, 100000);
    ASSERT_GE(r.results.size(), 3u);
    // The last row call failed, and the end of the document reports the failure.
    const std::size_t lastRow = r.results.size() - 4;
    EXPECT_EQ(r.results[lastRow], 1);
    EXPECT_EQ(r.status[lastRow], kStatusPrintError);
    EXPECT_NE(r.results[r.results.size() - 2], 0) << "the end of the document looked fine";
    EXPECT_TRUE(r.file.empty());
    EXPECT_FALSE(
        std::filesystem::exists(env.root().file("job" + std::to_string(threads) + ".prn")));
  }
}

}  // namespace
}  // namespace zezivo
