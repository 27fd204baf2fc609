// UWINDOWHOLDER and UGMA_WINDOW — the soft proof's window list and its variant windows.
//
// A variant (TFGMAWINDOW) is a stored copy of a GMA record with the preview it gave: a small
// window inside the list's area, dragged by its title, snapping to the other variants within
// 6 pixels. Clicking its picture or "Edit" loads the record back into the soft proof. The
// list (TFWINDOWHOLDER, "GMA Window List") is owned by the soft proof, stays usable while
// the soft proof is modal, and keeps the variants in list order; `.gmw` files store them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "color/gamut_transform.h"
#include "platform/ui/containers.h"
#include "platform/ui/ui.h"

namespace zezivo {

class TFPREVIEWGMA;

inline constexpr char kWindowListCaption[] = "GMA Window List";
// The "Original" variant: the unmapped picture; its record cannot be loaded back.
inline constexpr int32_t kOriginalMethod = -1;
inline constexpr char kOriginalCaption[] = "Original";
// How far each added variant is placed from the one before, and the margin at the right
// edge of the list's area where the cascade starts again.
inline constexpr int kCascadeStep = 18;
inline constexpr int kCascadeMargin = 200;

// The file dialog of the list's Open and Save ("Gamut Mapping Windows (*.gmw)", starting in
// the window folder); true and the chosen name in path unless it was cancelled.
bool RunGmwDialog(bool save, const std::string& folder, std::string& path);

class TFGMAWINDOW : public TInnerWindow {
 public:
  explicit TFGMAWINDOW(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::InnerWindow; }

  // Sets the record, the thumbnail (full size; shown at half size first) and the caption.
  void Setup(const TGmaRecord& record, const TBitmap& picture, const std::string& caption);
  const TGmaRecord& Record() const { return record_; }
  bool IsOriginal() const { return record_.Method == kOriginalMethod; }
  bool BigPreview() const { return big_; }
  void SetBigPreview(bool big);
  const TBitmap& Thumbnail() const { return full_; }

  // Loads the record into the soft proof (not for the "Original" window).
  std::function<void(TFGMAWINDOW&)> OnLoad;
  // "Edit": loads it and brings the soft proof to the front.
  std::function<void(TFGMAWINDOW&)> OnEdit;

  TImage* Picture = nullptr;
  TSpeedButton* btnSize = nullptr;
  TButton* btnEdit = nullptr;

 private:
  void Fit();
  TGmaRecord record_{};
  TBitmap full_;
  bool big_ = false;
};

class TFWINDOWHOLDER : public TForm {
 public:
  // The list of `proof`, owned by it unless `ownedByProof` is false (a picture of the list
  // made on its own, which its maker deletes).
  explicit TFWINDOWHOLDER(TFPREVIEWGMA& proof, bool ownedByProof = true);
  ~TFWINDOWHOLDER() override;

  // The variants in list order (all of them, visible or not).
  std::vector<TFGMAWINDOW*> Variants() const;
  std::vector<TFGMAWINDOW*> VisibleVariants() const;
  int Count() const { return static_cast<int>(variants_.size()); }
  // A new variant at the cascade offset, shown; the offset moves on.
  TFGMAWINDOW* AddVariant(const TGmaRecord& record, const TBitmap& picture,
                          const std::string& caption);
  void FreeAll();
  void UpdateStatus();
  void UpdateCommands();
  int CascadeOffset() const { return cascade_; }

  // ---- Commands
  void OpenClick(TComponent* Sender);
  void SaveClick(TComponent* Sender);
  void CloseAllClick(TComponent* Sender);
  void PrintSamplesClick(TComponent* Sender);
  void AddAllClick(TComponent* Sender);
  void EditCurrentClick(TComponent* Sender);
  void TileClick(TComponent* Sender);
  void CascadeClick(TComponent* Sender);
  void LargeClick(TComponent* Sender);
  void SmallClick(TComponent* Sender);
  void CloseListClick(TComponent* Sender);
  void AreaResize(TComponent* Sender);

  TMainMenu* MainMenu1 = AddComponent<TMainMenu>("MainMenu1");
  TMenuItem* mnuFile = nullptr;
  TMenuItem* mnuOpen = nullptr;
  TMenuItem* mnuSave = nullptr;
  TMenuItem* mnuCloseAll = nullptr;
  TMenuItem* mnuCloseList = nullptr;
  TMenuItem* mnuWindows = nullptr;
  TMenuItem* mnuTile = nullptr;
  TMenuItem* mnuCascade = nullptr;
  TMenuItem* mnuLarge = nullptr;
  TMenuItem* mnuSmall = nullptr;
  TMenuItem* mnuTools = nullptr;
  TMenuItem* mnuPrintSamples = nullptr;
  TMenuItem* mnuAddAll = nullptr;
  TMenuItem* mnuEditCurrent = nullptr;

  TPanel* ToolBar = Add<TPanel>(this, "ToolBar", 0, 0, 600, 28, {.Align = alTop});
  TSpeedButton* sbOpen = Add<TSpeedButton>(
      ToolBar, "sbOpen", 2, 2, 110, 24,
      {.Caption = "Open Window List", .OnClick = Handler(this, &TFWINDOWHOLDER::OpenClick)});
  TSpeedButton* sbClear = Add<TSpeedButton>(
      ToolBar, "sbClear", 114, 2, 110, 24,
      {.Caption = "Clear All Windows", .OnClick = Handler(this, &TFWINDOWHOLDER::CloseAllClick)});
  TSpeedButton* sbTile = Add<TSpeedButton>(
      ToolBar, "sbTile", 226, 2, 90, 24,
      {.Caption = "Tile Windows", .OnClick = Handler(this, &TFWINDOWHOLDER::TileClick)});
  TStatusBar* StatusBar1 =
      Add<TStatusBar>(this, "StatusBar1", 0, 380, 600, 20, {.Align = alBottom});
  TPanel* Area =
      Add<TPanel>(this, "Area", 0, 28, 600, 352,
                  {.Align = alClient, .OnResize = Handler(this, &TFWINDOWHOLDER::AreaResize)});

 private:
  TFPREVIEWGMA& proof_;
  int cascade_ = 0;
  // The variants in the order they were added (the order of the area's controls follows
  // the stacking, which a click changes).
  std::vector<TFGMAWINDOW*> variants_;
  // Numbers the variants' names, which stay unique while the list lives.
  int serial_ = 0;
};

}  // namespace zezivo
