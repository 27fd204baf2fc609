// The window list and its variant windows.
#include "gmatools/uwindowholder.h"

#include <algorithm>

#include "gmatools/upreviewgma.h"

namespace zezivo {

namespace {

// Room around a variant's picture: the title above, the buttons below.
constexpr int kVariantButtonRow = 24;
constexpr int kVariantMargin = 4;
constexpr int kVariantMinWidth = 96;

// Every second pixel of every second row: the half-size thumbnail.
TBitmap HalfSize(const TBitmap& picture) {
  const int w = std::max(1, picture.Width() / 2), h = std::max(1, picture.Height() / 2);
  if (picture.Empty()) return TBitmap();
  TBitmap half(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) half.SetPixel(x, y, picture.Pixel(2 * x, 2 * y));
  return half;
}

}  // namespace

// ---------------------------------------------------------------- a variant

TFGMAWINDOW::TFGMAWINDOW(TComponent* owner) : TInnerWindow(owner) {}

void TFGMAWINDOW::Setup(const TGmaRecord& record, const TBitmap& picture,
                        const std::string& caption) {
  record_ = record;
  full_ = picture;
  SetCaption(caption);
  auto* form = static_cast<TForm*>(Owner());
  Picture = form->Add<TImage>(this, Name() + "Picture", kVariantMargin, TitleHeight() + 2, 10, 10);
  Picture->OnClick = [this](TComponent*) {
    if (!IsOriginal() && OnLoad) OnLoad(*this);
  };
  btnSize =
      form->Add<TSpeedButton>(this, Name() + "Size", kVariantMargin, 0, 40, 20,
                              {.Caption = "Size", .Hint = "Small/Big Preview", .ShowHint = true});
  btnSize->OnClick = [this](TComponent*) { SetBigPreview(!big_); };
  btnEdit = form->Add<TButton>(this, Name() + "Edit", 48, 0, 40, 20,
                               {.Caption = "Edit",
                                .Hint = "Activate Edit Screen",
                                .ShowHint = true,
                                .Enabled = !IsOriginal()});
  Picture->SetCenter(true);
  Picture->SetAnchors(akLeft | akTop | akRight | akBottom);
  btnSize->SetAnchors(akLeft | akBottom);
  btnEdit->SetAnchors(akLeft | akBottom);
  btnEdit->OnClick = [this](TComponent*) {
    if (!IsOriginal() && OnEdit) OnEdit(*this);
  };
  Fit();
}

void TFGMAWINDOW::SetBigPreview(bool big) {
  big_ = big;
  Fit();
}

void TFGMAWINDOW::Fit() {
  TBitmap shown = big_ ? full_ : HalfSize(full_);
  const int w = std::max(kVariantMinWidth, shown.Width() + 2 * kVariantMargin);
  const int top = TitleHeight() + 2;
  const int buttons = top + shown.Height() + 2;
  // The window first, then its children, which keep their distances to the edges they are
  // anchored to when the list tiles the window to another size.
  SetBounds(Left(), Top(), w, buttons + kVariantButtonRow);
  Picture->SetBounds(kVariantMargin, top, w - 2 * kVariantMargin, shown.Height());
  Picture->SetPicture(std::move(shown));
  btnSize->SetTop(buttons);
  btnEdit->SetTop(buttons);
}

// ---------------------------------------------------------------- the list

TFWINDOWHOLDER::TFWINDOWHOLDER(TFPREVIEWGMA& proof, bool ownedByProof)
    : TForm(ownedByProof ? &proof : nullptr), proof_(proof) {
  SetName("FWINDOWHOLDER");
  SetCaption(kWindowListCaption);
  SetBounds(60, 60, 600, 400);
  SetMenu(MainMenu1);
  TMenuItem& root = MainMenu1->Items();
  mnuFile = NewMenuItem(this, root, "mnuFile", "File");
  mnuOpen = NewMenuItem(this, *mnuFile, "mnuOpen", "Open List of Window",
                        Handler(this, &TFWINDOWHOLDER::OpenClick));
  mnuSave = NewMenuItem(this, *mnuFile, "mnuSave", "Save Current Windows",
                        Handler(this, &TFWINDOWHOLDER::SaveClick));
  mnuCloseAll = NewMenuItem(this, *mnuFile, "mnuCloseAll", "Close All Windows",
                            Handler(this, &TFWINDOWHOLDER::CloseAllClick));
  NewMenuItem(this, *mnuFile, "mnuSep1", "-");
  mnuCloseList = NewMenuItem(this, *mnuFile, "mnuCloseList", "Close List",
                             Handler(this, &TFWINDOWHOLDER::CloseListClick));
  mnuWindows = NewMenuItem(this, root, "mnuWindows", "Windows");
  mnuTile = NewMenuItem(this, *mnuWindows, "mnuTile", "Tile Windows",
                        Handler(this, &TFWINDOWHOLDER::TileClick));
  mnuCascade = NewMenuItem(this, *mnuWindows, "mnuCascade", "Cascade Windows",
                           Handler(this, &TFWINDOWHOLDER::CascadeClick));
  mnuLarge = NewMenuItem(this, *mnuWindows, "mnuLarge", "Large Windows",
                         Handler(this, &TFWINDOWHOLDER::LargeClick));
  mnuSmall = NewMenuItem(this, *mnuWindows, "mnuSmall", "Small Windows",
                         Handler(this, &TFWINDOWHOLDER::SmallClick));
  mnuTools = NewMenuItem(this, root, "mnuTools", "Tools");
  mnuPrintSamples = NewMenuItem(this, *mnuTools, "mnuPrintSamples", "Print Samples",
                                Handler(this, &TFWINDOWHOLDER::PrintSamplesClick));
  mnuAddAll = NewMenuItem(this, *mnuTools, "mnuAddAll", "Add all Presets",
                          Handler(this, &TFWINDOWHOLDER::AddAllClick));
  mnuEditCurrent = NewMenuItem(this, *mnuTools, "mnuEditCurrent", "Edit Current",
                               Handler(this, &TFWINDOWHOLDER::EditCurrentClick));
  Area->SetBevelOuter(bvLowered);
  Area->SetColor(clGray);
  StatusBar1->SetSimplePanel(true);
  UpdateStatus();
  UpdateCommands();
}

TFWINDOWHOLDER::~TFWINDOWHOLDER() {
  DestroyComponents();
}

std::vector<TFGMAWINDOW*> TFWINDOWHOLDER::Variants() const {
  return variants_;
}

std::vector<TFGMAWINDOW*> TFWINDOWHOLDER::VisibleVariants() const {
  std::vector<TFGMAWINDOW*> out;
  for (TFGMAWINDOW* w : Variants())
    if (w->Visible()) out.push_back(w);
  return out;
}

TFGMAWINDOW* TFWINDOWHOLDER::AddVariant(const TGmaRecord& record, const TBitmap& picture,
                                        const std::string& caption) {
  auto* w = Add<TFGMAWINDOW>(Area, "GMAWINDOW" + std::to_string(++serial_), cascade_, cascade_,
                             kVariantMinWidth, 60);
  w->Setup(record, picture, caption);
  variants_.push_back(w);
  w->OnLoad = [this](TFGMAWINDOW& v) {
    proof_.LoadRecord(v.Record(), true);
    StatusBar1->SetSimpleText(v.Caption());
  };
  w->OnEdit = [this](TFGMAWINDOW& v) {
    proof_.LoadRecord(v.Record(), true);
    StatusBar1->SetSimpleText(v.Caption());
    proof_.BringToFront();
  };
  w->BringToFront();
  cascade_ += kCascadeStep;
  if (cascade_ > Area->Width() - kCascadeMargin) cascade_ = 0;
  UpdateStatus();
  UpdateCommands();
  return w;
}

void TFWINDOWHOLDER::FreeAll() {
  for (TFGMAWINDOW* w : variants_) delete w;
  variants_.clear();
  cascade_ = 0;
  UpdateStatus();
  UpdateCommands();
}

void TFWINDOWHOLDER::UpdateStatus() {
  StatusBar1->SetSimpleText("Items: " + std::to_string(Count()));
}

void TFWINDOWHOLDER::UpdateCommands() {
  // Open and Save only while the list holds variants.
  const bool any = Count() > 0;
  mnuOpen->SetEnabled(any);
  mnuSave->SetEnabled(any);
  sbOpen->SetEnabled(any);
  // The samples are the soft proof's, and wait for the same window.
  mnuPrintSamples->SetEnabled(proof_.btnSamples->Enabled());
}

void TFWINDOWHOLDER::OpenClick(TComponent*) {
  std::string path;
  if (!RunGmwDialog(false, proof_.WindowFolder(), path)) return;
  try {
    proof_.OpenVariants(path);
  } catch (const ZError& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

void TFWINDOWHOLDER::SaveClick(TComponent*) {
  std::string path;
  if (!RunGmwDialog(true, proof_.WindowFolder(), path)) return;
  try {
    proof_.SaveVariants(path);
  } catch (const ZError& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

void TFWINDOWHOLDER::CloseAllClick(TComponent*) {
  if (Count() == 0) {
    MessageDlg("No Windows to Close!", mtInformation, mbOK);
    return;
  }
  if (MessageDlg("Are you sure you want to close current windows?", mtConfirmation, mbYesNo) ==
      mrYes)
    FreeAll();
}

void TFWINDOWHOLDER::PrintSamplesClick(TComponent*) {
  if (proof_.btnSamples->Enabled()) proof_.btnSamplesClick(proof_.btnSamples);
}

void TFWINDOWHOLDER::AddAllClick(TComponent*) {
  proof_.btnAddAllClick(proof_.btnAddAll);
}

void TFWINDOWHOLDER::EditCurrentClick(TComponent*) {
  proof_.BringToFront();
}

void TFWINDOWHOLDER::TileClick(TComponent*) {
  TileInnerWindows(*Area);
}

void TFWINDOWHOLDER::CascadeClick(TComponent*) {
  CascadeInnerWindows(*Area, kCascadeStep);
}

void TFWINDOWHOLDER::LargeClick(TComponent*) {
  for (TFGMAWINDOW* w : Variants()) w->SetBigPreview(true);
  TileInnerWindows(*Area);
}

void TFWINDOWHOLDER::SmallClick(TComponent*) {
  for (TFGMAWINDOW* w : Variants()) w->SetBigPreview(false);
  TileInnerWindows(*Area);
}

void TFWINDOWHOLDER::CloseListClick(TComponent*) {
  Close();
}

void TFWINDOWHOLDER::AreaResize(TComponent*) {
  if (Count() > 0) TileInnerWindows(*Area);
}

}  // namespace zezivo
