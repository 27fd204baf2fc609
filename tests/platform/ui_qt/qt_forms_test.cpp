// Forms through Qt: modal loops, the close box, keys, menus, pictures and paint boxes,
// timers, message boxes and dialogs, the clipboard and PNG pictures of forms.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "qt_test_support.h"

namespace zezivo {
namespace {

// Plays the person at real Qt widgets and compares two sides: what the widget shows and what the
// form's own objects report. Calls that block, such as ShowModal, MessageDlg, Popup and
// InputQuery, follow a WhenModal callback that acts while they run; it has to be registered first,
// since the next line is reached only once the window has closed. W and As lead from a control to
// the widget behind it, and R leads from menus and their items to the Qt menu bar and actions. The
// last two tests do without the shared fixture, because one runs in a forked child and the other
// under a headless session.
class TDialogForm : public TForm {
 public:
  // The control pointers declared below are already set here: default member initialisers run
  // before the constructor's body.
  TDialogForm() {
    SetName("fdialog");
    SetCaption("Dialog");
    SetBounds(0, 0, 240, 120);
    SetBorderStyle(bsDialog);
    OK->SetCaption("OK");
    OK->SetModalResult(mrOk);
    OK->SetDefault(true);
    Cancel->SetCaption("Cancel");
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    // The answer is read from mayClose at the moment of the query, so a test can change its mind
    // while the form is open.
    OnCloseQuery = [this](TComponent*, bool& canClose) {
      ++closeQueries;
      canClose = mayClose;
    };
  }
  // Counts refused attempts as well as the one that closes the form.
  int closeQueries = 0;
  bool mayClose = true;
  TEdit* Edit1 = Add<TEdit>(this, "Edit1", 8, 8, 224, 21);
  TButton* OK = Add<TButton>(this, "OK", 76, 88, 75, 25);
  TButton* Cancel = Add<TButton>(this, "Cancel", 158, 88, 75, 25);
};

using QtForms = QtTest;

// A fresh form per gesture; ShowModal must return the result that belongs to that gesture, whether
// it came from a button, a key or the window itself.
TEST_F(QtForms, ModalFormEndsWithTheResultOfWhatThePersonDid) {
  struct Case {
    const char* what;
    std::function<void(TDialogForm&, QWidget& window)> act;
    TModalResult result;
  };
  const std::vector<Case> cases = {
      {"OK button", [&](TDialogForm& f, QWidget&) { As<QPushButton>(*f.OK)->click(); }, mrOk},
      {"Cancel button", [&](TDialogForm& f, QWidget&) { As<QPushButton>(*f.Cancel)->click(); },
       mrCancel},
      {"close box", [](TDialogForm&, QWidget& w) { w.close(); }, mrCancel},
      {"Enter in the edit presses the default button",
       [&](TDialogForm& f, QWidget&) { QTest::keyClick(W(*f.Edit1), Qt::Key_Return); }, mrOk},
      {"Esc presses the cancel button",
       [&](TDialogForm& f, QWidget&) { QTest::keyClick(W(*f.Edit1), Qt::Key_Escape); }, mrCancel},
  };
  for (const Case& c : cases) {
    // The cases share the same assertions, so the trace is what tells which one failed.
    SCOPED_TRACE(c.what);
    TDialogForm form;
    WhenModal([&] {
      QWidget* w = W(form);
      // A failed ASSERT returns from this callback only, not from the test.
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
      c.act(form, *w);
    });
    // Blocks until c.act has ended the modal state; the checks after it see a hidden form whose
    // object and widget still exist.
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(W(form)->isVisible());
  }
}

// A refused close must leave the modal loop running, and a later attempt must still be able to end
// it with its own result.
TEST_F(QtForms, ModalFormThatRefusesToCloseStaysOpen) {
  TDialogForm form;
  form.mayClose = false;
  WhenModal([&] {
    As<QPushButton>(*form.OK)->click();  // refused by OnCloseQuery
    // The zero timer fires on a later pass of the event loop, so visibility is checked after the
    // refused click has been dealt with, not in the middle of it.
    QTimer::singleShot(0, qApp, [&] {
      EXPECT_TRUE(W(form)->isVisible());
      // Without this the second click would be refused too and ShowModal would not return.
      form.mayClose = true;
      As<QPushButton>(*form.Cancel)->click();
    });
  });
  // The result is that of the second click; the mrOk of the refused one must not stick.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  // One query for the refused OK and one for the accepted Cancel.
  EXPECT_EQ(form.closeQueries, 2);
}

// Opens a second modal form from a change handler of the first, so one modal loop runs inside the
// other and they must end in reverse order.
TEST_F(QtForms, ModalFormInsideAHandlerOfAModalForm) {
  TDialogForm outer;
  TDialogForm inner;
  TModalResult innerResult = mrNone;
  outer.Edit1->OnChange = [&](TComponent*) {
    // Registered inside the handler, just before the inner ShowModal, so that it acts on the inner
    // form and not on the outer one.
    WhenModal([&] { As<QPushButton>(*inner.OK)->click(); });
    innerResult = inner.ShowModal();
    // Disables the very edit whose change is still being handled; the last check makes sure this
    // reached the widget.
    outer.Edit1->SetEnabled(false);
  };
  WhenModal([&] {
    QTest::keyClicks(W(*outer.Edit1), "x");
    // Queued only after the typing, so that Cancel ends the outer form on a later pass of its
    // loop.
    QTimer::singleShot(0, qApp, [&] { As<QPushButton>(*outer.Cancel)->click(); });
  });
  EXPECT_EQ(outer.ShowModal(), mrCancel);
  EXPECT_EQ(innerResult, mrOk);
  EXPECT_FALSE(W(*outer.Edit1)->isEnabled());
}

// Follows a menu in both directions: triggering an action runs the item's handler, and changing an
// item updates its action.
TEST_F(QtForms, MenuItemsAreActionsWithTicksAndShortCuts) {
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  auto* menu = form.AddComponent<TMainMenu>("MainMenu1");
  std::vector<std::string> log;
  // The form is the owner, while the second argument is the parent item: the menu's root here,
  // File1 for the entries below.
  TMenuItem* file = NewMenuItem(&form, menu->Items(), "File1", "&File");
  TMenuItem* open =
      NewMenuItem(&form, *file, "Open1", "&Open...", [&](TComponent*) { log.push_back("open"); });
  open->SetShortCut(ShortCut('O', ssCtrl));
  // A caption of "-" makes a separator, which still takes a place among the actions: Open1 is 0,
  // N1 is 1 and Preview1 is 2.
  NewMenuItem(&form, *file, "N1", "-");
  TMenuItem* preview = NewMenuItem(&form, *file, "Preview1", "Pre&view",
                                   [&](TComponent*) { log.push_back("preview"); });
  // With this the item flips its own tick when clicked; the handler above only writes to the log.
  preview->SetAutoCheck(true);
  form.SetMenu(menu);
  form.ShowForm();
  QMenuBar* bar = R().MenuBarOf(form);
  ASSERT_NE(bar, nullptr);
  // Only File1 hangs directly on the root, so the bar has a single entry.
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  QMenu* sub = bar->actions()[0]->menu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->actions().size(), 3);
  EXPECT_TRUE(sub->actions()[1]->isSeparator());
  QAction* openAction = R().ActionOf(*open);
  // The action in the visible menu and the one looked up for the item are the same object, so
  // triggering it below takes the path of a real choice.
  EXPECT_EQ(openAction, sub->actions()[0]);
  EXPECT_EQ(openAction->shortcut(), QKeySequence("Ctrl+O"));
  // The controls lie below the menu bar: the client area keeps the form's size.
  EXPECT_EQ(W(form)->size(), QSize(300, 200 + bar->height()));

