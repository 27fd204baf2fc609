#include "platform/registry/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "tests/platform/fs/scratch_env.h"

namespace zezivo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kProductKey = "\\software\\Quillmont";
constexpr const char* kPresetKey = "\\software\\Quillmont\\VU2_130";
constexpr std::size_t kDriverDataSize = 2240;

// A driver-data-sized block whose every byte depends on `seed`, so a torn or mixed-up
// value cannot pass for a whole one.
std::vector<uint8_t> Block(uint32_t seed) {
  std::vector<uint8_t> b(kDriverDataSize);
  std::memcpy(b.data(), &seed, sizeof seed);
  for (std::size_t i = sizeof seed; i < b.size(); ++i)
    b[i] = static_cast<uint8_t>(seed * 131 + i * 7 + (i >> 8));
  return b;
}

// The seed of a whole block, or -1 when the block is not one written by Block().
int64_t SeedOf(const std::vector<uint8_t>& b) {
  if (b.size() != kDriverDataSize) return -1;
  uint32_t seed;
  std::memcpy(&seed, b.data(), sizeof seed);
  return b == Block(seed) ? seed : -1;
}

// SQLite's own verdict on the file, read with a separate plain connection.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else
      verdict = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return verdict;
}

// Runs `body` in a child process; its exit status (0 = success) comes back. The child
// never returns into the test framework.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 99;
    try {
      rc = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class RegistryTest : public ::testing::Test {
 protected:
  std::string DbPath() const { return env_.path("home/registry.db"); }

  test::ScratchEnv env_;
};

// ---------------------------------------------------------------------------------------
// Where the database lives

TEST_F(RegistryTest, DefaultDatabaseIsInTheSettingsFolder) {
  setenv("QUILLMONT_HOME", env_.path("not/yet/there").c_str(), 1);
  {
    TRegistry reg;
    reg.WriteString(kProductKey, "DataDir", "/data/");
  }
  EXPECT_TRUE(FileExists(env_.path("not/yet/there/registry.db")));
  TRegistry again(env_.path("not/yet/there/registry.db"));
  EXPECT_EQ(again.ReadString(kProductKey, "DataDir"), "/data/");
}

// ---------------------------------------------------------------------------------------
// Names

TEST_F(RegistryTest, KeysCompareWithoutCaseAndIgnoreOuterBackslashes) {
  TRegistry reg(DbPath());
  reg.WriteString("\\software\\Quillmont", "ProfileDir", "/p/");
  for (const char* spelling :
       {"\\software\\Quillmont", "software\\quillmont", "\\SOFTWARE\\QUILLMONT\\",
        "software\\Quillmont\\", "\\\\Software\\\\Quillmont"}) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(reg.KeyExists(spelling));
    EXPECT_EQ(reg.ReadString(spelling, "ProfileDir"), "/p/");
  }
  for (const char* other : {"\\software\\Quillmon", "\\software\\QuillmontX", "\\software",
                            "\\software\\Quillmont\\VU2_130", "\\Quillmont"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(reg.ReadString(other, "ProfileDir"), std::nullopt);
  }
}

TEST_F(RegistryTest, KeysExistOnceAValueWasWrittenUnderThem) {
  TRegistry reg(DbPath());
  EXPECT_FALSE(reg.KeyExists(kProductKey));
  reg.WriteBinary(kPresetKey, "Glossy 720", Block(1).data(), kDriverDataSize);
  struct Case {
    const char* key;
    bool exists;
  };
  const Case cases[] = {
      {"", true},
      {"\\software", true},
      {"\\Software\\QUILLMONT", true},
      {"\\software\\quillmont\\vu2_130\\", true},
      {"\\software\\Quillmont\\VU2_13", false},
      {"\\software\\Quillmont\\VU2_130\\deeper", false},
      {"\\software\\Other", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reg.KeyExists(c.key), c.exists) << c.key;
  // Deleting the last value keeps the key, as on the original platform.
  EXPECT_TRUE(reg.DeleteValue(kPresetKey, "Glossy 720"));
  EXPECT_TRUE(reg.KeyExists(kPresetKey));
  EXPECT_TRUE(reg.GetValueNames(kPresetKey).empty());
}

TEST_F(RegistryTest, ValueNamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  TRegistry reg(DbPath());
  reg.WriteString(kProductKey, "DocumentDir", "/a/");
  reg.WriteString(kProductKey, "DOCUMENTDIR", "/b/");
  EXPECT_EQ(reg.ReadString(kProductKey, "documentdir"), "/b/");
  EXPECT_TRUE(reg.ValueExists(kProductKey, "DocumentDIR"));
  EXPECT_THAT(reg.GetValueNames(kProductKey), ElementsAre("DocumentDir"));
  EXPECT_FALSE(reg.ValueExists(kProductKey, "DocumentDi"));
  EXPECT_FALSE(reg.ValueExists(kPresetKey, "DocumentDir")) << "values belong to one key";
  EXPECT_TRUE(reg.DeleteValue(kProductKey, "documentDIR"));
  EXPECT_FALSE(reg.ValueExists(kProductKey, "DocumentDir"));
  EXPECT_FALSE(reg.DeleteValue(kProductKey, "DocumentDir")) << "already gone";
  EXPECT_FALSE(reg.DeleteValue("\\no\\such\\key", "DocumentDir"));
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrder) {
  TRegistry reg(DbPath());
  for (const char* name : {"Matte", "Glossy", "Canvas", "Film"})
    reg.WriteBinary(kPresetKey, name, Block(7).data(), kDriverDataSize);
  reg.WriteString(kProductKey, "RipDir", "/r/");                  // another key
  reg.WriteString(kPresetKey + std::string("\\sub"), "Zz", "x");  // a subkey
  EXPECT_THAT(reg.GetValueNames(kPresetKey), ElementsAre("Matte", "Glossy", "Canvas", "Film"));

  reg.WriteBinary(kPresetKey, "GLOSSY", Block(8).data(), kDriverDataSize);
  reg.WriteString(kPresetKey, "matte", "now a string");
  EXPECT_THAT(reg.GetValueNames(kPresetKey), ElementsAre("Matte", "Glossy", "Canvas", "Film"))
      << "rewriting keeps the place, also with another type";

  reg.DeleteValue(kPresetKey, "Matte");
  reg.WriteBinary(kPresetKey, "MATTE", Block(9).data(), kDriverDataSize);
  reg.DeleteValue(kPresetKey, "Canvas");
  EXPECT_THAT(reg.GetValueNames(kPresetKey), ElementsAre("Glossy", "Film", "MATTE"))
      << "a deleted and recreated value goes to the end with its new spelling";
  EXPECT_THAT(reg.GetValueNames("\\software\\quillmont\\vu2_130\\"),
              ElementsAre("Glossy", "Film", "MATTE"));
  EXPECT_TRUE(reg.GetValueNames("\\no\\such\\key").empty());
}

// ---------------------------------------------------------------------------------------
// Types and contents

TEST_F(RegistryTest, AValueHasOneTypeAndReadsAsNothingAsTheOther) {
  TRegistry reg(DbPath());
  reg.WriteString(kProductKey, "VU2_130", "text");
  EXPECT_EQ(reg.ReadBinary(kProductKey, "VU2_130"), std::nullopt);
  EXPECT_TRUE(reg.ValueExists(kProductKey, "VU2_130"));

  reg.WriteBinary(kProductKey, "VU2_130", Block(3).data(), kDriverDataSize);
  EXPECT_EQ(reg.ReadString(kProductKey, "VU2_130"), std::nullopt) << "binary replaced string";
  EXPECT_EQ(reg.ReadBinary(kProductKey, "VU2_130"), Block(3));

  reg.WriteString(kProductKey, "VU2_130", "back");
  EXPECT_EQ(reg.ReadBinary(kProductKey, "VU2_130"), std::nullopt);
  EXPECT_EQ(reg.ReadString(kProductKey, "VU2_130"), "back");

  EXPECT_EQ(reg.ReadString(kProductKey, "Missing"), std::nullopt);
  EXPECT_EQ(reg.ReadBinary(kProductKey, "Missing"), std::nullopt);
}

TEST_F(RegistryTest, ContentsRoundTripExactlyAndSurviveReopening) {
  std::vector<uint8_t> everyByte(kDriverDataSize);
  for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<uint8_t>(i * 13);
  const std::string oddText("a\0b\xff\x80 \xc3\xa9", 8);
  {
    TRegistry reg(DbPath());
    reg.WriteBinary(kProductKey, "VU2_130", everyByte.data(), everyByte.size());
    reg.WriteBinary(kProductKey, "Empty", nullptr, 0);
    reg.WriteString(kProductKey, "Odd", oddText);
    reg.WriteString(kProductKey, "Blank", "");
    reg.WriteString(kProductKey, "", "default value");
  }
  TRegistry reg(DbPath());
  EXPECT_EQ(reg.ReadBinary(kProductKey, "VU2_130"), everyByte);
  EXPECT_EQ(reg.ReadBinary(kProductKey, "Empty"), std::vector<uint8_t>());
  EXPECT_EQ(reg.ReadString(kProductKey, "Odd"), oddText);
  EXPECT_EQ(reg.ReadString(kProductKey, "Blank"), std::string()) << "empty is not missing";
  EXPECT_EQ(reg.ReadString(kProductKey, ""), "default value");
  EXPECT_THAT(reg.GetValueNames(kProductKey), ElementsAre("VU2_130", "Empty", "Odd", "Blank", ""));
}

// Names and texts that would change a query if they were pasted into it.
TEST_F(RegistryTest, QuotesAndQueryTextAreJustNames) {
  TRegistry reg(DbPath());
  const std::string evil = "x'); DROP TABLE reg_values; --";
  reg.WriteString(evil, evil, evil);
  reg.WriteString(kProductKey, "it's \"quoted\"", "%_*");
  EXPECT_EQ(reg.ReadString(evil, evil), evil);
  EXPECT_EQ(reg.ReadString(kProductKey, "IT'S \"QUOTED\""), "%_*");
  EXPECT_EQ(reg.ReadString(kProductKey, "it's \"quoted%"), std::nullopt) << "no LIKE patterns";
  EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
}

// ---------------------------------------------------------------------------------------
// Several users of one database

TEST_F(RegistryTest, TwoObjectsSeeEachOthersWritesAtOnce) {
  TRegistry a(DbPath());
  TRegistry b(DbPath());
  for (int i = 0; i < 20; ++i) {
    TRegistry& writer = (i % 2) ? b : a;
    TRegistry& reader = (i % 2) ? a : b;
    writer.WriteString(kPresetKey, "V" + std::to_string(i), std::to_string(i));
    EXPECT_EQ(reader.ReadString(kPresetKey, "v" + std::to_string(i)), std::to_string(i));
  }
  const auto names = a.GetValueNames(kPresetKey);
  ASSERT_EQ(names.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(names[i], "V" + std::to_string(i));
  EXPECT_EQ(b.GetValueNames(kPresetKey), names);
}

// Another program in the middle of a long read (an open read transaction) neither blocks a
// write nor sees half of it.
TEST_F(RegistryTest, WritesDoNotWaitForAReaderAndReadersSeeWholeStates) {
  TRegistry reg(DbPath());
  reg.WriteString(kProductKey, "TempDir", "/old/");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM reg_values;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  EXPECT_NO_THROW(reg.WriteString(kProductKey, "TempDir", "/new/"));
  EXPECT_EQ(reg.ReadString(kProductKey, "TempDir"), "/new/");
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT data FROM reg_values WHERE name='TempDir'", -1, &s,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(s, 0))),
            "/old/")
      << "the reader keeps the state it started with";
  sqlite3_finalize(s);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
}

TEST_F(RegistryTest, ProcessesWritingAtOnceNeitherFailNorCorruptTheFile) {
  constexpr int kProcesses = 4;
  constexpr int kWrites = 60;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // all start together, on a database none has created
      int rc = 0;
      try {
        TRegistry reg(DbPath());
        for (int j = 0; j < kWrites; ++j) {
          const std::string name = "P" + std::to_string(p) + "_" + std::to_string(j);
          reg.WriteString(kPresetKey, name, name + " value");
          const auto block = Block(static_cast<uint32_t>(p * 1000 + j));
          reg.WriteBinary(kProductKey, "VU2_130", block.data(), block.size());
          if (reg.ReadString(kPresetKey, name) != name + " value") rc = 2;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", p, e.what());
        rc = 1;
      }
      _exit(rc);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a writer failed (busy database or wrong read-back), status " << status;
  }

  TRegistry reg(DbPath());
  const auto names = reg.GetValueNames(kPresetKey);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kProcesses * kWrites));
  // Each process's values keep their own order within the common one.
  std::vector<int> next(kProcesses, 0);
  for (const auto& name : names) {
    int p = -1, j = -1;
    ASSERT_EQ(std::sscanf(name.c_str(), "P%d_%d", &p, &j), 2) << name;
    ASSERT_GE(p, 0);
    ASSERT_LT(p, kProcesses);
    EXPECT_EQ(j, next[p]++) << name;
    EXPECT_EQ(reg.ReadString(kPresetKey, name), name + " value");
  }
  const auto last = reg.ReadBinary(kProductKey, "VU2_130");
  ASSERT_TRUE(last.has_value());
  const int64_t seed = SeedOf(*last);
  EXPECT_GE(seed, 0) << "the shared block is a mix of writers";
  EXPECT_EQ(seed % 1000, kWrites - 1) << "the last write of some writer wins";
  EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
}

