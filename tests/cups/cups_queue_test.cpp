// The RI2-130 as a CUPS printer on private schedulers: a queue set up by `zezivo cups-setup`,
// pictures and PDFs printed with lp through the scheduler's own filters and ours, captured
// at the backend and compared with `zezivo print` of the same raster at the same settings;
// a second scheduler that forwards to the first over IPP; a cancelled job; the queue removed.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "color/gamut_transform.h"
#include "color/profile_table.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "tests/cups/cups_driver_support.h"
#include "tests/support/cups_fixture.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using test::TRun;

// A profile of this driver whose colour table asks every colour for the same inks, so a job
// through it differs from the uncalibrated separation everywhere.
void WriteProfile(const std::string& folder, const std::string& name) {
  // The whole table file is built in memory: a header that begins with the format number, then the
  // nodes. Header bytes that are not set below stay zero.
  std::vector<uint8_t> table(kProfileTableFileSize, 0);
  const int32_t format = kProfileTableFormat;
  std::memcpy(table.data(), &format, 4);
  const TInkAmounts inks = {90, 30, 0, 20, 0, 0};
  // With the same amounts in each node, the colour being printed makes no difference to what the
  // table gives.
  for (std::size_t n = 0; n < std::size_t(kLutTableSize); ++n)
    std::memcpy(table.data() + kProfileTableHeaderSize + n * kProfileTableNodeSize, inks.data(),
                inks.size());
  // The name is appended directly to `folder`, so `folder` must end with a slash.
  WriteFileAtomic(folder + name + ".LUT",
                  std::string_view(reinterpret_cast<const char*>(table.data()), table.size()));
  TBigIniFile ini(folder + name + ".icc");
  ini.WriteString("Search Info", "Profile_Catagory", "CLR");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteString("Search Info", "INK_Set", "CMYK");
  ini.WriteString("Search Info", "Output_Catagory", "NORMAL");
  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  // The table is named without its folder, although both files are written to the same one.
  ini.WriteString("Lookup Tables", "CIECAM97LUT", name + ".LUT");
  WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
  ini.UpdateFile();
}

// The null connection means the test process's default scheduler, not one chosen by the caller.
// False also covers a lookup that failed.
bool QueueExists(const std::string& name) {
  cups_dest_t* dest = cupsGetNamedDest(nullptr, name.c_str(), nullptr);
  if (dest != nullptr) cupsFreeDests(1, dest);
  return dest != nullptr;
}

// The state of a job and the scheduler's last message about it.
struct TJobState {
  // JobState returns this default when it can't connect or gets no answer, so a polling loop just
  // tries again.
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string message;
};

// Opens a new connection for each call, with a limit of 5000 ms to connect. `socket` selects the
// scheduler; the URI in the request only names the job.
TJobState JobState(const std::string& socket, int job) {
  TJobState s;
  http_t* http = httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  if (http == nullptr) return s;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  // cupsDoRequest frees the request whatever the outcome, so just the response is deleted here. A
  // missing attribute leaves its default in place.
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
      s.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
      s.message = ippGetString(a, 0, nullptr);
    // The message has been copied into `s` by now; the pointer from ippGetString belongs to the
    // response and dies with it.
    ippDelete(response);
  }
  httpClose(http);
  return s;
}

