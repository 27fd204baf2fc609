// INI files on disk: loading, saving in place of the old file, and failures that must leave
// the old file as it was.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/ini/bigini.h"
#include "tests/platform/ini/ini_test_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;
using test::Crlf;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Child exit codes of a save that is expected to fail.
constexpr int kFailedAsExpected = 0;
constexpr int kSaved = 1;
constexpr int kMessageWithoutPath = 2;
constexpr int kOtherError = 3;

// Runs a save in a child process, so process-wide settings (user, file size limit) stay
// there. Root ignores permission bits, so a child of root runs as "nobody" when asked.
int SaveInChild(const std::string& path, bool unprivileged, const std::function<void()>& setup) {
  ::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(90);
    }
    setup();
    int code = kOtherError;
    try {
      TBigIniFile ini(path);
      ini.WriteString("Search Info", "PRN_Catagory", std::string(5000, 'n'));
      ini.UpdateFile();
      code = kSaved;
    } catch (const ZSystemError& e) {
      code = std::string(e.what()).find(path) != std::string::npos ? kFailedAsExpected
                                                                   : kMessageWithoutPath;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Other users (the unprivileged child) must reach the folder.
    fs::permissions(temp_.path(), fs::perms(0755));
    dir_ = temp_.path() / "profiles";
    fs::create_directory(dir_);
    path_ = (dir_ / "DE2-130 glossy.icc").string();
  }
  void TearDown() override { fs::permissions(dir_, fs::perms(0755)); }

  const std::string kOld = Crlf("; keep me\n[Search Info]\nPRN_Catagory=VU2_130\n");
  test::TempDir temp_;
  fs::path dir_;
  std::string path_;
};

TEST_F(IniFile, MissingFileReadsAsEmptyAndIsCreatedOnSave) {
  TBigIniFile ini(path_);
  EXPECT_EQ(ini.FileName(), path_);
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.ReadInteger("PrintedSettings", "XResolution", 1), 1);
  EXPECT_FALSE(fs::exists(path_));  // reading never creates the file

  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(path_), Crlf("[PrintedSettings]\nXResolution=720\n"));
  EXPECT_EQ(TBigIniFile(path_).ReadInteger("PrintedSettings", "XResolution", 1), 720);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"DE2-130 glossy.icc"});
}

TEST_F(IniFile, SavingReplacesTheFileAndKeepsItsOtherLinesAndPermissions) {
  WriteBytes(path_, "; keep me\n[Search Info]\nPRN_Catagory=VU2_130\n[GAM_0]\nx=1");
  fs::permissions(path_, fs::perms(0640));
  TBigIniFile ini(path_);
  ini.WriteString("gam_0", "y", "2");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(path_),
            Crlf("; keep me\n[Search Info]\nPRN_Catagory=VU2_130\n[GAM_0]\nx=1\ny=2\n"));
  EXPECT_EQ(ModeOf(path_), 0640u);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"DE2-130 glossy.icc"});
}

TEST_F(IniFile, NewFilesGetTheUsualPermissions) {
  mode_t saved = ::umask(022);
  TBigIniFile ini(path_);
  ini.WriteString("A", "k", "v");
  ini.UpdateFile();
  ::umask(saved);
  EXPECT_EQ(ModeOf(path_), 0644u);
}

TEST_F(IniFile, WritePrivateProfileStringUpdatesOneKey) {
  WriteBytes(path_, "[ADDRESS]\n; entry point\n@GMA_LOAD_PROFILE=00000000\n[Other]\nk=v\n");
  WritePrivateProfileString(path_, "address", "@gma_load_profile", "7F3A0010");
  EXPECT_EQ(ReadBytes(path_),
            Crlf("[ADDRESS]\n; entry point\n@GMA_LOAD_PROFILE=7F3A0010\n[Other]\nk=v\n"));

  const std::string fresh = (dir_ / "QUILLMONTLOG.INI").string();
  WritePrivateProfileString(fresh, "ADDRESS", "@GMA_LOAD_PROFILE", "00401000");
  EXPECT_EQ(ReadBytes(fresh), Crlf("[ADDRESS]\n@GMA_LOAD_PROFILE=00401000\n"));

  EXPECT_THROW(WritePrivateProfileString((dir_ / "missing" / "x.ini").string(), "A", "k", "v"),
               ZSystemError);
}

TEST_F(IniFile, TextWithoutAFileNameCannotBeSavedUntilItGetsOne) {
  TBigIniFile ini = TBigIniFile::FromText("[A]\nk=v");
  EXPECT_THROW(ini.UpdateFile(), ZSystemError);
  ini.SetFileName(path_);
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(path_), Crlf("[A]\nk=v\n"));
}

TEST_F(IniFile, AFolderInPlaceOfTheFileIsAReadError) {
  fs::create_directory(path_);
  EXPECT_THROW(TBigIniFile ini(path_), ZSystemError);
}