  openAction->trigger();
  R().ActionOf(*preview)->trigger();
  EXPECT_EQ(log, (std::vector<std::string>{"open", "preview"}));
  EXPECT_TRUE(preview->Checked());
  EXPECT_TRUE(R().ActionOf(*preview)->isChecked());
  // Changes by code reach the actions; a disabled item does nothing.
  preview->SetChecked(false);
  EXPECT_FALSE(R().ActionOf(*preview)->isChecked());
  open->SetCaption("&Open file...");
  // The pointer taken before the change is used on purpose: the action is updated in place, not
  // replaced by a new one.
  EXPECT_EQ(openAction->text(), "&Open file...");
  open->SetEnabled(false);
  EXPECT_FALSE(openAction->isEnabled());
  // A disabled QAction emits nothing when triggered, so the log keeps its two entries.
  openAction->trigger();
  EXPECT_EQ(log.size(), 2u);
  // An item added later appears in the menu.
  NewMenuItem(&form, *file, "Exit1", "E&xit", [&](TComponent*) { log.push_back("exit"); });
  // Three entries from before plus Exit1; the menu is looked up afresh from the bar.
  ASSERT_EQ(R().MenuBarOf(form)->actions()[0]->menu()->actions().size(), 4);
  R().ActionOf(*form.Find<TMenuItem>("Exit1"))->trigger();
  EXPECT_EQ(log.back(), "exit");
}

TEST_F(QtForms, ShortCutKeyReachesTheMenuItem) {
  TForm form;
  auto* menu = form.AddComponent<TMainMenu>("MainMenu1");
  int saves = 0;
  TMenuItem* file = NewMenuItem(&form, menu->Items(), "File1", "&File");
  NewMenuItem(&form, *file, "Save1", "&Save", [&](TComponent*) {
    ++saves;
  })->SetShortCut(ShortCut('S', ssCtrl));
  form.SetMenu(menu);
  form.ShowForm();
  QWidget* w = W(form);
  // Qt matches a window's shortcuts only while that window is active, and the activation takes
  // effect through events, which is why they are processed before the key is sent.
  w->activateWindow();
  QCoreApplication::processEvents();
  // The key goes to the form's window, not to the menu, so only the shortcut can lead it to Save1.
  QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
}

// Popup blocks like a modal call, but its menu is found as the active popup widget rather than as
// the active modal one.
TEST_F(QtForms, PopupMenuChoiceClicksTheItem) {
  TForm form;
  auto* popup = form.AddComponent<TPopupMenu>("PopupMenu1");
  std::string chosen;
  NewMenuItem(&form, popup->Items(), "Copy1", "&Copy", [&](TComponent*) { chosen = "copy"; });
  NewMenuItem(&form, popup->Items(), "Paste1", "&Paste", [&](TComponent*) { chosen = "paste"; });
  WhenModal([] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[1]->trigger();
    // Triggering an action from code does not close the menu, so it is closed by hand to let Popup
    // return.
    menu->close();
  });
  popup->Popup(10, 10);
  EXPECT_EQ(chosen, "paste");
}