// One scheduler for the suite, with the queue "ri2" set up by cups-setup; it also listens on
// the loopback so a second scheduler can forward to it.
class CupsQueueTest : public ::testing::Test {
 protected:
  // Runs once before the first test. Errors are kept in failure_ instead of being asserted here,
  // and SetUp then fails each test with that text.
  static void SetUpTestSuite() {
    // Without this, writing to a connection the scheduler has closed would kill the whole test
    // process.
    signal(SIGPIPE, SIG_IGN);
    dir_ = new test::TempDir();
    cupsd_ = new test::PrivateCupsd();
    // The filter folder and the loopback listener are chosen before Start; the forwarding test
    // needs the listener's port.
    cupsd_->UseOwnFilterFolder();
    cupsd_->ListenOnLoopback();
    if (!cupsd_->Start()) {
      failure_ = cupsd_->Failure();
      return;
    }
    // The profile folder of the queue, readable by the user lp that runs the filter.
    profiles_ = cupsd_->Root() + "/profiles/";
    std::filesystem::create_directories(profiles_);
    // The profile has to exist before cups-setup runs, because the queue's PPD is expected to list
    // it as a choice.
    WriteProfile(profiles_, "Glossy");
    const TRun r = CupsSetup({"--queue", "ri2", "--device", "capture:" + cupsd_->CaptureFile("ri2"),
                              "--settings", Settings(), "--profiles", profiles_});
    setupOutput_ = r.out + r.err;
    if (r.status != 0) failure_ = "cups-setup failed: " + setupOutput_ + cupsd_->Failure();
  }
  static void TearDownTestSuite() {
    // The scheduler goes before the temporary folder that the tests' files live in.
    delete cupsd_;
    delete dir_;
    cupsd_ = nullptr;
    dir_ = nullptr;
  }
  // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
  // scheduler or queue that isn't there.
  void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

  // Has no trailing slash; the PPD entry checked below has one.
  static std::string Settings() { return cupsd_->Root() + "/queues/ri2"; }
  static std::string QueuePpd() { return cupsd_->Root() + "/conf/ppd/ri2.ppd"; }
  // Takes the scheduler as a parameter because the forwarding test talks to two of them.
  // CUPS_SERVER makes lp, cancel and cups-setup use that scheduler's socket.
  static std::map<std::string, std::string> ClientEnv(const test::PrivateCupsd& cupsd) {
    return {{"CUPS_SERVER", cupsd.Socket()}, {"CUPS_SERVERBIN", cupsd.ServerBin()}};
  }
  static TRun CupsSetup(std::vector<std::string> args) {
    // `args` is taken by value, so putting the program and subcommand in front leaves the caller's
    // list alone.
    args.insert(args.begin(), {test::BuildFile("zezivo"), "cups-setup"});
    return test::RunProgram(args, ClientEnv(*cupsd_), dir_->path().string());
  }