TEST_F(IniFile, DamagedFileLoadsAndSavesItsBytesBack) {
  std::string damaged = std::string("\0\0\xFF[Search Info]\n", 17) + std::string(1 << 20, '\x80') +
                        "\n[Search Info]\nPRN_Catagory=VU2_130\n[half\nno equals\n";
  WriteBytes(path_, damaged);
  TBigIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Search Info", "PRN_Catagory", "-"), "VU2_130");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_131");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(path_), Crlf(test::ReplaceOnce(damaged, "VU2_130", "VU2_131")));
}

// Each case makes the save fail for real; the old file must be untouched and no temporary
// file may be left in the folder.
TEST_F(IniFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* name;
    fs::perms folderMode;
    fs::perms fileMode;
    bool unprivileged;
    std::function<void()> setup;
  } cases[] = {
      {"read-only folder", fs::perms(0555), fs::perms(0666), true, [] {}},
      {"read-only file", fs::perms(0777), fs::perms(0444), true, [] {}},
      {"file size limit (as on a full disk)", fs::perms(0755), fs::perms(0644), false,
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         struct rlimit limit {};
         ::getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 1000;
         ::setrlimit(RLIMIT_FSIZE, &limit);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(dir_, fs::perms(0755));
    WriteBytes(path_, kOld);
    fs::permissions(path_, c.fileMode);
    fs::permissions(dir_, c.folderMode);
    EXPECT_EQ(SaveInChild(path_, c.unprivileged, c.setup), kFailedAsExpected);
    fs::permissions(dir_, fs::perms(0755));
    EXPECT_EQ(ReadBytes(path_), kOld);
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"DE2-130 glossy.icc"});
    fs::remove(path_);
  }
}

// The same child, given room, saves: the failures above come from the fault, not the set-up.
TEST_F(IniFile, ChildSaveSucceedsWithoutTheFault) {
  WriteBytes(path_, kOld);
  fs::permissions(path_, fs::perms(0666));
  fs::permissions(dir_, fs::perms(0777));
  EXPECT_EQ(SaveInChild(path_, true, [] {}), kSaved);
  EXPECT_EQ(TBigIniFile(path_).ReadString("Search Info", "PRN_Catagory", "-"),
            std::string(5000, 'n'));
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"DE2-130 glossy.icc"});
}

// A profile-sized file: 140 keys, each a line of 256 numbers, read back exactly.
// A process killed while it saves, again and again, a profile-sized INI leaves a whole saved
// version of the file: the last one it reported, or the one after it, never a mix or a cut.
TEST_F(IniFile, AProcessKilledWhileSavingLeavesAWholeVersion) {
  const std::string path = path_;
  const auto version = [](uint32_t v) {
    TBigIniFile ini = TBigIniFile::FromText("");
    for (int key = 0; key < 300; ++key)
      ini.WriteString("Curves", "K" + std::to_string(key),
                      std::to_string(v) + std::string(200, char('a' + (v + key) % 26)));
    ini.WriteInteger("Version", "V", static_cast<int>(v));
    return ini;
  };
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(progress[0]);
    try {
      for (uint32_t v = 1;; ++v) {
        TBigIniFile ini = version(v);
        ini.SetFileName(path);
        ini.UpdateFile();
        if (write(progress[1], &v, sizeof v) != sizeof v) _exit(3);
      }
    } catch (...) {
      _exit(1);
    }
  }
  close(progress[1]);
  uint32_t last = 0, more = 0;
  while (last < 40 && read(progress[0], &more, sizeof more) == sizeof more) last = more;
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;
  while (read(progress[0], &more, sizeof more) == sizeof more) last = more;
  close(progress[0]);
  ASSERT_GE(last, 40u);

  const TBigIniFile saved(path);
  const auto v = static_cast<uint32_t>(saved.ReadInteger("Version", "V", 0));
  EXPECT_TRUE(v == last || v == last + 1) << v << " after " << last;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, version(v).Text());
}

TEST_F(IniFile, ProfileSizedFileReadsEveryKeyExactly) {
  std::string text = "[Search Info]\nProfile_Catagory=CLR\n[Ink Curves]\n";
  std::vector<std::string> values;
  for (int k = 0; k < 140; ++k) {
    std::string value;
    for (int i = 0; i < 256; ++i) {
      if (i) value += ' ';
      value += std::to_string((k * 7919 + i * 104729) % 65536 / 10.0).substr(0, 6);
    }
    values.push_back(value);
    text += "Curve_" + std::to_string(k) + "=" + value + "\n";
  }
  WriteBytes(path_, text);
  TBigIniFile ini(path_);
  ASSERT_EQ(ini.ReadSection("Ink Curves").size(), 140u);
  for (int k = 0; k < 140; ++k) {
    EXPECT_EQ(ini.ReadString("ink curves", "curve_" + std::to_string(k), "-"), values[k]) << k;
  }
  ini.WriteString("Ink Curves", "Curve_70", "0");
  EXPECT_EQ(ini.Text(), Crlf(test::ReplaceOnce(text, "Curve_70=" + values[70], "Curve_70=0")));
}

}  // namespace
}  // namespace zezivo