TEST_F(RegistryTest, AWriterKilledMidLoopLeavesTheLastCommittedValues) {
  { TRegistry create(DbPath()); }
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(progress[0]);
    try {
      TRegistry reg(DbPath());
      for (uint32_t i = 1;; ++i) {
        reg.WriteString(kProductKey, "Counter", std::to_string(i));
        const auto block = Block(i);
        reg.WriteBinary(kProductKey, "VU2_130", block.data(), block.size());
        if (write(progress[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    } catch (...) {
      _exit(1);
    }
  }
  close(progress[1]);
  uint32_t reported = 0, last = 0;
  while (reported < 150 && read(progress[0], &last, sizeof last) == sizeof last) ++reported;
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
  uint32_t more;
  while (read(progress[0], &more, sizeof more) == sizeof more) last = more;
  close(progress[0]);
  ASSERT_GE(last, 150u);

  EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
  TRegistry reg(DbPath());
  const auto counterText = reg.ReadString(kProductKey, "Counter");
  ASSERT_TRUE(counterText.has_value());
  const int64_t counter = std::stoll(*counterText);
  const auto block = reg.ReadBinary(kProductKey, "VU2_130");
  ASSERT_TRUE(block.has_value());
  const int64_t seed = SeedOf(*block);
  // Reported values were committed; at most one more write may have landed after that.
  EXPECT_TRUE(counter == last || counter == last + 1) << counter << " after " << last;
  EXPECT_TRUE(seed == counter || seed == counter - 1) << seed << " with counter " << counter;
  EXPECT_GE(seed, static_cast<int64_t>(last));
  reg.WriteString(kProductKey, "Counter", "0");  // still writable
  EXPECT_EQ(reg.ReadString(kProductKey, "Counter"), "0");
}

// ---------------------------------------------------------------------------------------
// Files that are no usable database

// Runs `body` as an unprivileged user when the tests run as root, so file permissions
// count; otherwise in this process.
int AsUnprivileged(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  return InChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 98;
    return body();
  });
}

TEST_F(RegistryTest, UnusableFilesGiveAClearSystemError) {
  const std::string garbageFile = env_.path("garbage.db");
  {
    std::ofstream out(garbageFile, std::ios::binary);
    for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(i * 37 + 11));
  }
  // A real database whose pages after the header were overwritten.
  const std::string damaged = env_.path("damaged.db");
  {
    TRegistry reg(damaged);
    for (int i = 0; i < 50; ++i) reg.WriteString(kProductKey, "V" + std::to_string(i), "x");
  }
  std::filesystem::remove(damaged + "-wal");
  std::filesystem::remove(damaged + "-shm");
  {
    std::fstream f(damaged, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(100);
    for (int i = 0; i < 20000; ++i) f.put(static_cast<char>(i * 31 + 5));
  }
  // A database of another program, with a table of the same name.
  const std::string foreign = env_.path("foreign.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE reg_values(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::filesystem::create_directories(env_.path("folder.db"));
  std::ofstream(env_.path("plainfile")) << "x";

  struct Case {
    std::string path;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {garbageFile, "not a database"},
      {damaged, "malformed"},
      {foreign, "no such column"},
      {env_.path("folder.db"), "open"},
      {env_.path("plainfile/registry.db"), "open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      TRegistry reg(c.path);
      (void)reg.GetValueNames(kProductKey);
      reg.WriteString(kProductKey, "x", "y");
      ADD_FAILURE() << "used without an error";
    } catch (const ZSystemError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.path));
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
  }
}

TEST_F(RegistryTest, FilesWithoutPermissionGiveAClearSystemError) {
  { TRegistry create(DbPath()); }
  // The unprivileged user must reach the files.
  std::filesystem::permissions(env_.root(), static_cast<std::filesystem::perms>(0755));
  std::filesystem::permissions(env_.path("home"), static_cast<std::filesystem::perms>(0755));
  struct Case {
    int mode;
    const char* reason;
  };
  for (const Case& c : {Case{0444, "read-only"}, Case{0000, "unable to open"}}) {
    SCOPED_TRACE(c.reason);
    std::filesystem::permissions(DbPath(), static_cast<std::filesystem::perms>(c.mode));
    const std::string path = DbPath();
    const char* reason = c.reason;
    const int rc = AsUnprivileged([&] {
      try {
        TRegistry reg(path);
        reg.WriteString(kProductKey, "x", "y");
        return 2;  // no error at all
      } catch (const ZSystemError& e) {
        const std::string what = e.what();
        return what.find(path) != std::string::npos && what.find(reason) != std::string::npos ? 0
                                                                                              : 3;
      }
    });
    EXPECT_EQ(rc, 0) << "2 = no error, 3 = unclear text";
  }
}

// Another program that holds the write lock makes a write wait; past a second the wait is
// said on stderr, naming the file, and the write goes through once the lock is released.
TEST_F(RegistryTest, AWriteThatWaitsForAnotherProgramsLockSaysSo) {
  TRegistry reg(DbPath());
  reg.WriteString(kPresetKey, "before", "1");
  const int rc = InChild([&] {
    int ready[2];
    if (pipe(ready) != 0) return 1;
    const pid_t holder = fork();
    if (holder == 0) {
      // Another program: takes the write lock, says so, and keeps it until the writer has
      // said that it waits (at most 4 s, within the writer's 5), however slowly a busy
      // machine runs the two.
      sqlite3* other = nullptr;
      if (sqlite3_open(DbPath().c_str(), &other) != SQLITE_OK ||
          sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        _exit(1);
      if (write(ready[1], "x", 1) != 1) _exit(2);
      for (int waited = 0; waited < 4000; waited += 50) {
        std::ifstream said(env_.path("stderr.txt"));
        const std::string text((std::istreambuf_iterator<char>(said)), {});
        if (text.find("is locked by another program") != std::string::npos) break;
        usleep(50000);
      }
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(other);
      _exit(0);
    }
    char c = 0;
    if (read(ready[0], &c, 1) != 1) return 2;
    // Stderr into a file the test reads afterwards.
    if (!std::freopen(env_.path("stderr.txt").c_str(), "w", stderr)) return 3;
    TRegistry writer(DbPath());
    writer.WriteString(kPresetKey, "after", "2");
    std::fflush(stderr);
    int status = 0;
    waitpid(holder, &status, 0);
    return writer.ReadString(kPresetKey, "after") == "2" && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0
               ? 0
               : 4;
  });
  EXPECT_EQ(rc, 0);
  std::ifstream in(env_.path("stderr.txt"));
  const std::string said((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(said, HasSubstr("Settings database \"" + DbPath() +
                              "\" is locked by another program; waiting up to 5 s"));
}

}  // namespace
}  // namespace zezivo
