/*
 * Lends a bitmap to an outside picture editor and takes the result back when the user accepts it.
 * FormShow starts the exchange through Editor and, if that works, the timer, whose ticks poll the
 * file and refresh the button and the shown picture. btnApplyClick then converts and scales the
 * result into Picture and ends the dialog with mrOk. Until that moment Picture keeps its old
 * content.
 */
#include "gmatools/uolepic.h"

#include <cstdlib>

#include "platform/fs/fs.h"
#include "platform/shell/shell.h"

namespace zezivo {

Tfolepic::Tfolepic(TComponent* owner) : TForm(owner) {
  SetName("folepic");
  SetCaption("Edit Bitmap Image");
  SetBounds(0, 0, 256, 189);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  StatusBar1->SetSimplePanel(true);
  Image1->SetStretch(true);
  Editor->Open = OpenInEditor;
  Timer1->SetInterval(kOlePicInterval);
  Timer1->SetEnabled(false);
  Timer1->SetOnTimer(Handler(this, &Tfolepic::Timer1Timer));
  OnShow = Handler(this, &Tfolepic::FormShow);
}

Tfolepic::~Tfolepic() {
  DestroyComponents();
}

std::string Tfolepic::TempFileName() {
  return TempDir() + "~temp.bmp";
}

bool Tfolepic::OpenInEditor(const std::string& path) {
  const char* program = std::getenv(kImageEditorVariable);
  // A variable that is set but empty counts as not set.
  if (program != nullptr && *program != '\0') return StartProgram(program, {path});
  return ShellOpen(path);
}

void Tfolepic::FormShow(TComponent*) {
  Image1->SetPicture(Picture);
  if (shown_) return;
  // Only the first showing hands the picture over; the editor keeps the file open after.
  shown_ = true;
  const std::string path = TempFileName();
  StatusBar1->SetSimpleText(path);
  if (Editor->Edit(Picture, path)) Timer1->SetEnabled(true);
}

void Tfolepic::Timer1Timer(TComponent*) {
  Editor->CheckFile();
  // Enabled once the editor has saved a changed picture.
  btnApply->SetEnabled(Editor->Modified());
  if (Editor->Modified()) Image1->SetPicture(Editor->Picture());
}

void Tfolepic::btnApplyClick(TComponent*) {
  // One more look at the file, because a save made since the last tick, up to 500 ms ago, would
  // otherwise be missed.
  Editor->CheckFile();
  TBitmap edited = Editor->Picture();
  if (edited.PixelFormat() != pf24bit) edited.SetPixelFormat(pf24bit);
  TBitmap fitted(ContainerSize.cx, ContainerSize.cy, pf24bit);
  fitted.Canvas().StretchDraw(Rect(0, 0, ContainerSize.cx, ContainerSize.cy), edited);
  Picture = std::move(fitted);
  Editor->Stop();
  Timer1->SetEnabled(false);
  SetModalResult(mrOk);
}

}  // namespace zezivo
