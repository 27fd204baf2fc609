// The Qt renderer: forms and their windows, menus, modal loops, timers, dialogs and the
// desktop (clipboard, cursor, screen).
#include "platform/ui/qt/qt_renderer.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <climits>

#include "platform/ui/dialogs.h"
#include "platform/ui/qt/qt_internal.h"

namespace zezivo {

namespace {

// The low byte of a shortcut is the virtual key and the flags above it are the modifiers. A zero
// shortcut, or a key that QtKeyOf maps to 0, gives an empty sequence, which as a QAction shortcut
// means none.
QKeySequence KeySequenceOf(TShortCut sc) {
  const int key = QtKeyOf(static_cast<uint16_t>(sc & 0xFF));
  if (sc == 0 || key == 0) return {};
  Qt::KeyboardModifiers mods;
  if (sc & scShift) mods |= Qt::ShiftModifier;
  if (sc & scCtrl) mods |= Qt::ControlModifier;
  if (sc & scAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

// Right and bottom are computed as position plus size, because QRect::right() is one less than
// that. A QRect at 10,20 of size 100x50 becomes 10,20,110,70.
TRect RectOf(const QRect& r) {
  return Rect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}

// The pair must be replaced before the single character: with the order reversed, "a\r\nb" would
// become "a\n\nb" and show an empty line.
QString MessageText(const std::string& text) {
  QString t = QStr(text);
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}

}  // namespace

// The ticker is single shot, so each timeout has to arm the next one. It fires the toolkit timers
// that are due and then asks for the next due time, which may have changed in the handlers.
TQtRenderer::TQtRenderer() {
  ticker_.setSingleShot(true);
  QObject::connect(&ticker_, &QTimer::timeout, [this] {
    const int fired = Application().FireDueTimers();
    const auto due = Application().NextTimerDue();
    // A clock that does not move would make a due timer fire again at once.
    if (fired == 0 && due && *due == 0)
      ticker_.start(10);
    else
      ScheduleTimers();
  });
}

// Puts back what the renderer changed outside its own windows (cursor, disabled host windows),
// then deletes the form windows.
TQtRenderer::~TQtRenderer() {
  if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
  for (QPointer<QWidget>& w : disabledHostWindows_)
    if (w) w->setEnabled(true);
  // Only windows without a parent are collected, since Qt deletes an owned form's window together
  // with its owner's. The list is made before the maps are cleared, and its QPointers turn null if
  // a window goes away while another is deleted.
  std::vector<QPointer<QWidget>> windows;
  for (auto& [component, b] : bindings_)
    if (b.Widget && !b.Widget->parentWidget()) windows.push_back(b.Widget);
  bindings_.clear();
  actions_.clear();
  for (QPointer<QWidget>& w : windows) delete w.data();
  delete hostWindow_.data();
}

// Looks the address up and never dereferences it, so a handler's caller may pass a component that
// was destroyed meanwhile. This relies on Destroyed erasing the entries at once. Menu items count
// as alive through their action.
bool TQtRenderer::Alive(const TComponent* c) const {
  return bindings_.count(c) > 0 || actions_.count(c) > 0;
}

QWidget* TQtRenderer::WidgetOf(const TComponent& c) const {
  auto it = bindings_.find(&c);
  return it == bindings_.end() ? nullptr : it->second.Widget.data();
}

// The map is keyed by component, so this goes through all bindings; its cost grows with the number
// of realised controls.
bool TQtRenderer::IsControlWidget(const QWidget* widget) const {
  for (const auto& [component, b] : bindings_)
    if (b.Widget == widget) return true;
  return false;
}

// Items of a popup menu are found too while that menu is open, because Popup enters its actions in
// the same map.
QAction* TQtRenderer::ActionOf(const TMenuItem& item) const {
  auto it = actions_.find(&item);
  return it == actions_.end() ? nullptr : it->second.data();
}

QMenuBar* TQtRenderer::MenuBarOf(const TForm& form) const {
  auto it = menuBars_.find(&form);
  return it == menuBars_.end() ? nullptr : it->second.data();
}

QWidget* TQtRenderer::ContainerOf(const TControl& c) const {
  auto it = bindings_.find(&c);
  return it == bindings_.end() ? nullptr : it->second.Container.data();
}

// The handler that just ran may have deleted the component, so it is used only after its address
// is found in one of the maps. If it is in neither, only the timers are looked at again.
void TQtRenderer::AfterAction(const TComponent* c) {
  auto it = bindings_.find(c);
  if (it != bindings_.end())
    Sync(*it->second.Control, TChange::State);
  else if (auto a = actions_.find(c); a != actions_.end())
    SyncAction(*const_cast<TMenuItem*>(static_cast<const TMenuItem*>(c)), true);
  ScheduleTimers();
}

// Must run whenever a timer may have changed, as the one QTimer knows only the due time it was
// last given. Starting it again replaces the earlier wait.
void TQtRenderer::ScheduleTimers() {
  const auto due = Application().NextTimerDue();
  if (!due)
    ticker_.stop();
  else
    ticker_.start(static_cast<int>(std::min<uint32_t>(*due, INT_MAX)));
}

// ---------------------------------------------------------------- forms

QWidget* TQtRenderer::Realise(TForm& form) {
  // A second call returns the window already made, so callers may use Realise simply to get it.
  if (QWidget* w = WidgetOf(form)) return w;
  // An owned form's window lies on its owner's window (made first when need be).
  QWidget* ownerWindow = nullptr;
  if (TForm* owner = form.OwnerForm()) ownerWindow = Realise(*owner);
  auto* win = new TQtFormWindow(*this, form, ownerWindow);
  Binding b;
  b.Control = &form;
  b.Widget = win;
  b.Container = win->Client();
  // The form is entered before its children are created, because the later steps find the window
  // and its client area through this map: RebuildMenu, for one, returns at once without it.
  bindings_[&form] = b;
  for (TControl* child : form.Controls()) CreateTree(*child);
  RebuildMenu(form);
  Sync(form, TChange::Attached);
  return win;
}

// Works from parent to child, so a child's container exists when the child is made. If CreateOne
// makes no binding, the whole branch below is left out.
void TQtRenderer::CreateTree(TControl& c) {
  CreateOne(c);
  if (!bindings_.count(&c)) return;
  for (TControl* child : c.Controls()) CreateTree(*child);
  // The tabs are matched to the pages only now, when the page widgets exist.
  if (c.Kind() == TKind::PageControl) SyncPages(static_cast<TPageControl&>(c));
}

// A hidden form is shown with WA_DontShowOnScreen, so Qt lays it out and polishes it as if
// visible, and is hidden again after the picture is taken. A form already visible is left as it
// is.
QImage TQtRenderer::Grab(TForm& form) {
  QWidget* win = Realise(form);
  const bool shown = win->isVisible();
  if (!shown) {
    win->setAttribute(Qt::WA_DontShowOnScreen, true);
    win->show();
  }
  // Lets pending layout and paint events run before the picture is taken. Other waiting events run
  // here as well, so handlers may be called.
  QCoreApplication::processEvents();
  QImage image = win->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (!shown) {
    win->hide();
    win->setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  return image;
}

// A modal form without an owner holds the whole application; an owned one holds its owner's
// windows. Either way the windows it owns stay usable.
static Qt::WindowModality ModalityOf(const TForm& form) {
  if (!form.Modal()) return Qt::NonModal;
  return form.OwnerForm() ? Qt::WindowModal : Qt::ApplicationModal;
}

// The QWindow is kept until the application reports another id. The id is stored even when no
// window can be made for it, so the platform check is not repeated on each call.
QWindow* TQtRenderer::HostWindow() {
  const uint32_t id = Application().HostWindow();
  if (id != hostWindowId_) {
    delete hostWindow_.data();
    hostWindow_ = nullptr;
    hostWindowId_ = id;
    // Only platforms whose windows are owned by window ids can take another program's
    // window; elsewhere (offscreen, Wayland) the forms stay without an owner.
    const QString platform = QGuiApplication::platformName();
    if (id != 0 && (platform == "xcb" || platform == "windows"))
      hostWindow_ = QWindow::fromWinId(static_cast<WId>(id));
  }
  return hostWindow_.data();
}

// Moves the forms already on screen to the new host, or to none when it is null. Owned forms keep
// their owner's window, and a window without a handle gets its host in ShowForm.
void TQtRenderer::HostWindowChanged() {
  QWindow* host = HostWindow();
  for (auto& [component, b] : bindings_)
    if (b.Control && b.Control->Kind() == TKind::Form && b.Widget && b.Widget->isWindow() &&
        !b.Widget->parentWidget() && b.Widget->windowHandle())
      b.Widget->windowHandle()->setTransientParent(host);
}

// Realises the form when needed, then sets modality, owner and position before the window becomes
// visible.
void TQtRenderer::ShowForm(TForm& form) {
  QWidget* win = Realise(form);
  Sync(form, TChange::Attached);
  // Must come before show(): Qt applies a changed modality only when the window is next shown.
  win->setWindowModality(ModalityOf(form));
  if (!win->parentWidget())
    if (QWindow* host = HostWindow()) {
      win->winId();  // the window exists on the screen's side, so it can be owned
      if (QWindow* handle = win->windowHandle()) handle->setTransientParent(host);
    }
  const QSize size = win->size();
  QRect area = QGuiApplication::primaryScreen()
                   ? QGuiApplication::primaryScreen()->availableGeometry()
                   : QRect(0, 0, 1024, 768);
  QPoint at(form.Left(), form.Top());
  // Centring on the owner needs a visible owner window; otherwise the area stays the work area of
  // the primary screen.
  if (form.Position() == poOwnerFormCenter)
    if (auto* owner = dynamic_cast<TForm*>(form.Owner()))
      if (QWidget* ow = WidgetOf(*owner); ow && ow->isVisible()) area = ow->frameGeometry();
  // Every position but poDesigned is centred in the area. For a 400x300 window in an area of
  // 1920x1040 at 0,0 this gives 760,370.
  if (form.Position() != poDesigned)
    at = QPoint(area.x() + (area.width() - size.width()) / 2,
                area.y() + (area.height() - size.height()) / 2);
  win->move(at);
  // The form knows where its window is (a centred window too).
  if (form.Left() != at.x() || form.Top() != at.y())
    form.SetBounds(at.x(), at.y(), form.Width(), form.Height());
  win->show();
  if (QGuiApplication::platformName() != "offscreen") win->raise();  // it has no stacking
  win->activateWindow();
  ScheduleTimers();
}

void TQtRenderer::HideForm(TForm& form) {
  if (QWidget* w = WidgetOf(form)) w->hide();
}

// Returns when the form has a modal result or is gone. It neither hides the window nor hands back
// the result; a result set before the call ends the loop at once.
void TQtRenderer::RunModal(TForm& form) {
  QWidget* win = WidgetOf(form);
  if (!win || !win->isVisible()) {
    ShowForm(form);
    win = WidgetOf(form);
  }
  // A window that was already visible may still have its non-modal setting. Hiding and showing it
  // makes Qt take up the new one.
  if (win->windowModality() != ModalityOf(form)) {
    win->hide();
    win->setWindowModality(ModalityOf(form));
    win->show();
  }
  ScheduleTimers();
  // Handlers, timers and the close box set the result; each batch of events is followed by
  // a look at it.
  while (Alive(&form) && form.ModalResult() == mrNone)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Handles what is waiting and returns without sleeping. Handlers run inside this call, so the
// caller's objects may have changed afterwards.
void TQtRenderer::ProcessMessages() {
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- changes

TForm* TQtRenderer::FormOfMenu(const TComponent& c) const {
  // Climbs the owners, not the parent items, and starts above the component itself. The nearest
  // form wins; null means that no form owns the menu.
  for (TComponent* o = c.Owner(); o; o = o->Owner())
    if (o->Kind() == TKind::Form) return static_cast<TForm*>(o);
  return nullptr;
}

// Sorts a change by kind: timers set the ticker again, menus update an action or rebuild the bar,
// and controls are synchronised or created. Components without a lasting widget are ignored.
void TQtRenderer::Changed(TComponent& component, TChange what) {
  switch (component.Kind()) {
    case TKind::Timer:
      ScheduleTimers();
      return;
    case TKind::MenuItem: {
      auto& item = static_cast<TMenuItem&>(component);
      TForm* form = FormOfMenu(item);
      // A new item or a changed list of items alters the structure, which one action cannot show,
      // so the whole bar is rebuilt. Other changes only update the existing action.
      if (what == TChange::Items || what == TChange::Attached || !actions_.count(&item)) {
        if (form && form->Menu() && bindings_.count(form)) {
          const TMenuItem* root = &item;
          while (root->Parent()) root = root->Parent();
          // Only items whose topmost parent is the root of the form's main menu lead to a rebuild.
          // Popup menus are built afresh each time they open.
          if (root == &form->Menu()->Items()) RebuildMenu(*form);
        }
        return;
      }
      SyncAction(item, true);
      return;
    }
    case TKind::MainMenu:
      if (TForm* form = FormOfMenu(component); form && bindings_.count(form)) RebuildMenu(*form);
      return;
    case TKind::Component:
    case TKind::PopupMenu:
    case TKind::ImageList:
    case TKind::OpenDialog:
    case TKind::SaveDialog:
    case TKind::ColorDialog:
      return;
    default:
      break;
  }
  auto* control = dynamic_cast<TControl*>(&component);
  if (!control) return;
  // For a realised control, children still without a widget are created after the sync when it is
  // a page control or a page, or when it was just attached.
  if (bindings_.count(control)) {
    Sync(*control, what);
    if (control->Kind() == TKind::PageControl || control->Kind() == TKind::TabSheet ||
        what == TChange::Attached)
      for (TControl* child : control->Controls())
        if (!bindings_.count(child)) CreateTree(*child);
  } else if (control->Kind() != TKind::Form && control->Parent() &&
             bindings_.count(control->Parent())) {
    // A control added to a realised parent gets its widget here. Forms are left out, as their
    // windows are made by Realise, and a control whose parent is not realised waits for that
    // parent.
    CreateTree(*control);
  }
}

// Erases the address from all maps first. From then on Alive is false, which ends a RunModal loop
// on the form and keeps AfterAction off the destroyed component.
void TQtRenderer::Destroyed(TComponent& component) {
  actions_.erase(&component);
  menuBars_.erase(&component);
  auto it = bindings_.find(&component);
  if (it == bindings_.end()) return;
  // A copy is needed because erasing the entry destroys the binding that the iterator refers to.
  Binding b = it->second;
  bindings_.erase(it);
  if (b.Animation) b.Animation->stop();
  if (b.Widget) {
    // The widget may be sending the signal whose handler deleted the control.
    b.Widget->hide();
    b.Widget->deleteLater();
  }
}

// ---------------------------------------------------------------- menus

void TQtRenderer::SyncAction(TMenuItem& item, bool shortCuts) {
  QAction* a = ActionOf(item);
  if (!a) return;
  // While the scope lives, Syncing() is true and the triggered handler ignores signals caused by
  // these writes.
  TQtSyncScope scope(*this);
  if (!item.IsSeparator()) a->setText(QStr(item.Caption()));
  // An item that is merely checked must be checkable too, or Qt would show no tick. Qt toggles a
  // checkable action itself on a click; AfterAction then writes the item's real state back here.
  a->setCheckable(item.Checked() || item.AutoCheck() || item.RadioItem());
  a->setChecked(item.Checked());
  a->setEnabled(item.Enabled());
  a->setVisible(item.Visible());
  a->setStatusTip(QStr(item.Hint()));
  // Only items without a submenu carry a shortcut. With shortCuts false, as for popup menus, an
  // empty sequence is set.
  if (item.Items().empty()) {
    a->setShortcut(shortCuts ? KeySequenceOf(item.ShortCut()) : QKeySequence());
    a->setShortcutContext(Qt::WindowShortcut);
  }
}

// Fills either a menu or a menu bar: exactly one of into and bar must be non-null. Submenus are
// filled by recursion, with the new menu as into. Each action or submenu has the menu or bar as
// its parent, so deleting the top deletes everything below it.
void TQtRenderer::AddMenuItems(TMenuItem& parent, QMenu* into, QMenuBar* bar, bool shortCuts) {
  for (TMenuItem* item : parent.Items()) {
    QAction* a = nullptr;
    if (item->IsSeparator()) {
      a = into ? into->addSeparator() : bar->addSeparator();
    } else if (!item->Items().empty()) {
      QWidget* owner = into ? static_cast<QWidget*>(into) : bar;
      auto* sub = new QMenu(QStr(item->Caption()), owner);
      AddMenuItems(*item, sub, nullptr, shortCuts);
      a = into ? into->addMenu(sub) : bar->addMenu(sub);
    } else {
      QObject* owner = into ? static_cast<QObject*>(into) : bar;
      a = new QAction(QStr(item->Caption()), owner);
      if (into)
        into->addAction(a);
      else
        bar->addAction(a);
      // The action is also the context object, so the connection ends with it. UserClick may
      // delete the item, which is why AfterAction gets only its address to look up.
      QObject::connect(a, &QAction::triggered, a, [this, item] {
        if (Syncing() || !Alive(item)) return;
        item->UserClick();
        AfterAction(item);
      });
    }
    actions_[item] = a;
    SyncAction(*item, shortCuts);
  }
}

void TQtRenderer::RebuildMenu(TForm& form) {
  auto* win = static_cast<TQtFormWindow*>(WidgetOf(form));
  if (!win) return;
  if (QMenuBar* old = MenuBarOf(form)) {
    // The bar is taken out of the window before it is deleted. Deleting it destroys its actions
    // and turns their QPointers null, and the null entries are then erased from the map.
    win->SetMenuBar(nullptr);
    delete old;
    menuBars_.erase(&form);
    std::erase_if(actions_, [](const auto& entry) { return entry.second.isNull(); });
  }
  if (TMainMenu* menu = form.Menu()) {
    auto* bar = new QMenuBar(win);
    bar->setNativeMenuBar(false);
    AddMenuItems(menu->Items(), nullptr, bar, true);
    win->SetMenuBar(bar);
    menuBars_[&form] = bar;
    bar->show();
  }
  // The size is fixed for the border styles other than bsSizeable and bsNone. It is set again even
  // without a menu, since removing a bar changes the room in the window too.
  const bool fixed = form.BorderStyle() != bsSizeable && form.BorderStyle() != bsNone;
  TQtSyncScope scope(*this);
  win->SetClientSize(form.Width(), form.Height(), fixed);
}

// Builds the menu on the stack and blocks in exec until it closes; x and y are screen coordinates.
// The actions are in actions_ only for that time, so that clicks pass the Alive check.
void TQtRenderer::Popup(TPopupMenu& menu, int x, int y) {
  QMenu popup;
  AddMenuItems(menu.Items(), &popup, nullptr, false);
  popup.exec(QPoint(x, y));
  // The chosen item was clicked through its action; the actions go with the menu.
  std::erase_if(actions_, [&](const auto& entry) {
    const QAction* a = entry.second.data();
    if (!a) return true;
    // Actions in submenus are reached through the chain of parents, which ends at the popup. This
    // has to happen before the function returns and destroys the popup.
    for (const QObject* o = a; o; o = o->parent())
      if (o == &popup) return true;
    return false;
  });
}

// ---------------------------------------------------------------- dialogs

TModalResult TQtRenderer::MessageBox(const TMessageRequest& request) {
  QMessageBox box;
  switch (request.Type) {
    case mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case mtCustom:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  // Without a caption, a custom message takes the application's title and the other types take the
  // caption of their type.
  std::string caption = request.Caption;
  if (caption.empty())
    caption = request.Type == mtCustom ? Application().Title() : MsgDlgTypeCaption(request.Type);
  box.setWindowTitle(QStr(caption));
  box.setText(MessageText(request.Text));
  std::vector<std::pair<QAbstractButton*, TMsgDlgButtons>> buttons;
  // A request with no button bits still offers OK, so the box can always be answered.
  const TMsgDlgButtons offered = request.Buttons ? request.Buttons : mbOK;
  for (TMsgDlgButtons b : ButtonsOf(offered)) {
    QAbstractButton* q = nullptr;
    switch (b) {
      case mbYes:
        q = box.addButton(QMessageBox::Yes);
        break;
      case mbNo:
        q = box.addButton(QMessageBox::No);
        break;
      case mbOK:
        q = box.addButton(QMessageBox::Ok);
        break;
      case mbCancel:
        q = box.addButton(QMessageBox::Cancel);
        break;
      case mbAbort:
        q = box.addButton(QMessageBox::Abort);
        break;
      case mbRetry:
        q = box.addButton(QMessageBox::Retry);
        break;
      case mbIgnore:
        q = box.addButton(QMessageBox::Ignore);
        break;
      case mbAll:
        // Qt has no standard button for this one, so it is added by text and role.
        q = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        break;
      default:
        break;
    }
    if (q) buttons.emplace_back(q, b);
  }
  // The wished default counts only if it is offered. With Yes and No offered and Cancel wished,
  // DefaultButtonOf chooses instead.
  const TMsgDlgButtons def = request.DefaultButton && (request.DefaultButton & offered)
                                 ? request.DefaultButton
                                 : DefaultButtonOf(offered);
  // Escape and the close box mean Cancel when it is offered, or the only button when there is just
  // one. Otherwise no escape button is set here and the choice is left to Qt.
  TMsgDlgButtons escape = 0;
  if (offered & mbCancel)
    escape = mbCancel;
  else if (buttons.size() == 1)
    escape = buttons.front().second;
  for (auto& [q, b] : buttons) {
    // The cast holds because QMessageBox creates its buttons as QPushButton.
    if (b == def) box.setDefaultButton(static_cast<QPushButton*>(q));
    if (b == escape) box.setEscapeButton(q);
  }
  box.exec();
  for (auto& [q, b] : buttons)
    if (box.clickedButton() == q) return ButtonResult(b);
  return ButtonResult(def);  // always one of the buttons offered
}

// A cancelled dialog gives nullopt, which differs from an accepted empty text.
std::optional<std::string> TQtRenderer::InputBox(const TInputRequest& request) {
  QInputDialog dialog;
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(QStr(request.Caption));
  dialog.setLabelText(QStr(request.Prompt));
  dialog.setTextValue(QStr(request.Value));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return StdStr(dialog.textValue());
}

std::optional<std::string> TQtRenderer::FileDialog(const TFileDialogRequest& request) {
  QFileDialog dialog(nullptr, QStr(request.Title), QStr(request.InitialDir));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Sets what may be chosen: an existing file, any file name, or a folder. Folders skip the name
  // filters below.
  switch (request.DialogKind) {
    case TFileDialogKind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case TFileDialogKind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case TFileDialogKind::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  if (request.DialogKind != TFileDialogKind::Folder) {
    QStringList filters;
    for (const auto& [description, pattern] : ParseFilter(request.Filter)) {
      QString p = QStr(pattern);
      // The toolkit separates patterns by semicolons and Qt by spaces: the pattern "*.bmp;*.png"
      // with the description "Pictures" becomes "Pictures (*.bmp *.png)".
      p.replace(';', ' ');
      filters << QStr(description) + " (" + p + ")";
    }
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // FilterIndex counts from 1. With three filters, 0 becomes 1 and 9 becomes 3, so the list
      // access below stays in range.
      const int index = std::clamp(request.FilterIndex, 1, static_cast<int>(filters.size()));
      dialog.selectNameFilter(filters[index - 1]);
    }
  }
  if (!request.FileName.empty()) dialog.selectFile(QStr(request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return StdStr(dialog.selectedFiles().front());
}

std::optional<TColor> TQtRenderer::ColorDialog(TColor initial) {
  QColorDialog dialog(QColorOf(initial));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TColorOf(dialog.selectedColor());
}

// ---------------------------------------------------------------- desktop

void TQtRenderer::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QStr(text));
}

// Returns nullopt when the clipboard holds no text, so the caller can tell that from an empty one.
std::optional<std::string> TQtRenderer::ClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return StdStr(data->text());
}

void TQtRenderer::SetClipboardBitmap(const TBitmap& picture) {
  QGuiApplication::clipboard()->setImage(QImageOf(picture));
}

std::optional<TBitmap> TQtRenderer::ClipboardBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return std::nullopt;
  const QImage image = QGuiApplication::clipboard()->image();
  // The clipboard may announce an image that Qt cannot deliver, so the image itself is checked
  // too.
  if (image.isNull()) return std::nullopt;
  return BitmapOf(image);
}

void TQtRenderer::ClearClipboard() {
  QGuiApplication::clipboard()->clear();
}

void TQtRenderer::Beep() {
  QApplication::beep();
}

// Keeps at most one cursor on Qt's override stack, with overrideCursor_ telling whether it is
// there. Cursors without a case below show as an arrow but still override.
void TQtRenderer::CursorChanged(TCursor cursor) {
  if (cursor == crDefault) {
    if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
    return;
  }
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case crCross:
      shape = Qt::CrossCursor;
      break;
    case crIBeam:
      shape = Qt::IBeamCursor;
      break;
    case crHourGlass:
      shape = Qt::WaitCursor;
      break;
    case crHandPoint:
      shape = Qt::PointingHandCursor;
      break;
    case crSizeAll:
      shape = Qt::SizeAllCursor;
      break;
    case crSizeWE:
      shape = Qt::SizeHorCursor;
      break;
    case crSizeNS:
      shape = Qt::SizeVerCursor;
      break;
    case crNo:
      shape = Qt::ForbiddenCursor;
      break;
    default:
      break;
  }
  // Setting a second override would push another entry, and the single restore for crDefault would
  // then uncover the old cursor instead of removing it.
  if (overrideCursor_)
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  else
    QGuiApplication::setOverrideCursor(QCursor(shape));
  overrideCursor_ = true;
}

// Remembers exactly the windows it disabled and enables only those again, so a window the host had
// disabled itself stays so. A repeated disable adds no window twice, because disabled ones are
// skipped.
void TQtRenderer::SetHostWindowsEnabled(bool enabled) {
  if (enabled) {
    for (QPointer<QWidget>& w : disabledHostWindows_)
      if (w) w->setEnabled(true);
    disabledHostWindows_.clear();
    return;
  }
  // The host's windows are the top-level windows that show no form of the toolkit.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (dynamic_cast<TQtFormWindow*>(w) || !w->isEnabled() || w->windowType() == Qt::Popup)
      continue;
    w->setEnabled(false);
    disabledHostWindows_.emplace_back(w);
  }
}

// The whole primary screen, including task bars, while WorkArea leaves out the space the desktop
// reserves. Without a screen both give an empty rectangle.
TRect TQtRenderer::ScreenRect() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? RectOf(s->geometry()) : Rect(0, 0, 0, 0);
}

TRect TQtRenderer::WorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? RectOf(s->availableGeometry()) : Rect(0, 0, 0, 0);
}

}  // namespace zezivo
