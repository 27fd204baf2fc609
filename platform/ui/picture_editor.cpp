#include "platform/ui/picture_editor.h"

#include "platform/core/errors.h"
#include "platform/graphics/imagefile.h"
#include "platform/shell/shell.h"
#include "platform/ui/controls.h"

namespace zezivo {

TPictureEditor::TPictureEditor(TComponent* owner)
    : TComponent(owner), timer_(NewComponent<TTimer>(this, "watch")) {
  Open = [](const std::string& path) { return ShellOpen(path); };
  timer_->SetEnabled(false);
  timer_->SetInterval(500);
  timer_->SetOnTimer([this](TComponent*) { CheckFile(); });
}

uint32_t TPictureEditor::Interval() const {
  return timer_->Interval();
}

void TPictureEditor::SetInterval(uint32_t ms) {
  timer_->SetInterval(ms);
}

bool TPictureEditor::Edit(const TBitmap& picture, const std::string& path) {
  Stop();
  modified_ = false;
  picture_ = picture;
  path_ = path;
  try {
    SaveBmpFile(picture, path);
  } catch (const ZError&) {
    return false;
  }
  std::error_code ec;
  stamp_ = std::filesystem::last_write_time(path, ec);
  size_ = std::filesystem::file_size(path, ec);
  if (ec || !Open || !Open(path)) return false;
  editing_ = true;
  timer_->SetEnabled(true);
  return true;
}

bool TPictureEditor::CheckFile() {
  if (!editing_) return false;
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(path_, ec);
  if (ec) return false;  // gone for now (an editor that writes a new file and renames it)
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec || (stamp == stamp_ && size == size_)) return false;
  TBitmap picture;
  try {
    picture = LoadImageFile(path_);
  } catch (const ZError&) {
    return false;  // still being written: the next look tries again
  }
  stamp_ = stamp;
  size_ = size;
  picture_ = std::move(picture);
  modified_ = true;
  if (OnChange) OnChange(this);
  return true;
}

void TPictureEditor::Stop() {
  editing_ = false;
  timer_->SetEnabled(false);
}

}  // namespace zezivo
