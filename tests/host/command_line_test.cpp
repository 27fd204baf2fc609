// zezivo as a shop uses it, through the built binary: each case is a command line, the exit
// code it must give and what its message must say; the refused ones must leave nothing
// printed. Then the print sizes, the interrupts, and the queues of a real (private) CUPS
// scheduler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "color/gamut_transform.h"
#include "color/profile_table.h"
#include "platform/fs/fs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "tests/support/cups_fixture.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A colour ramp of w × h pixels, with `dpi` stored in the file (0 = none).
void WritePicture(const std::string& path, int w, int h, double dpi) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bmp.ScanLine(y) + x * 3;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
      p[2] = 128;
    }
  SavePngFile(bmp, path, dpi);
}

// Files the user's folder holds, apart from those the test put there.
std::vector<std::string> Leftovers(const std::string& folder,
                                   const std::vector<std::string>& keep) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) found.push_back(name);
  }
  return found;
}

// A colour table whose every node asks for the same six ink amounts.
void WriteTable(const std::string& path, const TInkAmounts& amounts) {
  std::vector<uint8_t> bytes(kProfileTableFileSize, 0);
  const int32_t format = kProfileTableFormat;
  std::memcpy(bytes.data(), &format, 4);
  for (std::size_t n = 0; n < std::size_t(kLutTableSize); ++n)
    std::memcpy(bytes.data() + kProfileTableHeaderSize + n * kProfileTableNodeSize, amounts.data(),
                amounts.size());
  WriteFileAtomic(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A profile of this driver for the default settings (ink set 0, NORMAL, 720 dpi).
void WriteProfile(const std::string& path, const std::string& table) {
  TBigIniFile ini(path);
  ini.WriteString("Search Info", "Profile_Catagory", "CLR");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteString("Search Info", "INK_Set", "CMYK");
  ini.WriteString("Search Info", "Output_Catagory", "NORMAL");
  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  ini.WriteString("Lookup Tables", "CIECAM97LUT", table);
  WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
  ini.UpdateFile();
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = env.root().file("work");
    fs::create_directories(work);
    WritePicture(work + "/ramp.png", 40, 20, 72);
    WritePicture(work + "/plain.png", 100, 10, 0);
    WritePicture(work + "/p96.png", 600, 4, 96);
    WritePicture(work + "/wide.png", 5640, 2, 0);  // 1990 mm at 72 dpi
    std::ofstream(work + "/notes.txt") << "not a picture\n";
  }

  // Runs the host in the user's folder with `args`; its exit code, with standard output
  // and standard error kept for Out() and Err().
  int Zezivo(const std::string& args) {
    return ZezivoAt(std::string(ZZ_BUILD_DIR) + "/zezivo", args);
  }
  // The same with the host at `host` (a copy or a link of the build's).
  int ZezivoAt(const std::string& host, const std::string& args) {
    const std::string command = "cd '" + work + "' && '" + host + "' " + args + " >'" +
                                env.root().file("stdout.txt") + "' 2>'" +
                                env.root().file("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Out() const { return ReadText(env.root().file("stdout.txt")); }
  std::string Err() const { return ReadText(env.root().file("stderr.txt")); }

  // "W x H dots" of the job summary.
  std::string Dots() const {
    std::smatch m;
    const std::string err = Err();
    if (std::regex_search(err, m, std::regex(R"((\d+) x (\d+) dots)"))) return m[0];
    return "no summary in: " + err;
  }

  std::vector<std::string> inputs = {"ramp.png", "plain.png", "p96.png", "wide.png", "notes.txt"};
  test::IsolatedEnvironment env;
  std::string work;
};

struct Case {
  std::string args;
  int code;
  std::string message;  // in stdout for exit code 0 with --help/--version, else in stderr
};

TEST_F(CommandLineTest, EachCommandLineGetsItsExitCodeAndAMessageThatSaysWhy) {
  std::vector<Case> cases = {
      // Conventions.
      {"", 2, "usage: zezivo COMMAND"},
      {"--help", 0, "usage: zezivo COMMAND"},
      {"-h", 0, "  screenshot WINDOW"},
      {"--version", 0, "zezivo "},
      {"prnt", 2, "zezivo: unknown command 'prnt' (did you mean 'print'?)"},
      {"inspcet x.prn", 2, "did you mean 'inspect'?"},
      {"frobnicate", 2, "unknown command 'frobnicate'\nTry 'zezivo --help'."},
      {"--quiet modes", 0, "Ink sets (--ink-set):"},  // the options of every command go first too
      {"--no-gui prnt", 2, "unknown command 'prnt'"},
      {"help queues", 0, "usage: zezivo queues"},
      {"print --frobnicate", 2,
       "unknown option '--frobnicate' for 'print'\nTry 'zezivo print --help'."},
      {"print ramp.png plain.png -o x.prn", 2, "print takes one image"},
      {"print -o", 2, "-o needs a value"},
      {"queues extra", 2, "'queues' takes no arguments"},
      {"profile frob", 2, "profile: unknown action 'frob'"},
      // Values outside what the printer and the module accept, with the valid ones.
      {"print ramp.png -o x.prn --ink-set 7", 2, "--ink-set: '7' is not one of 0, 1, 2, 3, 4 or 5"},
      {"print ramp.png -o x.prn --passes 99", 2,
       "--passes: '99' is not one of 2, 3, 4, 5, 6, 8 or 10"},
      {"print ramp.png -o x.prn --noise -5", 2, "--noise: -5 is not in 0..256"},
      {"print ramp.png -o x.prn --dither 9", 2, "--dither: '9' is not one of 0, 1, 2, 3, 4 or 5"},
      {"print ramp.png -o x.prn --dot-style six", 2, "--dot-style: 'six' is not one of"},
      {"print ramp.png -o x.prn --resolution 1440x720", 2,
       "--resolution (across): '1440' is not one of 360 or 720"},
      {"print ramp.png -o x.prn --resolution 1000x1000", 2, "'1000' is not one of 360 or 720"},
      {"print ramp.png -o x.prn --resolution 720", 2, "--resolution: '720' is not XxY"},
      {"print ramp.png -o x.prn --mode FAST", 2,
       "--mode: 'FAST' is not one of DRAFT, NORMAL or HIRES"},
      {"print ramp.png -o x.prn --width 0", 2, "--width: 0 is not in 0.1.."},
      {"print ramp.png -o x.prn --width 100 --fit", 2, "--width, --height, --fit and --scale"},
      {"print ramp.png -o x.prn --force-dpi", 2, "--force-dpi needs --dpi N"},
      {"print ramp.png -o x.prn --queue 1", 2, "-o and --queue"},
      {"preview ramp.png -o p.png --intent 9", 2, "--intent: 9 is not in 0..3"},
      {"preview ramp.png -o p.png --size 0x10", 2, "--size: '0x10' is not WIDTHxHEIGHT"},
      // Files that cannot be used, named with the reason.
      {"print missing.png -o x.prn", 1, "image 'missing.png': No such file or directory"},
      {"print notes.txt -o x.prn", 1, "work/notes.txt': "},
      {"print . -o x.prn", 1, "image '.': Is a directory"},
      {"print ramp.png -o x.prn --profile missing.icc", 1,
       "profile 'missing.icc': No such file or directory"},
      {"print ramp.png -o x.prn --profile ramp.png", 1,
       "profile 'ramp.png': not a profile of this driver"},
      {"print ramp.png -o x.prn --profile notes.txt", 1, "not a profile of this driver"},
      {"print ramp.png -o nofolder/x.prn", 1,
       "printer file 'nofolder/x.prn': the folder " + work +
           "/nofolder: No such file or directory"},
      {"print ramp.png -o .", 1, "printer file '.': Is a directory"},
      {"preview ramp.png -o p.png --profile missing.icc", 1, "profile 'missing.icc'"},
      {"profile check missing.icc", 1, "profile 'missing.icc': No such file or directory"},
      {"profile info ramp.png", 1, "not a profile of this driver"},
      {"spool ramp.png", 1, "printer file 'ramp.png': not a printer file of the RI2-130"},
      {"spool missing.prn --raw", 1, "printer file 'missing.prn': No such file or directory"},
      // Prints larger than the media.
      {"print wide.png -o x.prn", 1,
       "wide.png would print 1989.7 mm wide, wider than the 1320.0 mm media; use --fit"},
      {"print ramp.png -o x.prn --width 2000", 1, "2000.0 mm wide, wider than the 1320.0 mm media"},
  };
  // Every command answers --help on standard output.
  for (const char* command :
       {"print", "modes", "queues", "spool", "query", "inspect", "preview", "gamut-plot", "profile",
        "make-profile", "colour", "mail", "request", "screenshot"})
    cases.push_back({std::string(command) + " --help", 0, "usage: zezivo " + std::string(command)});

  for (const Case& c : cases) {
    SCOPED_TRACE("zezivo " + c.args);
    EXPECT_EQ(Zezivo(c.args), c.code) << Err();
    const std::string text = c.code == 0 ? Out() : Err();
    EXPECT_NE(text.find(c.message), std::string::npos) << "message:\n" << text;
    if (c.code != 0) {
      EXPECT_EQ(Out(), "") << "a refusal prints nothing on standard output";
      EXPECT_EQ(Leftovers(work, inputs), std::vector<std::string>{}) << "nothing is printed";
    }
  }
}

TEST_F(CommandLineTest, ThePrintedSizeFollowsThePictureOrTheSizeOptionsInExactDots) {
  const struct {
    std::string args;
    std::string dots;  // as the job summary says them, at 720 dpi unless the mode says else
  } cases[] = {
      {"print p96.png", "4500 x 30 dots"},  // 600 px at 96 dpi: not 4499
      {"print ramp.png", "400 x 200 dots"},
      {"print plain.png", "1000 x 100 dots"},          // no resolution: 72 dpi
      {"print plain.png --dpi 144", "500 x 50 dots"},  // --dpi for a picture without one
      {"print ramp.png --dpi 144", "400 x 200 dots"},  // ... not over the picture's own
      {"print ramp.png --dpi 144 --force-dpi", "200 x 100 dots"},
      {"print ramp.png --width 100", "2835 x 1417 dots"},  // 100 mm, proportions kept
      {"print ramp.png --height 50", "2835 x 1417 dots"},  // 50 mm down
      {"print ramp.png --scale 50", "200 x 100 dots"},
      {"print wide.png --fit", "37417 x 13 dots"},        // the 1320 mm media
      {"print ramp.png --mode DRAFT", "200 x 100 dots"},  // 360 dpi
      {"print wide.png --crop", "37417 x 20 dots"},       // what fits the media
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Zezivo(c.args + " -o out.prn --noise 0"), 0) << Err();
    EXPECT_EQ(Dots(), c.dots);
  }
  // The file has the rows the summary says, and the summary its millimetres.
  ASSERT_EQ(Zezivo("print ramp.png --width 100 -o out.prn"), 0) << Err();
  EXPECT_NE(Err().find("100.0 x 50.0 mm"), std::string::npos) << Err();
  ASSERT_EQ(Zezivo("inspect out.prn --json"), 0) << Err();
  EXPECT_NE(Out().find("\"rows\": 1417,"), std::string::npos) << Out();
  // A picture that carries its own resolution says why --dpi is not used.
  ASSERT_EQ(Zezivo("print ramp.png --dpi 144 -o out.prn"), 0);
  EXPECT_NE(Err().find("carries its own resolution (72 x 72 dpi); --dpi 144 is for pictures"),
            std::string::npos)
      << Err();
}

TEST_F(CommandLineTest, PathsAreTheUsersRelativeToTheWorkingFolder) {
  // A profile named relative to the working folder reaches the module as that file; a bare
  // name would otherwise be looked for in the host's profile folder.
  WriteTable(work + "/mine.LUT", {0, 255, 0, 0, 0, 0});
  WriteProfile(work + "/mine.icc", "mine.LUT");
  inputs.insert(inputs.end(), {"mine.icc", "mine.LUT"});
  ASSERT_EQ(Zezivo("print ramp.png -o out.prn --profile mine.icc"), 0) << Err();
  EXPECT_EQ(Err().find("No Profile selected!"), std::string::npos) << Err();
  ASSERT_EQ(Zezivo("profile check mine.icc"), 0) << Out() << Err();
  EXPECT_TRUE(fs::exists(work + "/out.prn"));
  // --quiet: only the module's warnings and errors remain.
  ASSERT_EQ(Zezivo("print ramp.png -o out.prn --profile mine.icc --quiet"), 0) << Err();
  EXPECT_EQ(Err(), "");
}

TEST_F(CommandLineTest, ModesListTheValuesPrintAccepts) {
  ASSERT_EQ(Zezivo("modes"), 0);
  const std::string modes = Out();
  ASSERT_EQ(Zezivo("print --list-modes"), 0);
  EXPECT_EQ(Out(), modes);
  // Every value the listing names is one print takes, and the printer file shows it.
  for (const std::string passes : {"2", "3", "5", "10"}) {
    SCOPED_TRACE(passes);
    EXPECT_NE(modes.find(passes), std::string::npos);
    ASSERT_EQ(Zezivo("print ramp.png -o out.prn --passes " + passes), 0) << Err();
    ASSERT_EQ(Zezivo("inspect out.prn"), 0);
    EXPECT_NE(Out().find("header: " + passes + " passes"), std::string::npos) << Out();
  }
  for (const char* inkSet : {"0  4 Color CMYK", "5  8 Color"})
    EXPECT_NE(modes.find(inkSet), std::string::npos) << modes;
  for (const std::string set : {"1", "3", "5"}) {
    SCOPED_TRACE("ink set " + set);
    EXPECT_EQ(Zezivo("print ramp.png -o out.prn --ink-set " + set), 0) << Err();
  }
}

// A print long enough to be stopped in the middle: its hidden temporary file appears beside
// the output while it runs.
class InterruptTest : public CommandLineTest {
 protected:
  // Starts the print, waits for its temporary file, sends `signal`; the exit code.
  int PrintAndStop(const std::vector<std::string>& args, int signal) {
    const std::string err = env.root().file("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      std::vector<std::string> all = {std::string(ZZ_BUILD_DIR) + "/zezivo"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Leftovers(work, inputs).empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Into the rows: past the table build.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_F(InterruptTest, AnInterruptedPrintLeavesNoFileBehind) {
  WritePicture(work + "/big.png", 400, 400, 72);
  inputs.push_back("big.png");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EQ(PrintAndStop({"print", "big.png", "--scale", "500", "-o", "out.prn"}, signal), 3);
    EXPECT_NE(Err().find(std::string("interrupted (") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                         "); nothing was written to " + work + "/out.prn"),
              std::string::npos)
        << Err();
    EXPECT_EQ(Leftovers(work, inputs), std::vector<std::string>{});
    // The colour tables' cache holds finished files only.
    const std::string cache = env.tmp() + "Quillmont";
    if (fs::exists(cache)) {
      for (const auto& e : fs::directory_iterator(cache))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
  }
}

// The queues of a private CUPS scheduler: two raw queues, the first the default.
class QueueTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
    ASSERT_TRUE(cupsd.AddRawQueue("ri2")) << cupsd.Failure();
    ASSERT_TRUE(cupsd.AddRawQueue("proof")) << cupsd.Failure();
    ASSERT_TRUE(cupsd.SetDefault("ri2")) << cupsd.Failure();
  }
  test::PrivateCupsd cupsd;
};

TEST_F(QueueTest, QueuesAreListedResolvedBeforeWorkAndJobsGetTheirRequestId) {
  ASSERT_EQ(Zezivo("queues"), 0) << Err();
  // The scheduler lists its destinations by name.
  EXPECT_TRUE(std::regex_search(Out(), std::regex(R"(\n0 +proof +idle\n)"))) << Out();
  EXPECT_TRUE(std::regex_search(Out(), std::regex(R"(\n1 +ri2 +\* +idle\n)"))) << Out();
  EXPECT_NE(Out().find("system default destination: ri2"), std::string::npos) << Out();

  const Case refused[] = {
      {"print ramp.png --queue 5", 1,
       "there is no print queue number 5; the queues are proof and ri2"},
      {"print ramp.png --queue prof", 1, "no print queue named 'prof' (did you mean 'proof'?)"},
      {"print ramp.png --queue x1", 1, "no print queue named 'x1'"},
      {"spool ramp.png --queue ri2", 1, "not a printer file of the RI2-130"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Zezivo(c.args), c.code);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    // Refused before the job is prepared: no colour tables were built for it.
    EXPECT_EQ(Err().find("Building Lookup Tables"), std::string::npos) << Err();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  EXPECT_EQ(cupsd.JobStates("ri2").size(), 0u);

  // By number and by name: the job id as lp prints it, the bytes those of the printer file.
  ASSERT_EQ(Zezivo("print ramp.png -o ramp.prn --noise 0"), 0) << Err();
  ASSERT_EQ(Zezivo("print ramp.png --queue 0 --noise 0"), 0) << Err();
  std::smatch id;
  const std::string out = Out();
  ASSERT_TRUE(std::regex_search(out, id, std::regex(R"(^request id is proof-(\d+)\n$)"))) << out;
  std::string bytes;
  ASSERT_TRUE(cupsd.WaitForCapture("proof", bytes)) << cupsd.Failure();
  EXPECT_TRUE(bytes == ReadText(work + "/ramp.prn"));
  ASSERT_EQ(Zezivo("spool ramp.prn --queue ri2"), 0) << Err();
  EXPECT_TRUE(std::regex_search(Out(), std::regex(R"(^request id is ri2-(\d+)\n$)"))) << Out();
  ASSERT_TRUE(cupsd.WaitForCapture("ri2", bytes)) << cupsd.Failure();
  EXPECT_TRUE(bytes == ReadText(work + "/ramp.prn"));
  ASSERT_EQ(Zezivo("spool notes.txt --queue proof --raw"), 0) << Err();

  // A scheduler that is gone is said in words.
  cupsd.Stop();
  for (const char* args : {"queues", "print ramp.png --queue ri2", "spool ramp.prn"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Zezivo(args), 1);
    EXPECT_NE(
        Err().find("the print scheduler (CUPS at " + cupsd.Socket() + ") cannot be reached: "),
        std::string::npos)
        << Err();
  }
}

TEST_F(QueueTest, AnInterruptedQueueJobIsCancelled) {
  WritePicture(work + "/big.png", 400, 400, 72);
  inputs.push_back("big.png");
  const std::string err = env.root().file("stderr.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    const std::string program = std::string(ZZ_BUILD_DIR) + "/zezivo";
    execl(program.c_str(), program.c_str(), "print", "big.png", "--scale", "500", "--queue", "ri2",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the job is on the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (cupsd.JobStates("ri2").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << ReadText(err);
  EXPECT_NE(ReadText(err).find("interrupted (SIGINT); the job on ri2 was cancelled"),
            std::string::npos)
      << ReadText(err);
  const std::vector<ipp_jstate_t> states = cupsd.JobStates("ri2");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(states[0] == IPP_JSTATE_CANCELED || states[0] == IPP_JSTATE_ABORTED) << states[0];
  EXPECT_FALSE(fs::exists(cupsd.CaptureFile("ri2")));
}

// The host draws windows through the Qt renderer in its own folder, loaded on first use: found
// when the host is started through a link from elsewhere; a host without it is a named error.
TEST_F(CommandLineTest, WindowPicturesNeedTheRendererBesideTheHost) {
  const std::string built = std::string(ZZ_BUILD_DIR) + "/zezivo";
  fs::create_directories(work + "/bin");
  fs::create_symlink(built, work + "/bin/zezivo");
  fs::create_directories(work + "/alone");
  fs::copy_file(built, work + "/alone/zezivo");
  fs::permissions(work + "/alone/zezivo", fs::perms::owner_all, fs::perm_options::add);
  struct Case {
    std::string host;
    int code;
    const char* err;  // what stderr must hold
  };
  const Case cases[] = {
      {built, 0, ""},
      {work + "/bin/zezivo", 0, ""},
      {work + "/alone/zezivo", 1, "zezivo_qt.so cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    fs::remove(work + "/status.png");
    EXPECT_EQ(ZezivoAt(c.host, "screenshot status -o status.png"), c.code) << Err();
    EXPECT_NE(Err().find(c.err), std::string::npos) << Err();
    if (c.code == 0)
      EXPECT_EQ(ReadText(work + "/status.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    else
      EXPECT_FALSE(fs::exists(work + "/status.png"));
  }
}

}  // namespace
}  // namespace zezivo