  // lp to `queue` of `cupsd`; the job id, or 0 with the reason in the test's failure.
  static int Lp(const test::PrivateCupsd& cupsd, const std::string& queue, const std::string& file,
                const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"lp", "-d", queue};
    for (const std::string& o : options) argv.insert(argv.end(), {"-o", o});
    argv.push_back(file);
    const TRun r = test::RunProgram(argv, ClientEnv(cupsd), dir_->path().string());
    std::smatch m;
    // The greedy \S+ takes the queue name up to the last hyphen before the digits: "request id is
    // ri2-17 (1 file(s))" gives 17. The match points into r.out, so `r` must outlive `m`.
    if (r.status != 0 || !std::regex_search(r.out, m, std::regex("request id is \\S+-([0-9]+)"))) {
      ADD_FAILURE() << "lp failed: " << r.out << r.err;
      return 0;
    }
    return std::stoi(m[1]);
  }

  // Prints `file` with lp and returns what the backend received.
  std::string PrintThroughQueue(const std::string& file, const std::vector<std::string>& options) {
    // An earlier job's capture would otherwise be taken for this one's. Because all jobs share
    // this file, a test must have finished with one job before it prints the next.
    std::filesystem::remove(cupsd_->CaptureFile("ri2"));
    if (Lp(*cupsd_, "ri2", file, options) == 0) return "";
    std::string bytes;
    // EXPECT rather than ASSERT, since a function that returns a value can't use ASSERT; the
    // caller still gets whatever bytes there are.
    EXPECT_TRUE(cupsd_->WaitForCapture("ri2", bytes)) << cupsd_->Failure();
    return bytes;
  }

  // The raster the scheduler's filters make of `file` for the queue's PPD and options.
  std::vector<test::TRasterPage> Raster(const std::string& file,
                                        const std::vector<std::string>& options) {
    // Runs the filter chain outside the queue, but with the queue's own PPD and the same -o
    // options, so the raster should match what our filter gets in the queue.
    std::vector<std::string> argv = {"cupsfilter", "-p", QueuePpd(), "-m",
                                     "application/vnd.cups-raster"};
    for (const std::string& o : options) argv.insert(argv.end(), {"-o", o});
    argv.push_back(file);
    const TRun r = test::RunProgram(argv, {}, dir_->path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string raster = dir_->file("expected.ras");
    // The raster arrives on standard output and is stored so that ReadRaster can open it. Each
    // call overwrites the file of the one before.
    test::WriteText(raster, r.out);
    return test::ReadRaster(raster);
  }

  // `zezivo print` of that raster (one page) at the settings `printOptions`.
  std::string ZezivoPrintOfRaster(const std::string& file, const std::vector<std::string>& options,
                                  const std::vector<std::string>& printOptions) {
    // Builds the expected printer data by a second route: scheduler filters to raster, raster to
    // picture, picture to `zezivo print`. What the queue delivers can then be compared byte for
    // byte.
    const auto pages = Raster(file, options);
    EXPECT_EQ(pages.size(), 1u);
    if (pages.empty()) return "";
    const std::string picture = test::SavePicture(pages[0], dir_->file("raster-page"));
    // A new home for each call within a test keeps settings saved by one run from reaching the
    // next.
    const std::string home = dir_->file("home" + std::to_string(homes_++));
    std::filesystem::create_directories(home);
    const std::string out = dir_->file("expected.prn");
    // The resolution comes from the raster header, so an option that changes it reaches both sides
    // of the comparison.
    std::vector<std::string> argv = {
        test::BuildFile("zezivo"),   "print", picture, "-o", out, "--dpi",
        std::to_string(pages[0].dpi)};
    argv.insert(argv.end(), printOptions.begin(), printOptions.end());
    const TRun r =
        test::RunProgram(argv, {{"QUILLMONT_HOME", home}, {"QUILLMONT_HOST_DIR", ZZ_BUILD_DIR}},
                         dir_->path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    // Left for the caller to compare with the parsed row count, so it is valid only after this
    // call.
    rows_ = pages[0].height;
    return test::ReadText(out);
  }

  static std::string Picture() {
    const std::string png = dir_->file("picture.png");
    // Made on first use and then shared by the suite, so each test prints the same 60 x 40
    // picture.
    if (!std::filesystem::exists(png)) test::WriteTestPng(png, 60, 40);
    return png;
  }

  static test::TempDir* dir_;
  static test::PrivateCupsd* cupsd_;
  static std::string failure_, setupOutput_, profiles_;
  // Starts at 0 in each test, because googletest builds a new fixture object for every one; the
  // static members above live for the whole suite.
  int homes_ = 0;
  int rows_ = 0;
};
test::TempDir* CupsQueueTest::dir_ = nullptr;
test::PrivateCupsd* CupsQueueTest::cupsd_ = nullptr;
std::string CupsQueueTest::failure_, CupsQueueTest::setupOutput_, CupsQueueTest::profiles_;

TEST_F(CupsQueueTest, SetUpInstallsTheFilterAndAQueuePpdThatPasses) {
  const std::string filter = cupsd_->ServerBin() + "/filter/rastertozezivo";
  struct stat st;
  // lstat does not follow links, so the regular-file check below proves that the filter was copied
  // and not linked.
  ASSERT_EQ(lstat(filter.c_str(), &st), 0) << setupOutput_;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binaries; the printer
  // data below are compared the same way.
  EXPECT_TRUE(test::ReadText(filter) == test::ReadText(test::BuildFile("rastertozezivo")));
  // The queue's PPD, with the filter found where the scheduler looks for it.
  const TRun check =
      test::RunProgram({"cupstestppd", QueuePpd()}, ClientEnv(*cupsd_), dir_->path().string());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const std::string ppd = test::ReadText(QueuePpd());
  EXPECT_NE(ppd.find("*ZZProfile Glossy/Glossy.icc: \"\""), std::string::npos);
  EXPECT_NE(ppd.find("*ZZSettingsFolder: \"" + Settings() + "/\""), std::string::npos);
  // The settings folder belongs to the user that runs the filter.
  ASSERT_EQ(stat(Settings().c_str(), &st), 0);
  // The machine must have an account named lp, as its user id is read straight from the lookup.
  EXPECT_EQ(st.st_uid, getpwnam("lp")->pw_uid);
  // Setting the queue up again changes nothing and says the filter is there.
  const TRun again =
      CupsSetup({"--queue", "ri2", "--device", "capture:" + cupsd_->CaptureFile("ri2"),
                 "--settings", Settings(), "--profiles", profiles_});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("already installed"), std::string::npos) << again.out;
}

