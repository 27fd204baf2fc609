// `zezivo screenshot`: every window and every page is listed, one command writes all the
// README's pictures, and each window in its pictured state passes the layout check.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "calibration/uprofilewiz.h"
#include "host/tools/screenshot_command.h"
#include "platform/graphics/imagefile.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace zezivo::host {
namespace {

TEST(ScreenshotCommand, ListsEveryWindowAndEveryPageOnce) {
  std::set<std::string> names, files;
  for (const TScreenshotWindow& w : ScreenshotWindows()) {
    EXPECT_TRUE(names.insert(w.Name).second) << w.Name;
    EXPECT_TRUE(files.insert(w.File).second) << w.File;
  }
  for (const char* name : {"status", "status-short", "spool", "paths"})
    EXPECT_TRUE(names.count(name)) << name;
  Tfprofilewiz wizard;
  int pages = 0;
  for (const std::string& n : names) pages += n.rfind("profilewiz-", 0) == 0;
  EXPECT_EQ(pages, wizard.PageControl1->PageCount());
  EXPECT_TRUE(files.count("profilewiz-6-submit.png"));
}

TEST(ScreenshotCommand, AllWritesEveryPictureAtItsWindowsSize) {
  test::TempDir dir;
  ASSERT_EQ(ScreenshotCommand({"--all", dir.path().string()}), 0);
  for (const TScreenshotWindow& w : ScreenshotWindows()) {
    SCOPED_TRACE(w.Name);
    const std::string path = dir.file(w.File);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::unique_ptr<TForm> form = w.Make();
    const TBitmap picture = LoadImageFile(path);
    EXPECT_EQ(picture.Width(), form->Width());
    // A window with a main menu is pictured with its menu bar above the client area.
    if (form->Menu()) {
      EXPECT_GT(picture.Height(), form->Height());
      EXPECT_LT(picture.Height(), form->Height() + 40);
    } else {
      EXPECT_EQ(picture.Height(), form->Height());
    }
  }
  // Each page of the wizard shows its own page.
  EXPECT_NE(LoadImageFile(dir.file("profilewiz-1-information.png")),
            LoadImageFile(dir.file("profilewiz-2-your-details.png")));
}

TEST(ScreenshotCommand, EveryPicturedWindowPassesTheLayoutCheck) {
  EXPECT_EQ(ScreenshotCommand({"--check"}), 0);
  EXPECT_EQ(ScreenshotCommand({"--check", "no-such-window"}), 2);
  EXPECT_EQ(ScreenshotCommand({"--all"}), 2);
  EXPECT_EQ(ScreenshotCommand({"--help"}), 0);
}

TEST(ScreenshotCommand, ThePathEditorShowsAnInstallationNotATemporaryFolder) {
  std::unique_ptr<TForm> form;
  for (const TScreenshotWindow& w : ScreenshotWindows())
    if (w.Name == "paths") form = w.Make();
  ASSERT_NE(form, nullptr);
  auto* documents = form->Find<TDirectoryEdit>("dirDocumentDir");
  ASSERT_NE(documents, nullptr);
  EXPECT_EQ(documents->Text(), "/opt/quillmont/Documents/");
  EXPECT_EQ(form->Find<TDirectoryEdit>("dirspooldir")->Text(), "/opt/quillmont/");
}

}  // namespace
}  // namespace zezivo::host
