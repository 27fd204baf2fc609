// The header picture's editor window: the picture handed over as "~temp.bmp" in the temporary
// folder and opened in the editor ZEZIVO_IMAGE_EDITOR names, "Apply" enabled only once the
// editor has saved a changed picture, and the changed picture taken at the container's size.
#include "gmatools/uolepic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/fs/fs.h"
#include "platform/graphics/imagefile.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class OlePicTest : public ::testing::Test {
 protected:
  OlePicTest() {
    // A real program that starts and leaves the file alone; the test saves as the editor would.
    setenv(kImageEditorVariable, "true", 1);
    picture.Canvas().Brush = {clGreen, bsSolid};
    picture.Canvas().FillRect(Rect(0, 0, 240, 120));
  }
  ~OlePicTest() override { unsetenv(kImageEditorVariable); }

  THeadlessRenderer& R() { return session.Renderer(); }
  // Lets the window's timer look at the file.
  void Tick() {
    session.Clock().Advance(kOlePicInterval + 1);
    ProcessMessages();
  }
  // Shows the window modally with the script; its modal result.
  TModalResult Run(Tfolepic& form, std::function<void(Tfolepic&)> script) {
    R().ScriptModal("folepic", [&](TForm& f) { script(static_cast<Tfolepic&>(f)); });
    return form.ShowModal();
  }

  test::IsolatedEnvironment env;
  THeadlessSession session;
  TBitmap picture{240, 120, pf24bit};
};

TEST_F(OlePicTest, ApplyTakesThePictureOnceTheEditorSavedIt) {
  Tfolepic form;
  form.Picture = picture;
  EXPECT_EQ(form.Caption(), "Edit Bitmap Image");
  const TModalResult result = Run(form, [&](Tfolepic& f) {
    const std::string path = env.tmp() + "~temp.bmp";
    EXPECT_EQ(Tfolepic::TempFileName(), path);
    EXPECT_EQ(f.StatusBar1->SimpleText(), path);
    EXPECT_TRUE(f.Editing());
    EXPECT_EQ(LoadImageFile(path), picture);
    // Unchanged file: nothing to apply.
    Tick();
    EXPECT_FALSE(f.btnApply->Enabled());
    // The editor saves a picture of another size and colour.
    TBitmap edited(480, 60, pf24bit);
    edited.Canvas().Brush = {clRed, bsSolid};
    edited.Canvas().FillRect(Rect(0, 0, 240, 60));
    SaveBmpFile(edited, path);
    EXPECT_FALSE(f.btnApply->Enabled());
    Tick();
    EXPECT_TRUE(f.btnApply->Enabled());
    EXPECT_TRUE(f.btnApply->UserClick());
  });
  EXPECT_EQ(result, mrOk);
  ASSERT_EQ(form.Picture.Width(), 240);
  ASSERT_EQ(form.Picture.Height(), 120);
  EXPECT_EQ(form.Picture.PixelFormat(), pf24bit);
  EXPECT_EQ(form.Picture.Pixel(0, 0), clRed);
  EXPECT_EQ(form.Picture.Pixel(119, 119), clRed);
  EXPECT_EQ(form.Picture.Pixel(120, 0), clWhite);
}

TEST_F(OlePicTest, CancelLeavesThePicture) {
  Tfolepic form;
  form.Picture = picture;
  const TModalResult result = Run(form, [&](Tfolepic& f) {
    TBitmap edited(240, 120, pf24bit);
    SaveBmpFile(edited, Tfolepic::TempFileName());
    Tick();
    EXPECT_TRUE(f.btnApply->Enabled());
    EXPECT_TRUE(f.btnCancel->UserClick());
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(form.Picture, picture);
}

TEST_F(OlePicTest, AnEditorThatCannotStartLeavesApplyOff) {
  setenv(kImageEditorVariable, (env.tmp() + "no-such-editor").c_str(), 1);
  Tfolepic form;
  form.Picture = picture;
  Run(form, [&](Tfolepic& f) {
    EXPECT_FALSE(f.Editing());
    SaveBmpFile(TBitmap(240, 120, pf24bit), Tfolepic::TempFileName());
    Tick();
    EXPECT_FALSE(f.btnApply->Enabled());
    f.btnCancel->UserClick();
  });
  EXPECT_EQ(form.Picture, picture);
}

}  // namespace
}  // namespace zezivo
