// The spooler against a real, private CUPS scheduler, and printer files on disk.
#include "platform/spooler/spooler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cups_fixture.h"

namespace zezivo {
namespace {

std::string AllByteValues(int repeat) {
  std::string bytes;
  for (int r = 0; r < repeat; ++r)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One scheduler for the suite with three raw queues; "beta" is the default destination.
class SpoolerQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cupsd_ = new test::PrivateCupsd();
    ok_ = cupsd_->Start() && cupsd_->AddRawQueue("gamma") && cupsd_->AddRawQueue("alpha") &&
          cupsd_->AddRawQueue("beta") && cupsd_->SetDefault("beta");
    if (!ok_) failure_ = cupsd_->Failure();
  }
  static void TearDownTestSuite() {
    delete cupsd_;
    cupsd_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << failure_; }

  static test::PrivateCupsd* cupsd_;
  static bool ok_;
  static std::string failure_;
};
test::PrivateCupsd* SpoolerQueueTest::cupsd_ = nullptr;
bool SpoolerQueueTest::ok_ = false;
std::string SpoolerQueueTest::failure_;

TEST_F(SpoolerQueueTest, PrinterListIsInIndexOrderWithTheDefaultAtMinusOne) {
  TSpoolerError error;
  std::vector<TSpoolerPrinterInfo> printers = SpoolerPrinters(error);
  ASSERT_EQ(error.Code, 0) << error.Text;
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].DeviceName, "alpha");
  EXPECT_EQ(printers[1].DeviceName, "beta");
  EXPECT_EQ(printers[2].DeviceName, "gamma");
  EXPECT_EQ(printers[0].PortName, "capture:" + cupsd_->CaptureFile("alpha"));

  struct Case {
    int32_t index;
    bool found;
    const char* name;
  };
  for (const Case& c : {Case{0, true, "alpha"}, Case{2, true, "gamma"}, Case{-1, true, "beta"},
                        Case{3, false, ""}, Case{-2, false, ""}}) {
    SCOPED_TRACE(c.index);
    TSpoolerPrinterInfo printer;
    bool found = SpoolerPrinterByIndex(c.index, printer, error);
    EXPECT_EQ(found, c.found);
    if (c.found) {
      EXPECT_EQ(printer.DeviceName, c.name);
    } else {
      EXPECT_NE(error.Code, 0);
      EXPECT_FALSE(error.Text.empty());
    }
  }
}

TEST_F(SpoolerQueueTest, RawDocumentArrivesByteForByte) {
  TSpoolerError error;
  auto printer = TSpoolerPrinter::Open("alpha", error);
  ASSERT_NE(printer, nullptr) << error.Text;
  auto document = printer->StartRawDocument("bytes", error);
  ASSERT_NE(document, nullptr) << error.Text;
  // Every byte value, a write of nothing in the middle (it must not end the document), and
  // a block larger than the library's buffers.
  const std::string first = AllByteValues(3);
  const std::string large = AllByteValues(400);
  std::size_t written = 99;
  ASSERT_TRUE(document->Write(first.data(), first.size(), written)) << document->LastError().Text;
  EXPECT_EQ(written, first.size());
  ASSERT_TRUE(document->Write(first.data(), 0, written));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(document->Write(large.data(), large.size(), written));
  ASSERT_TRUE(document->Finish()) << document->LastError().Text;
  EXPECT_TRUE(printer->Close(error));

  std::string bytes;
  ASSERT_TRUE(cupsd_->WaitForCapture("alpha", bytes)) << cupsd_->Failure();
  EXPECT_EQ(bytes, first + large);
}

TEST_F(SpoolerQueueTest, UnknownQueueIsAnErrorWithText) {
  TSpoolerError error;
  auto printer = TSpoolerPrinter::Open("no-such-queue", error);
  EXPECT_EQ(printer, nullptr);
  EXPECT_EQ(error.Code, IPP_STATUS_ERROR_NOT_FOUND);
  EXPECT_FALSE(error.Text.empty());
}

TEST_F(SpoolerQueueTest, CancelledOrAbandonedDocumentNeverPrints) {
  for (bool explicitCancel : {true, false}) {
    SCOPED_TRACE(explicitCancel ? "Cancel" : "destroyed unfinished");
    TSpoolerError error;
    auto printer = TSpoolerPrinter::Open("gamma", error);
    ASSERT_NE(printer, nullptr) << error.Text;
    auto document = printer->StartRawDocument("abandoned", error);
    ASSERT_NE(document, nullptr) << error.Text;
    std::size_t written = 0;
    ASSERT_TRUE(document->Write("half a job", 10, written));
    if (explicitCancel) document->Cancel();
    document.reset();
    printer.reset();
  }
  std::vector<ipp_jstate_t> states = cupsd_->JobStates("gamma");
  ASSERT_EQ(states.size(), 2u);
  for (ipp_jstate_t s : states) EXPECT_EQ(s, IPP_JSTATE_CANCELED);
  EXPECT_FALSE(std::filesystem::exists(cupsd_->CaptureFile("gamma")));
}

