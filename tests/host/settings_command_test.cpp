// `zezivo settings` as a user runs it: the command-line host with its own settings folder,
// the dialog played headless from the steps given, what it prints and its exit codes.
#include "host/settings_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace zezivo::host {
namespace {

struct TRun {
  int exit = -1;
  std::string out, err;
};

class SettingsCommandTest : public ::testing::Test {
 protected:
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the host without a display in the test's own settings folders.
  TRun Zezivo(std::vector<std::string> args) {
    const std::string host = std::string(ZZ_BUILD_DIR) + "/zezivo";
    args.insert(args.begin(), {host, "--no-gui", "settings"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = env.root().file("out.txt"), err = env.root().file("err.txt");
    setenv("CUPS_SERVER", env.root().file("no-cups.sock").c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    TRun run;
    if (posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("CUPS_SERVER");
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  test::IsolatedEnvironment env;
};

TEST_F(SettingsCommandTest, StepsChangeTheSettingsAndOkStoresThem) {
  const TRun ok =
      Zezivo({"--tab", "Dither", "--click", "Clustered Halftone Dot", "--set", "noise=9", "--menu",
              "System/Disable GMA", "--answer", "yes", "--click", "OK", "--json"});
  ASSERT_EQ(ok.exit, 0) << ok.err;
  EXPECT_NE(ok.out.find("\"result\": \"OK\""), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"DitherMethod\": 3"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"NoiseAmount\": 9"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"DisableGma\": true"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("\"Model\": \"VU2_130\""), std::string::npos) << ok.out;
  // The next start reads what OK stored; the switches of the menu are not stored.
  const TRun again = Zezivo({"--json"});
  ASSERT_EQ(again.exit, 0) << again.err;
  EXPECT_NE(again.out.find("\"result\": \"Cancel\""), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("\"DitherMethod\": 3"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("\"DisableGma\": false"), std::string::npos) << again.out;
  // Cancel stores nothing.
  const TRun cancel = Zezivo({"--tab", "Dither", "--click", "rbayer", "--click", "Cancel"});
  EXPECT_EQ(cancel.out, "Cancel\n");
  EXPECT_NE(Zezivo({"--json"}).out.find("\"DitherMethod\": 3"), std::string::npos);
}

TEST_F(SettingsCommandTest, UnknownControlsAndOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--click", "No Such Button"}, "No Such Button"},
      {{"--tab", "Nowhere"}, "Nowhere"},
      {{"--menu", "No Item"}, "No Item"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"--click"}, "--click"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const TRun run = Zezivo(c.args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

TEST_F(SettingsCommandTest, ListNamesControlsAndMenuItems) {
  const TRun run = Zezivo({"--list"});
  ASSERT_EQ(run.exit, 0) << run.err;
  for (const char* name : {"rfsdither", "spinnoise", "comboPrinterlist", "Button5", "FlushCache1",
                           "'general'", "'gcr'"})
    EXPECT_NE(run.out.find(name), std::string::npos) << name;
}

TEST_F(SettingsCommandTest, DriverDataJsonNamesEveryField) {
  TDriverData d{};
  d.BlockSize = kDriverDataSize;
  d.Model.assign("VU2_130");
  d.OutputFile.assign("a \"b\".prn");
  d.ScreenAngles[7] = 75;
  d.UcrSettings = kDefaultUcrSettings;
  const std::string json = DriverDataJson(d);
  for (const char* field : {"BlockSize",   "Model",        "Unidirectional", "RollMedia",
                            "Wide42",      "ProfilePath",  "UcrSettings",    "X1",
                            "MaxInk",      "Gma",          "Anchors",        "HueParams",
                            "Disabled",    "DitherMethod", "NoiseAmount",    "ScreenAngles",
                            "XResolution", "YResolution",  "InkSet",         "DotStyle",
                            "PassCount",   "PrinterIndex", "OutputFile",     "MediaWidth",
                            "MediaLength"})
    EXPECT_NE(json.find(std::string("\"") + field + "\": "), std::string::npos) << field;
  EXPECT_NE(json.find("\"OutputFile\": \"a \\\"b\\\".prn\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ScreenAngles\": [0, 0, 0, 0, 0, 0, 0, 75]"), std::string::npos) << json;
}

TEST_F(SettingsCommandTest, APresetStoredInOneRunIsThereInTheNext) {
  // Stored with the answer queued before the click that asks for it, with custom pages set.
  const TRun store = Zezivo({"--set", "SpinEdit2=8", "--answer", "Banner \"720\" \\ Ärmel",
                             "--click", "SpeedButton1", "--click", "Cancel"});
  ASSERT_EQ(store.exit, 0) << store.err;
  // OK with the profile problem asks whether to go on: its answer comes before the click.
  const TRun second = Zezivo(
      {"--answer", "Proof A4", "--click", "SpeedButton1", "--answer", "yes", "--click", "OK"});
  EXPECT_EQ(second.exit, 0) << second.err;
  const TRun listed = Zezivo({"--presets"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  EXPECT_EQ(listed.out, "Banner \"720\" \\ Ärmel\nProof A4\n");
  // Choosing the first brings back its passes; Cancel keeps the stored state as it was.
  const TRun chosen = Zezivo({"--set", "comboPreset=Banner \"720\" \\ Ärmel", "--json"});
  ASSERT_EQ(chosen.exit, 0) << chosen.err;
  EXPECT_NE(chosen.out.find("\"PassCount\": 8"), std::string::npos) << chosen.out;
}

// The module draws its windows through the Qt renderer beside it, loaded on first use. A
// module without it still starts and prints; a picture asked for is a named error, never a
// crash nor a window that passes for cancelled.
TEST_F(SettingsCommandTest, WindowPicturesNeedTheRendererBesideTheModule) {
  const std::string built = std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
  const std::string alone = env.root().file("alone");
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(built, alone + "/Zezivo_DE2_130.dev");
  struct Case {
    const char* name;
    std::string module;
    bool display;  // QT_QPA_PLATFORM set: the module opens Qt when it starts
    int exit;
    const char* err;  // what stderr must hold
    bool pictures;
  };
  const Case cases[] = {
      {"beside its renderer", built, false, 0, "", true},
      {"beside its renderer, with a display", built, true, 0, "", true},
      {"alone", alone + "/Zezivo_DE2_130.dev", false, 2, "Zezivo_DE2_130_qt.so cannot be loaded",
       false},
      {"alone, with a display", alone + "/Zezivo_DE2_130.dev", true, 2,
       "Zezivo_DE2_130_qt.so cannot be loaded", false},
  };
  const char* savedPlatform = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = savedPlatform ? savedPlatform : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shots =
        env.root().file(std::string("shots-") + (c.pictures ? "1" : "0") + (c.display ? "d" : ""));
    setenv("ZEZIVO_MODULE", c.module.c_str(), 1);
    if (c.display)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    const TRun run = Zezivo({"--screenshots", shots});
    unsetenv("ZEZIVO_MODULE");
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    std::vector<std::string> written;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) written.push_back(line);
    if (!c.pictures) {
      EXPECT_FALSE(std::filesystem::exists(shots) && !std::filesystem::is_empty(shots));
      continue;
    }
    // One picture a page, then the result.
    ASSERT_GE(written.size(), 3u) << run.out;
    EXPECT_EQ(written.back(), "Cancel");
    written.pop_back();
    for (const std::string& path : written) {
      SCOPED_TRACE(path);
      EXPECT_EQ(ReadText(path).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
  }
  if (savedPlatform)
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace zezivo::host