TEST_F(CupsQueueTest, PngAndPdfArriveAsZezivoPrintWritesTheirRaster) {
  const std::string pdf = dir_->file("one-page.pdf");
  test::WriteTestPdf(pdf, 1, 100, 70);
  for (const std::string& file : {Picture(), pdf}) {
    SCOPED_TRACE(file);
    // The same options go to lp and to cupsfilter; a page size given to one side alone would make
    // the streams differ.
    const std::vector<std::string> options = {"PageSize=Custom.40x25mm"};
    const std::string bytes = PrintThroughQueue(file, options);
    const TPrnFile prn = test::ParsePrn(bytes);
    EXPECT_TRUE(prn.ok()) << (prn.issues.empty() ? "" : prn.issues[0].text);
    const std::string expected = ZezivoPrintOfRaster(file, options, {});
    // Must stay after ZezivoPrintOfRaster, which sets rows_.
    EXPECT_EQ(prn.rows, rows_);
    // Rules out a stream with a single colour, which could hide a fault in the separation.
    EXPECT_GT(prn.dotsPerColour.size(), 1u);
    EXPECT_TRUE(bytes == expected) << "the queue's printer data differ from zezivo print's ("
                                   << bytes.size() << " and " << expected.size() << " bytes)";
  }
}

TEST_F(CupsQueueTest, PpdOptionsChangeTheStreamAsZezivoPrintOptionsDo) {
  struct Case {
    std::string option;                     // lp -o
    std::vector<std::string> printOptions;  // zezivo print
  };
  // Each row pairs an lp option with the `zezivo print` arguments that should have the same
  // effect. ColorModel needs none because it changes the raster itself: a four-channel page is
  // saved as a CMYK TIFF instead of an RGB PNG.
  const std::vector<Case> cases = {
      {"ZZDither=ClusteredDot", {"--dither", "3"}},
      {"ZZInkSet=CMYK_LCLM", {"--ink-set", "2"}},
      {"ZZPrintMode=DRAFT", {"--mode", "DRAFT"}},
      {"ColorModel=CMYK", {}},  // ink rows, which bypass the colour tables
      {"ZZProfile=Glossy", {"--profile", profiles_ + "Glossy.icc"}},
  };
  const std::vector<std::string> page = {"PageSize=Custom.30x20mm"};
  // The baseline: same picture and page size, with no further option.
  const std::string plain = PrintThroughQueue(Picture(), page);
  ASSERT_TRUE(test::ParsePrn(plain).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // A fresh copy for each case, so options don't pile up from one case to the next.
    std::vector<std::string> options = page;
    options.push_back(c.option);
    const std::string bytes = PrintThroughQueue(Picture(), options);
    EXPECT_TRUE(test::ParsePrn(bytes).ok());
    // Needed beside the comparison below, which would also pass if both programs ignored the
    // option.
    EXPECT_FALSE(bytes == plain) << "the option did not change the printer data";
    EXPECT_TRUE(bytes == ZezivoPrintOfRaster(Picture(), options, c.printOptions))
        << "the option does not print as zezivo print " << c.printOptions.size();
  }
}

