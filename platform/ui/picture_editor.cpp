#include "platform/ui/picture_editor.h"

#include <fstream>
#include <optional>
#include <sstream>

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

namespace {

// The whole file, nullopt when it cannot be read.
std::optional<std::string> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

}  // namespace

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
  std::optional<std::string> bytes = FileBytes(path);
  if (!bytes || !Open || !Open(path)) return false;
  bytes_ = std::move(*bytes);
  editing_ = true;
  timer_->SetEnabled(true);
  return true;
}

bool TPictureEditor::CheckFile() {
  if (!editing_) return false;
  // The contents, not the file's time: two saves within the clock's step of the file
  // system carry the same time.
  std::optional<std::string> bytes = FileBytes(path_);
  if (!bytes || *bytes == bytes_) return false;  // gone for now, or unchanged
  TBitmap picture;
  try {
    picture = LoadImageFile(path_);
  } catch (const ZError&) {
    return false;  // still being written: the next look tries again
  }
  bytes_ = std::move(*bytes);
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
