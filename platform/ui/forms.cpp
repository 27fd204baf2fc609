/*
 * Shows, hides, closes and paints windows through the application's renderer, and routes their key
 * presses. ShowModal disables the host's windows, shows the form and hands over to RunModalLoop,
 * which waits for a modalResult_, asks OnCloseQuery and OnClose, and either ends or waits again.
 * Close on a modal form only sets modalResult_ and leaves the asking to that loop, while on a
 * modeless form it asks and hides by itself. ShowForm and HideForm test Visible() first, so a
 * repeated call runs no handler twice.
 */
#include "platform/ui/forms.h"

#include "platform/core/errors.h"
#include "platform/ui/application.h"

namespace zezivo {

namespace {

// The first button below c (depth first) that is visible, enabled and default (or cancel).
TButton* FindButton(const TControl& c, bool cancel) {
  for (TControl* child : c.Controls()) {
    if (child->Kind() == TKind::Button) {
      auto* b = static_cast<TButton*>(child);
      if ((cancel ? b->Cancel() : b->Default()) && b->VisibleOnForm() && b->EffectiveEnabled())
        return b;
    }
    // A child's whole subtree is searched before its next sibling, so with two default buttons the
    // order of the controls decides.
    if (TButton* b = FindButton(*child, cancel)) return b;
  }
  return nullptr;
}

}  // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {
  // The base version is called because TForm::SetVisible would go on to HideForm and the renderer.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
  Application().FormCreated(*this);
}

TForm::~TForm() {
  if (Visible()) {
    TControl::SetVisible(false);
    Application().Renderer().HideForm(*this);
  }
  // The components go while the TForm members still exist; those members are gone by the time the
  // base destructor runs.
  DestroyComponents();
  Application().FormDestroyed(*this);
}

void TForm::SetVisible(bool v) {
  if (v)
    ShowForm();
  else
    HideForm();
}

void TForm::SetModalResult(TModalResult r) {
  modalResult_ = r;
}

void TForm::ShowForm() {
  if (Visible()) return;
  TControl::SetVisible(true);
  Application().Renderer().ShowForm(*this);
  if (OnShow) OnShow(this);
  if (OnActivate) OnActivate(this);
}

void TForm::HideForm() {
  if (!Visible()) return;
  TControl::SetVisible(false);
  Application().Renderer().HideForm(*this);
  if (OnHide) OnHide(this);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

TModalResult TForm::ShowModal() {
  ZZ_ASSERT(!Visible() && !modal_);  // only a hidden form can become modal
  modal_ = true;
  // Cleared before ShowForm, so a result set in OnShow or OnActivate counts: the loop then skips
  // the renderer and goes straight to CloseQuery.
  modalResult_ = mrNone;
  Application().DisableHostWindows();
  try {
    ShowForm();
    RunModalLoop();
  } catch (...) {
    // The form goes and the host gets its windows back, also when a handler fails; a
    // second failure while hiding must not hide the first.
    try {
      HideForm();
    } catch (...) {
    }
    modal_ = false;
    Application().EnableHostWindows();
    throw;
  }
  modal_ = false;
  Application().EnableHostWindows();
  // OnHide runs here with Modal() already false and can still change the result, which is read
  // afterwards.
  HideForm();
  return modalResult_;
}

void TForm::RunModalLoop() {
  for (;;) {
    if (modalResult_ == mrNone) Application().Renderer().RunModal(*this);
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    // A result ends the form only when it may close, as when a person closes it.
    if (CloseQuery()) {
      TCloseAction action = caHide;
      if (OnClose) OnClose(this, action);
      if (action != caNone) return;
    }
    // Without this reset a refused result would be asked about again at once, without end. If
    // OnCloseQuery refuses mrOk, the next round finds mrNone and runs the renderer again.
    modalResult_ = mrNone;
  }
}

bool TForm::Close() {
  if (modal_) {
    // The modal loop asks OnCloseQuery and OnClose before it ends.
    modalResult_ = mrCancel;
    return true;
  }
  if (!CloseQuery()) return false;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return false;
  HideForm();
  return true;
}

bool TForm::UserClose() {
  if (!EffectiveEnabled()) return false;
  return Close();
}

TForm* TForm::OwnerForm() const {
  for (TComponent* o = Owner(); o; o = o->Owner())
    if (o->Kind() == TKind::Form) return static_cast<TForm*>(o);
  return nullptr;
}

TPoint TForm::ClientOrigin() const {
  return clientOrigin_ ? *clientOrigin_ : TPoint{Left(), Top()};
}

void TForm::SetFormStyle(TFormStyle s) {
  SetProperty(formStyle_, s, TChange::Style);
}

bool TForm::UserKeyDown(uint16_t key, TShiftState shift) {
  if (!EffectiveEnabled()) return false;
  if (key == VK_ESCAPE && shift == 0 && steppedRender_) {
    steppedRender_->CancelRender();
    return true;
  }
  const TShortCut sc = ShortCut(key, shift);
  if (menu_)
    if (TMenuItem* item = menu_->FindShortCut(sc); item && item->UserClick()) return true;
  for (TComponent* c : Components())
    if (c->Kind() == TKind::PopupMenu)
      if (TMenuItem* item = static_cast<TPopupMenu*>(c)->FindShortCut(sc);
          item && item->UserClick())
        return true;
  if (keyPreview_ && OnKeyDown) {
    // The handler gets a copy and takes the key by setting it to 0. Any other change is ignored,
    // as the button test below uses the original key.
    uint16_t k = key;
    OnKeyDown(this, k, shift);
    if (k == 0) return true;
  }
  if (shift == 0 && (key == VK_RETURN || key == VK_ESCAPE))
    if (TButton* b = FindButton(*this, key == VK_ESCAPE)) return b->UserClick();
  return false;
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  Changed(TChange::Items);
}

void TForm::SetPosition(TFormPosition p) {
  if (p == position_) return;
  position_ = p;
  Changed(TChange::Style);
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  Changed(TChange::Style);
}

void TForm::Paint() {
  ++paintCount_;
  if (OnPaint) OnPaint(this);
}

}  // namespace zezivo