TEST_F(CupsQueueTest, EveryPageOfAPdfPrintsInOneDocument) {
  const std::string pdf = dir_->file("three-pages.pdf");
  test::WriteTestPdf(pdf, 3, 90, 50);
  const std::vector<std::string> options = {"PageSize=Custom.32x18mm"};
  const std::string bytes = PrintThroughQueue(pdf, options);
  const TPrnFile prn = test::ParsePrn(bytes);
  EXPECT_TRUE(prn.ok()) << (prn.issues.empty() ? "" : prn.issues[0].text);
  int rows = 0;
  // ZezivoPrintOfRaster handles one page, so this test compares row counts instead of bytes: the
  // single stream must hold as many rows as the three raster pages together.
  const auto pages = Raster(pdf, options);
  EXPECT_EQ(pages.size(), 3u);
  for (const auto& p : pages) rows += p.height;
  EXPECT_EQ(prn.rows, rows);
}

TEST_F(CupsQueueTest, ForwardedOverIppFromASecondSchedulerArrivesUnchanged) {
  const std::vector<std::string> options = {"PageSize=Custom.40x25mm"};
  // The job sent straight to the print server is the reference; the detour through the second
  // scheduler must give the same bytes.
  const std::string direct = PrintThroughQueue(Picture(), options);
  ASSERT_TRUE(test::ParsePrn(direct).ok());

  // The RIP station: a scheduler of its own whose queue sends its jobs to the print server.
  test::PrivateCupsd station;
  // The backend is linked before the station starts, and the queue that needs it is added once the
  // scheduler runs.
  station.LinkBackend("ipp");
  ASSERT_TRUE(station.Start()) << station.Failure();
  ASSERT_TRUE(station.AddRawQueue(
      "fwd", "ipp://127.0.0.1:" + std::to_string(cupsd_->Port()) + "/printers/ri2"))
      << station.Failure();
  // Without this the loop below would find the direct job's capture and compare it with itself.
  std::filesystem::remove(cupsd_->CaptureFile("ri2"));
  ASSERT_NE(Lp(station, "fwd", Picture(), options), 0);
  std::string forwarded;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The job reaches the first scheduler only after the station has passed it on, so up to 60
  // seconds are allowed for the file to appear before WaitForCapture takes over.
  while (!std::filesystem::exists(cupsd_->CaptureFile("ri2")) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(cupsd_->WaitForCapture("ri2", forwarded)) << cupsd_->Failure() << station.Failure();
  EXPECT_TRUE(forwarded == direct) << "the forwarded job's printer data differ ("
                                   << forwarded.size() << " and " << direct.size() << " bytes)";
}

// A cancelled job (the scheduler sends SIGTERM to its filters and backend) delivers nothing,
// and the next job on the queue prints whole.
TEST_F(CupsQueueTest, CancelledJobLeavesNoPartialJob) {
  // The page has 1320 times the area of the 30 x 20 mm one below, so that the job is still
  // printing when the cancel arrives.
  const std::vector<std::string> big = {"PageSize=Custom.1320x600mm"};
  // The check at the end needs the file to be absent, so a capture left by an earlier test has to
  // go first.
  std::filesystem::remove(cupsd_->CaptureFile("ri2"));
  const int job = Lp(*cupsd_, "ri2", Picture(), big);
  ASSERT_NE(job, 0);
  // Cancel once our filter is printing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  TJobState s;
  while (std::chrono::steady_clock::now() < deadline) {
    s = JobState(cupsd_->Socket(), job);
    // States above IPP_JSTATE_STOPPED are cancelled, aborted and completed. A job that has already
    // ended stops the loop early, and the assertion below shows its state and last message.
    if (s.message.find("Printing page 1") != std::string::npos || s.state > IPP_JSTATE_STOPPED)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(s.message.find("Printing page 1"), std::string::npos)
      << "state " << s.state << ": " << s.message << cupsd_->Failure();
  const TRun cancel = test::RunProgram({"cancel", "ri2-" + std::to_string(job)}, ClientEnv(*cupsd_),
                                       dir_->path().string());
  ASSERT_EQ(cancel.status, 0) << cancel.out << cancel.err;
  // Uses the same deadline as the loop above, so waiting for the start and waiting for the
  // cancellation share the 60 seconds.
  while (std::chrono::steady_clock::now() < deadline &&
         JobState(cupsd_->Socket(), job).state != IPP_JSTATE_CANCELED)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(JobState(cupsd_->Socket(), job).state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(cupsd_->ActiveJobs("ri2"), 0);
  EXPECT_FALSE(std::filesystem::exists(cupsd_->CaptureFile("ri2")))
      << "a cancelled job reached the backend";

  // A normal job on the same queue shows that nothing of the cancelled one is left in the stream
  // or blocks the queue.
  const std::vector<std::string> small = {"PageSize=Custom.30x20mm"};
  const std::string next = PrintThroughQueue(Picture(), small);
  EXPECT_TRUE(test::ParsePrn(next).ok());
  EXPECT_TRUE(next == ZezivoPrintOfRaster(Picture(), small, {}));
}

TEST_F(CupsQueueTest, RemoveDeletesTheQueueAndKeepsItsSettings) {
  // A queue of its own, because removing "ri2" would break the tests that run after this one.
  const std::string settings = cupsd_->Root() + "/queues/spare";
  TRun r = CupsSetup({"--queue", "spare", "--device", "capture:" + cupsd_->CaptureFile("spare"),
                      "--settings", settings, "--profiles", profiles_});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(QueueExists("spare"));
  r = CupsSetup({"--remove", "spare"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(QueueExists("spare"));
  // Removal takes away the queue but must leave the folder with the settings on disk.
  EXPECT_TRUE(std::filesystem::is_directory(settings));
  // Removing it twice is the scheduler's error, reported.
  r = CupsSetup({"--remove", "spare"});
  // The text must name lpadmin, which shows that its error was passed on to the user.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("lpadmin"), std::string::npos) << r.err;
}

TEST_F(CupsQueueTest, BadQueueNamesAndDevicesAreRefusedBeforeTheScheduler) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Covers names with a space or a slash, devices that are not URIs, a missing half of the --queue
  // and --device pair, options that exclude each other and an unknown option. Each row names the
  // part of the message that tells its error from the others.
  const std::vector<Case> cases = {
      {{"--queue", "two words", "--device", "socket://p:9100"}, "no queue name"},
      {{"--queue", "a/b", "--device", "socket://p:9100"}, "no queue name"},
      {{"--queue", "ok", "--device", "no uri"}, "no device URI"},
      {{"--queue", "ok", "--device", "9100"}, "no device URI"},
      {{"--queue", "ok"}, "--queue NAME --device URI"},
      {{"--device", "socket://p"}, "--queue NAME --device URI"},
      {{"--remove", "x", "--queue", "y"}, "takes no --queue"},
      {{"--queue", "ok", "--device", "socket://p", "--colour"}, "does not know --colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TRun r = CupsSetup(c.args);
    EXPECT_NE(r.status, 0);
    // A non-zero status alone could come from a different error, so the text is checked as well.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Several rows use the valid name "ok" with some other mistake; none of them may leave a queue
  // behind.
  EXPECT_FALSE(QueueExists("ok"));
}

}  // namespace
}  // namespace zezivo