TEST_F(QtForms, PicturesKeepTheirColours) {
  // Bitmaps hold B, G, R: a swapped channel would show red as blue.
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* image = form.Add<TImage>(&form, "Image1", 0, 0, 30, 20);
  // Three upright bands, each 10 pixels wide: red in columns 0 to 9, blue in 10 to 19 and the
  // mixed colour in 20 to 29. The samples at x = 5, 15 and 25 lie in the middle of them.
  TBitmap picture(30, 20, pf24bit);
  picture.Canvas().Brush.Color = clRed;
  picture.Canvas().FillRect(Rect(0, 0, 10, 20));
  picture.Canvas().Brush.Color = clBlue;
  picture.Canvas().FillRect(Rect(10, 0, 20, 20));
  // All three channels differ, so any exchange of two of them changes the colour; pure red would
  // not reveal green and blue being swapped.
  picture.Canvas().Brush.Color = ColorFromRGB(10, 200, 30);
  picture.Canvas().FillRect(Rect(20, 0, 30, 20));
  image->SetPicture(picture);
  form.ShowForm();
  const QImage shown = qobject_cast<QLabel*>(W(*image))->pixmap().toImage();
  EXPECT_EQ(shown.pixelColor(5, 10), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(15, 10), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(25, 10), QColor(10, 200, 30));
  // Drawing on the picture and Invalidate show the new pixels.
  image->Picture().Canvas().Brush.Color = clLime;
  image->Picture().Canvas().FillRect(Rect(0, 0, 30, 20));
  // The drawing above changes only the image's bitmap; Invalidate is what carries the new pixels
  // to the label.
  image->Invalidate();
  EXPECT_EQ(qobject_cast<QLabel*>(W(*image))->pixmap().toImage().pixelColor(5, 10),
            QColor(0, 255, 0));
  // 32-bit pictures too.
  TBitmap wide(4, 4, pf32bit);
  wide.SetPixel(1, 1, ColorFromRGB(200, 100, 50));
  const QImage q = QImageOf(wide);
  EXPECT_EQ(q.pixelColor(1, 1), QColor(200, 100, 50));
  // Converts back from the QImage, so both directions must agree on the order of the channels.
  EXPECT_EQ(BitmapOf(q).Pixel(1, 1), ColorFromRGB(200, 100, 50));
}

