// The header picture's editor window. The platform's embedded-object editing has no
// counterpart here: the picture is handed to the desktop's own picture editor through a file
// instead. When first shown the window writes the picture to the temporary folder as
// "~temp.bmp" (the path in its status bar) and opens it in the editor the desktop has for
// bitmap files, or in the program ZEZIVO_IMAGE_EDITOR names; a timer looks at the file, and
// once the editor has saved a changed picture "Apply" is enabled. "Apply" takes the changed
// picture (24-bit, stretched to the container's size) and closes; "Cancel" closes without
// change.
#pragma once

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/picture_editor.h"
#include "platform/ui/ui.h"

namespace zezivo {

inline constexpr char kImageEditorVariable[] = "ZEZIVO_IMAGE_EDITOR";
// How often the window looks at the handed-over file, in milliseconds.
inline constexpr uint32_t kOlePicInterval = 500;

class Tfolepic : public TForm {
 public:
  explicit Tfolepic(TComponent* owner = nullptr);
  ~Tfolepic() override;

  // The picture to edit and, after "Apply", the edited one.
  TBitmap Picture;
  // The size "Apply" gives the edited picture (that of the picture's container).
  TSize ContainerSize{240, 120};
  // Where the picture is handed over: the temporary folder + "~temp.bmp".
  static std::string TempFileName();
  // Opens a file in the editor: the program ZEZIVO_IMAGE_EDITOR names (with the file as its
  // one argument), else the desktop's default for the file.
  static bool OpenInEditor(const std::string& path);
  // True once the editor could be started.
  bool Editing() const { return Editor->Editing(); }

  void FormShow(TComponent* Sender);
  void Timer1Timer(TComponent* Sender);
  void btnApplyClick(TComponent* Sender);

  TImage* Image1 = Add<TImage>(this, "Image1", 8, 8, 240, 120);
  TButton* btnApply = Add<TButton>(
      this, "btnApply", 8, 136, 75, 25,
      {.Caption = "Apply", .Enabled = false, .OnClick = Handler(this, &Tfolepic::btnApplyClick)});
  TButton* btnCancel = Add<TButton>(this, "btnCancel", 92, 136, 75, 25,
                                    {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});
  TStatusBar* StatusBar1 =
      Add<TStatusBar>(this, "StatusBar1", 0, 170, 256, 19, {.Align = alBottom});
  TPictureEditor* Editor = AddComponent<TPictureEditor>("Editor");
  TTimer* Timer1 = AddComponent<TTimer>("Timer1");

 private:
  bool shown_ = false;
};

}  // namespace zezivo