TEST(SpoolerSchedulerTest, WriteFailsWhenTheSchedulerDiesMidJob) {
  test::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
  ASSERT_TRUE(cupsd.AddRawQueue("q")) << cupsd.Failure();
  TSpoolerError error;
  auto printer = TSpoolerPrinter::Open("q", error);
  ASSERT_NE(printer, nullptr) << error.Text;
  auto document = printer->StartRawDocument("doomed", error);
  ASSERT_NE(document, nullptr) << error.Text;
  const std::string block = AllByteValues(64);
  std::size_t written = 0;
  ASSERT_TRUE(document->Write(block.data(), block.size(), written));
  cupsd.Kill();
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i)
    failed = !document->Write(block.data(), block.size(), written);
  ASSERT_TRUE(failed);
  EXPECT_EQ(written, 0u);
  EXPECT_NE(document->LastError().Code, 0);
  EXPECT_FALSE(document->LastError().Text.empty());
  EXPECT_FALSE(document->Finish());
}

TEST(SpoolerSchedulerTest, NoSchedulerIsAnErrorNotAnEmptyList) {
  test::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
  cupsd.Stop();
  TSpoolerError error;
  std::vector<TSpoolerPrinterInfo> printers = SpoolerPrinters(error);
  EXPECT_TRUE(printers.empty());
  EXPECT_NE(error.Code, 0);
  EXPECT_FALSE(error.Text.empty());
  EXPECT_EQ(TSpoolerPrinter::Open("q", error), nullptr);
  EXPECT_NE(error.Code, 0);
}

class SpoolerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/zz-spoolfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }
  std::string dir_;
};

TEST_F(SpoolerFileTest, FileTakesItsNameOnlyWhenTheDocumentFinishes) {
  const std::string path = dir_ + "/job.prn";
  TSpoolerError error;
  auto document = StartFileDocument(path, error);
  ASSERT_NE(document, nullptr) << error.Text;
  const std::string bytes = AllByteValues(5);
  std::size_t written = 0;
  ASSERT_TRUE(document->Write(bytes.data(), bytes.size(), written));
  EXPECT_EQ(written, bytes.size());
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(document->Finish()) << document->LastError().Text;
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"job.prn"});  // no temporary file left over
  EXPECT_FALSE(document->Write(bytes.data(), 1, written));  // finished is finished
}

TEST_F(SpoolerFileTest, AbandonedFileLeavesNothingAndKeepsAnOlderFile) {
  const std::string path = dir_ + "/job.prn";
  { std::ofstream(path) << "the good file of yesterday"; }
  for (bool explicitCancel : {true, false}) {
    SCOPED_TRACE(explicitCancel ? "Cancel" : "destroyed unfinished");
    TSpoolerError error;
    auto document = StartFileDocument(path, error);
    ASSERT_NE(document, nullptr) << error.Text;
    std::size_t written = 0;
    ASSERT_TRUE(document->Write("partial", 7, written));
    if (explicitCancel) document->Cancel();
    document.reset();
    EXPECT_EQ(ReadAll(path), "the good file of yesterday");
    EXPECT_EQ(Names(), std::vector<std::string>{"job.prn"});
  }
}

// A print filter writes its printer data to /dev/stdout, a pipe: the bytes must go through
// it, and the pipe must stay a pipe (a temporary file renamed over it would replace it). A
// descriptor the program holds is used as it is, not opened again (the scheduler's pipe
// belongs to another user).
TEST_F(SpoolerFileTest, PipeTargetIsWrittenStraightThrough) {
  signal(SIGPIPE, SIG_IGN);
  const std::string fifo = dir_ + "/out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  struct Case {
    std::string path;
    int reader;
  };
  const std::vector<Case> cases = {
      {fifo, open(fifo.c_str(), O_RDONLY | O_NONBLOCK)},
      {"/dev/fd/" + std::to_string(held[1]), held[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_GE(c.reader, 0);
    TSpoolerError error;
    auto document = StartFileDocument(c.path, error);
    ASSERT_NE(document, nullptr) << error.Text;
    const std::string bytes = AllByteValues(8);  // within one pipe buffer
    std::size_t written = 0;
    ASSERT_TRUE(document->Write(bytes.data(), bytes.size(), written)) << document->LastError().Text;
    EXPECT_EQ(written, bytes.size());
    ASSERT_TRUE(document->Finish()) << document->LastError().Text;
    std::string received(bytes.size() + 1, '\0');
    const ssize_t n = read(c.reader, received.data(), received.size());
    close(c.reader);
    ASSERT_EQ(n, static_cast<ssize_t>(bytes.size()));
    received.resize(static_cast<std::size_t>(n));
    EXPECT_TRUE(received == bytes);
  }
  // The held descriptor stays open for its owner.
  EXPECT_EQ(write(held[1], "x", 1), -1);  // its reader is closed now: EPIPE, not EBADF
  EXPECT_EQ(errno, EPIPE);
  close(held[1]);
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"out.fifo"});
}