// Painting runs from Qt through OnPaint onto the box's canvas and back to the screen, while mouse
// events arrive in the box's own coordinates.
TEST_F(QtForms, PaintBoxPaintsThroughItsHandlerAndGetsTheMouse) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* box = form.Add<TPaintBox>(&form, "PaintBox1", 20, 10, 60, 40);
  int paints = 0;
  TColor fill = clRed;
  // The handler holds fill by reference, so changing the variable and repainting is enough to get
  // another colour.
  box->OnPaint = [&](TComponent*) {
    ++paints;
    box->Canvas().Brush.Color = fill;
    box->Canvas().FillRect(Rect(0, 0, 60, 40));
  };
  std::vector<std::string> mouse;
  box->OnMouseDown = [&](TComponent*, TMouseButton b, TShiftState s, int x, int y) {
    // Masking with ssShift keeps other state bits out of the text; "down 0 1 7,9" reads as button
    // 0, Shift held, at 7,9.
    mouse.push_back("down " + std::to_string(b) + " " + std::to_string(s & ssShift) + " " +
                    std::to_string(x) + "," + std::to_string(y));
  };
  box->OnMouseUp = [&](TComponent*, TMouseButton, TShiftState, int x, int y) {
    mouse.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TComponent*) { mouse.push_back("click"); };
  form.ShowForm();
  QWidget* w = W(*box);
  // grab renders the widget on the spot and so runs OnPaint, without waiting for the event loop.
  EXPECT_EQ(w->grab().toImage().pixelColor(30, 20), QColor(255, 0, 0));
  // How often Qt asks for a repaint is its own affair, so only a lower bound is checked.
  EXPECT_GT(paints, 0);
  fill = clBlue;
  box->Invalidate();
  EXPECT_EQ(w->grab().toImage().pixelColor(30, 20), QColor(0, 0, 255));

  QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 9));
  // One pixel away from the press but still inside the box, so it counts as a click, which is
  // reported after the button goes up.
  QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 9));
  EXPECT_EQ(mouse, (std::vector<std::string>{"down 0 1 7,9", "up 8,9", "click"}));
}

// The timer is never enabled explicitly: an interval and a handler must be enough for it to fire
// once a Qt loop runs.
TEST_F(QtForms, TimersFireFromTheQtEventLoop) {
  TForm form;
  auto* timer = form.AddComponent<TTimer>("Timer1");
  int fired = 0;
  QEventLoop loop;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TComponent*) {
    // The third tick stops the timer before leaving the loop, so the count is exactly 3.
    if (++fired == 3) {
      timer->SetEnabled(false);
      loop.quit();
    }
  });
  // A guard against a timer that never fires; the test fails on it rather than hanging.
  QTimer::singleShot(10000, &loop, [&] { loop.quit(); });
  loop.exec();
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->Running());
}

