// Handing a picture to the desktop's picture editor and taking it back.
//
// A window that lets the user edit a picture in their own editor (the sample print
// wizard's header picture) writes the picture to a file, opens the file with the editor the
// desktop has for that kind of file (the shell's open), and watches the file: each time the
// editor saves it, the new pixels are read back and OnChange fires, so the window can offer
// to apply them. A file that cannot be read yet (the editor is still writing it) is tried
// again at the next look. The watch reads the file at each look (the pictures are small)
// and compares its contents, so saves close together are all seen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/component.h"

namespace zezivo {

class TTimer;

class TPictureEditor : public TComponent {
 public:
  explicit TPictureEditor(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::PictureEditor; }

  // Opens a file in the desktop's editor; the shell's open by default.
  std::function<bool(const std::string& path)> Open;
  // Milliseconds between two looks at the file.
  uint32_t Interval() const;
  void SetInterval(uint32_t ms);

  // Writes the picture to path as a BMP file, opens it and starts watching. False when the
  // file cannot be written or the desktop cannot open it (nothing is watched then).
  bool Edit(const TBitmap& picture, const std::string& path);
  bool Editing() const { return editing_; }
  const std::string& FileName() const { return path_; }
  // The picture as last read back (the one handed over until the editor saves).
  const TBitmap& Picture() const { return picture_; }
  // True once the editor has saved a new picture since Edit.
  bool Modified() const { return modified_; }
  // Looks at the file now (the watch does it every Interval): true when a new picture was
  // read back.
  bool CheckFile();
  // Stops watching; the file stays.
  void Stop();

  TNotifyEvent OnChange;

 private:
  TTimer* timer_;
  std::string path_;
  TBitmap picture_;
  std::string bytes_;  // the file as last handed over or read back
  bool editing_ = false;
  bool modified_ = false;
};

}  // namespace zezivo