// Renaming the finished file over a symbolic link would replace the link (with enough
// rights, /dev/stdout itself); the file it points at gets the bytes instead.
TEST_F(SpoolerFileTest, LinkStaysAndItsFileGetsTheBytes) {
  const std::string file = dir_ + "/real.prn", link = dir_ + "/link.prn";
  { std::ofstream(file) << "old"; }
  std::filesystem::create_symlink(file, link);
  TSpoolerError error;
  auto document = StartFileDocument(link, error);
  ASSERT_NE(document, nullptr) << error.Text;
  const std::string bytes = AllByteValues(3);
  std::size_t written = 0;
  ASSERT_TRUE(document->Write(bytes.data(), bytes.size(), written));
  ASSERT_TRUE(document->Finish()) << document->LastError().Text;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(file), bytes);
}

// The many small writes of a job reach the disk in blocks: nothing before a block is full or
// the document is flushed, and the file holds every byte in order whatever the sizes.
TEST_F(SpoolerFileTest, SmallWritesReachTheFileInBlocksInOrder) {
  const std::string path = dir_ + "/job.prn";
  TSpoolerError error;
  auto document = StartFileDocument(path, error);
  ASSERT_NE(document, nullptr) << error.Text;
  auto temporarySize = [&] {
    std::uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) size += e.file_size();
    return size;
  };
  std::string expected;
  auto write = [&](std::size_t size) {
    std::string piece(size, '\0');
    for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>((expected.size() + i) * 7);
    std::size_t written = 0;
    ASSERT_TRUE(document->Write(piece.data(), piece.size(), written));
    EXPECT_EQ(written, size);
    expected += piece;
  };
  for (int i = 0; i < 100; ++i) write(19);
  EXPECT_EQ(temporarySize(), 0u) << "small writes went to the disk one by one";
  ASSERT_TRUE(document->Flush());
  EXPECT_EQ(temporarySize(), expected.size());
  // Pieces that fill blocks, one larger than a block, and a tail left for Finish.
  for (std::size_t size : {100000u, 200000u, 70000u, 1u, 600000u, 3u, 65536u, 12345u}) write(size);
  ASSERT_TRUE(document->Finish()) << document->LastError().Text;
  EXPECT_EQ(ReadAll(path), expected);
}

// A block that the disk refuses (here: beyond the file size limit of the process) fails the
// write or the flush that sends it, and the document leaves no file behind.
TEST_F(SpoolerFileTest, RefusedBlockFailsTheDocument) {
  struct LimitFileSize {
    rlimit old{};
    void (*handler)(int) = nullptr;
    LimitFileSize() {
      getrlimit(RLIMIT_FSIZE, &old);
      handler = signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
      rlimit small = old;
      small.rlim_cur = 100000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    ~LimitFileSize() {
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, handler);
    }
  };
  for (bool flushAtEnd : {false, true}) {
    SCOPED_TRACE(flushAtEnd ? "the last block at Finish" : "a full block");
    const std::string path = dir_ + "/job.prn";
    TSpoolerError error;
    auto document = StartFileDocument(path, error);
    ASSERT_NE(document, nullptr) << error.Text;
    const LimitFileSize limit;
    const std::string piece(1000, 'x');
    std::size_t written = 0;
    bool ok = true;
    const int pieces = flushAtEnd ? 150 : 2000;
    for (int i = 0; i < pieces && ok; ++i)
      ok = document->Write(piece.data(), piece.size(), written);
    if (flushAtEnd) {
      EXPECT_TRUE(ok) << "150 kB fit in the first block";
      ok = document->Finish();
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(document->LastError().Code, 0);
    EXPECT_FALSE(document->LastError().Text.empty());
    document.reset();
    EXPECT_TRUE(Names().empty());
  }
}

TEST_F(SpoolerFileTest, FileThatCannotBeCreatedIsAnError) {
  for (const std::string& path : {dir_ + "/missing/job.prn", std::string()}) {
    SCOPED_TRACE(path);
    TSpoolerError error;
    EXPECT_EQ(StartFileDocument(path, error), nullptr);
    EXPECT_NE(error.Code, 0);
    EXPECT_FALSE(error.Text.empty());
  }
}

}  // namespace
}  // namespace zezivo