// Each box is answered in its own way, and the button pressed, the text and the title are checked
// against the request.
TEST_F(QtForms, MessageBoxGivesTheButtonChosen) {
  struct Case {
    const char* what;
    TMessageRequest request;
    std::function<void(QMessageBox&)> act;
    TModalResult result;
    // The expected window title: the request's own caption if it has one, as with "Printer",
    // otherwise one chosen for the message type, such as "Confirm".
    QString title;
  };
  auto press = [](QMessageBox::StandardButton b) {
    // The button is captured by value, because b is gone once press has returned.
    return [b](QMessageBox& box) { box.button(b)->click(); };
  };
  const std::vector<Case> cases = {
      {"Yes of Yes/No",
       {"", "Delete?", mtConfirmation, mbYesNo, 0},
       press(QMessageBox::Yes),
       mrYes,
       "Confirm"},
      {"No of Yes/No/Cancel",
       {"", "Save?", mtWarning, mbYesNoCancel, 0},
       press(QMessageBox::No),
       mrNo,
       "Warning"},
      {"Retry",
       {"Printer", "Out of paper", mtError, mbAbortRetryIgnore, 0},
       press(QMessageBox::Retry),
       mrRetry,
       "Printer"},
      {"Esc with Cancel",
       {"", "Go on?", mtInformation, mbOKCancel, 0},
       [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
       mrCancel,
       "Information"},
      {"Enter takes the default button",
       {"", "Go on?", mtConfirmation, mbYesNo, mbNo},
       [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
       mrNo,
       "Confirm"},
      {"closing a box without Cancel gives its default",
       {"", "Done", mtCustom, mbOK, 0},
       [](QMessageBox& box) { box.close(); },
       mrOk,
       "Quillmont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copied out while the box is open, since they are compared only after MessageDlg has
    // returned.
    QString text, title;
    WhenModal([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      c.act(*box);
    });
    EXPECT_EQ(MessageDlg(c.request), c.result);
    EXPECT_EQ(text, QString::fromStdString(c.request.Text));
    EXPECT_EQ(title, c.title);
  }
  // "\r" breaks lines.
  QString text;
  WhenModal([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  ShowMessage("Line one\rLine two");
  EXPECT_EQ(text, "Line one\nLine two");
}

// Accepting must carry the dialog's value back to the caller, and rejecting must leave the
// caller's value as it was.
TEST_F(QtForms, InputAndColourDialogs) {
  WhenModal([] {
    auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->labelText(), "Name:");
    EXPECT_EQ(d->textValue(), "old");
    d->setTextValue("new");
    d->accept();
  });
  // Serves as both input and output: the dialog starts with "old" and the variable holds "new"
  // after accepting.
  std::string value = "old";
  EXPECT_TRUE(InputQuery("Rename", "Name:", value));
  EXPECT_EQ(value, "new");
  WhenModal([] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
  // The rejected dialog gives back the default passed in.
  EXPECT_EQ(InputBox("Rename", "Name:", "kept"), "kept");

  TColorDialog colour;
  colour.Color = ColorFromRGB(1, 2, 3);
  WhenModal([] {
    auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The colour set before Execute must be the one the dialog opens with.
    EXPECT_EQ(d->currentColor(), QColor(1, 2, 3));
    d->setCurrentColor(QColor(200, 10, 20));
    d->accept();
  });
  EXPECT_TRUE(colour.Execute());
  EXPECT_EQ(colour.Color, ColorFromRGB(200, 10, 20));
}

TEST_F(QtForms, ClipboardTextAndPictures) {
  Clipboard().SetAsText("Zezivo DE2-130");
  // Read through Qt's own clipboard, so the text must have left the wrapper.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Zezivo DE2-130");
  EXPECT_EQ(Clipboard().AsText(), "Zezivo DE2-130");
  TBitmap picture(3, 2, pf24bit);
  // The marked pixel is in the last column and row of a 3 by 2 picture, so mirroring it either way
  // would move the pixel and fail the comparison.
  picture.SetPixel(2, 1, ColorFromRGB(250, 20, 5));
  Clipboard().SetBitmap(picture);
  ASSERT_TRUE(Clipboard().HasBitmap());
  const std::optional<TBitmap> back = Clipboard().GetBitmap();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, picture);
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().HasText());
  EXPECT_FALSE(Clipboard().HasBitmap());
}

// A form that looks like a window of the system, for its picture.
class TPictureForm : public TForm {
 public:
  TPictureForm() {
    SetName("fpicture");
    SetCaption("Picture");
    SetBounds(0, 0, 320, 160);
    Label1->SetCaption("Printing page 2 of 5");
    Bar->SetPosition(40);
    Abort->SetCaption("Abort");
    Pause->SetCaption("Pause");
    // The handler needs no visible window: the box is painted the same way when the form is drawn
    // to a file.
    Preview->OnPaint = [this](TComponent*) {
      TCanvas& c = Preview->Canvas();
      c.Brush.Color = clWhite;
      c.FillRect(Rect(0, 0, 80, 100));
      c.Brush.Color = clNavy;
      // With the box at 230,8 this covers x 240 to 299 and y 18 to 47 of the form, so the PNG
      // test's sample at 270,33 falls inside it.
      c.FillRect(Rect(10, 10, 70, 40));
    };
  }
  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 8, 200, 16);
  TProgressBar* Bar = Add<TProgressBar>(this, "Bar", 8, 30, 200, 18);
  TButton* Abort = Add<TButton>(this, "Abort", 8, 120, 75, 25);
  TButton* Pause = Add<TButton>(this, "Pause", 90, 120, 75, 25);
  TPaintBox* Preview = Add<TPaintBox>(this, "Preview", 230, 8, 80, 100);
};

TEST_F(QtForms, PngPictureOfAFormHasItsSizeAndContent) {
  TPictureForm form;
  const auto dir = std::filesystem::path(ZZ_BUILD_DIR) / "ui_qt_pictures";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "fpicture.png").string();
  // Removes a picture left by an earlier run, which could otherwise be loaded in place of the new
  // one; a missing file is no error here.
  std::filesystem::remove(path);
  RenderFormToPng(form, path);
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
  EXPECT_EQ(image.size(), QSize(320, 160));
  QSet<QRgb> colours;
  // Every second pixel in both directions, 160 by 80 samples, is plenty for counting colours.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 8);  // text, bar, buttons, not one flat colour
  // The paint box's picture is in it at its place, and the form stays hidden.
  EXPECT_EQ(image.pixelColor(230 + 40, 8 + 25), QColor(0, 0, 128));
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(W(form)->isVisible());
  // A folder that does not exist is an error, not a silent nothing.
  EXPECT_THROW(RenderFormToPng(form, (dir / "missing" / "x.png").string()), ZSystemError);
}

TEST(QtPicture, PicturesOfWindowsDoNotMakeTheProcessClaimADisplay) {
  // A process without a display that draws a window for a picture must still know it has
  // none: its next window would wait for a person nobody can see.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Clears the settings inherited from the test run that would tell the child which display or
    // Qt platform to use.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZEZIVO_OWN_OFFSCREEN"})
      unsetenv(v);
    // Only a process whose Qt application is still to be made shows it.
    if (QCoreApplication::instance()) _exit(0);
    TForm form;
    form.SetBounds(0, 0, 60, 40);
    const auto path = std::filesystem::temp_directory_path() / "zz_no_display.png";
    RenderFormToPng(form, path.string());
    std::filesystem::remove(path);
    // _exit skips the exit handlers copied from the parent by fork, and the child never goes on to
    // the other tests. Status 1 means it wrongly believes it has a display.
    _exit(QtDisplayAvailable() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // False if a signal ended the child, so a crash is not mistaken for a result; the exit status
  // has a meaning only after a normal exit.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QtPicture, PngPictureWithoutAQtRendererInstalled) {
  // The command-line host keeps the headless renderer and still makes pictures.
  THeadlessSession headless;
  TPictureForm form;
  const auto path = std::filesystem::path(ZZ_BUILD_DIR) / "ui_qt_pictures" / "headless.png";
  // Creates the folder itself, because this test may run without the other picture test before it.
  std::filesystem::create_directories(path.parent_path());
  RenderFormToPng(form, path.string());
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path.string()), "PNG"));
  EXPECT_EQ(image.size(), QSize(320, 160));
  // Drawing the picture must leave the session's renderer in place, compared by address.
  EXPECT_EQ(&Application().Renderer(), &headless.Renderer());
  // The form still works headless afterwards.
  form.Abort->OnClick = [&](TComponent*) { form.Label1->SetCaption("Aborted"); };
  EXPECT_TRUE(form.Abort->UserClick());
  EXPECT_EQ(form.Label1->Caption(), "Aborted");
}

}  // namespace
}  // namespace zezivo
