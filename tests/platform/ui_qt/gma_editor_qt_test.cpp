// The GMA editor through Qt offscreen: an anchor dragged with the mouse on the curve view's
// widget, a quick intent pressed on its Qt button with the question answered in the Qt box,
// and the window's layout in both methods.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/umakegma.h"
#include "qt_test_support.h"

namespace zezivo {
namespace {

class QtGmaEditor : public QtTest {
 protected:
  QtGmaEditor() {
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 35.0);
    for (TGamutSegment& s : gb.PrinterGamut.segments) s.Hits = 1;
    gb.PrinterBlackJ = 12.0f;
    tr.CurrentGma = DefaultGmaRecord();
    editor = std::make_unique<Tfmakegma>(TGmaEditorUnits{tr, conv, table, curves});
    editor->ShowForm();
    QCoreApplication::processEvents();
  }
  ~QtGmaEditor() override {
    editor->HideForm();
    editor.reset();
    Flush();
  }

  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform tr{gb, &conv};
  InkCurves curves;
  TProfileTable table;
  std::unique_ptr<Tfmakegma> editor;
};

TEST_F(QtGmaEditor, DraggingAnAnchorOnTheCurveViewWidgetSetsItsValue) {
  QWidget* view = W(*editor->P1);
  ASSERT_NE(view, nullptr);
  struct Case {
    int y;
    double value;
  };
  for (const Case& c : {Case{-30, 1.0}, Case{200, -1.0}, Case{45, 0.4}}) {
    SCOPED_TRACE(c.y);
    const TPoint a = editor->AnchorPoint(9);
    QTest::mouseMove(view, QPoint(a.X, a.Y));
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.X, a.Y));
    QTest::mouseMove(view, QPoint(a.X, c.y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(a.X, c.y));
    QCoreApplication::processEvents();
    EXPECT_NEAR(tr.CurrentGma.Anchors[9].HueParams[0], c.value, 1e-12);
    EXPECT_EQ(editor->SelectedAnchor(), 9);
    EXPECT_EQ(tr.CurrentGma.Anchors[8].HueParams[0], 0.0);
  }
}

TEST_F(QtGmaEditor, DfOnItsQtButtonAsksToWriteInAQtBox) {
  tr.CurrentGma.Gamma = 0.2;
  QString asked;
  WhenModal([&asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    asked = box->text();
    box->button(QMessageBox::No)->click();
  });
  auto* button = As<QAbstractButton>(*editor->btnDf);
  ASSERT_NE(button, nullptr);
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked.toStdString(), "Write GMA to Profile?");
  EXPECT_EQ(tr.CurrentGma.Desc.str(), "Default");
  EXPECT_DOUBLE_EQ(tr.CurrentGma.Gamma, 0.2);
}

TEST_F(QtGmaEditor, TheWindowPassesTheLayoutCheckInBothMethods) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    editor->COMBOMETHOD->UserSelect(method);
    std::string faults;
    for (const std::string& f : CheckFormLayout(*editor)) faults += f + "\n";
    EXPECT_EQ(faults, "");
  }
}

}  // namespace
}  // namespace zezivo
