// The sample print wizard and the colour chart dialog through Qt: every page laid out without
// clipped or overlapping controls, the wizard walked and its layout changed by clicks on the
// Qt widgets, and the print ended through the Qt message box it shows.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolchart.h"
#include "gmatools/uprintwiz.h"
#include "qt_test_support.h"

namespace zezivo {
namespace {

class QtSamples : public QtTest {
 protected:
  QtSamples() {
    boundary.BuildRgbGamut(conversions);
    boundary.ResetGamut(boundary.PrinterGamut, 45);
    TBitmap picture(200, 150, pf24bit);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) picture.SetPixel(x, y, ColorFromRGB(x, y, 90));
    preview.SetPreviewImage(picture);
    for (const char* d : {"Default", "Accurate", "Saturation"}) {
      records.push_back(DefaultGmaRecord());
      records.back().Desc.assign(d);
    }
  }
  TSampleWizardLink Link() {
    TSampleWizardLink link;
    link.Preview = &preview;
    link.Transform = &transform;
    link.Conversions = &conversions;
    link.Print = [this](int, const TBitmap& sheet, int xdpi, int) {
      printedWidth = sheet.Width();
      printedDpi = xdpi;
    };
    link.Chart = {&boundary, &conversions, "/p/glossy.icc", "/nonexistent/", {}};
    return link;
  }
  void Click(const TComponent& control) {
    auto* button = As<QAbstractButton>(control);
    ASSERT_NE(button, nullptr) << control.Name();
    ASSERT_TRUE(button->isVisible()) << control.Name();
    button->click();
    QCoreApplication::processEvents();
  }

  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  ImagePreview preview{transform, conversions};
  std::vector<TGmaRecord> records;
  int printedWidth = 0, printedDpi = 0;
};

std::string Joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

TEST_F(QtSamples, EveryPageAndTheChartDialogAreLaidOutCleanly) {
  Tfprintwiz wiz(Link());
  wiz.Start(records, "/w/GMW0001.GMW");
  for (int page = 0; page < wiz.PageControl1->PageCount(); ++page) {
    SCOPED_TRACE(wiz.PageControl1->Page(page)->Caption());
    wiz.PageControl1->SetActivePageIndex(page);
    EXPECT_EQ(Joined(CheckFormLayout(wiz)), "");
  }
  Tfcolchart chart(Link().Chart);
  EXPECT_EQ(Joined(CheckFormLayout(chart)), "");
}

TEST_F(QtSamples, WizardIsWalkedAndPrintedThroughItsQtWidgets) {
  Tfprintwiz wiz(Link());
  wiz.Start(records, "/w/GMW0001.GMW");
  TModalResult result = mrNone;
  QString shown;
  WhenModal([&] {
    Click(*wiz.btnNext);  // Tile Size
    Click(*wiz.rbMedium);
    EXPECT_DOUBLE_EQ(wiz.mmtilesize->Millimetres(), kMediumTileMm);
    Click(*wiz.btnNext);  // Header
    Click(*wiz.cbHeader);
    EXPECT_TRUE(wiz.cbHeader->Checked());
    Click(*wiz.btnNext);  // Layout
    EXPECT_EQ(wiz.lblArrangement->Caption(), "3 x 1 tiles.");
    EXPECT_EQ(As<QWidget>(*wiz.lblArrangement)->property("text").toString().toStdString(),
              "3 x 1 tiles.");
    Click(*wiz.btnNext);  // Finished
    EXPECT_FALSE(As<QAbstractButton>(*wiz.btnNext)->isEnabled());
    // The print lets messages run while it draws: the box is answered once it shows.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll->stop();
      poll->deleteLater();
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    poll->start(5);
    Click(*wiz.btnPrint);
  });
  result = wiz.ShowModal();
  EXPECT_EQ(result, mrOk);
  EXPECT_NE(shown.indexOf("Samples Printed."), -1) << shown.toStdString();
  // Medium tiles: 840 pixels across at 120 dpi.
  EXPECT_EQ(printedWidth, 840);
  EXPECT_EQ(printedDpi, 120);
}

TEST_F(QtSamples, ChartComboChosenInQtSetsTheHue) {
  Tfcolchart chart(Link().Chart);
  WhenModal([&] {
    auto* combo = As<QComboBox>(*chart.ComboBox1);
    ASSERT_NE(combo, nullptr);
    // Down nine times from "Maroon", as a person steps through the closed list.
    for (int i = 0; i < 9; ++i) QTest::keyClick(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(chart.Hue(), 263.37);
    EXPECT_EQ(chart.StatusBar1->SimpleText().substr(0, 10), "Blue (263)");
    Click(*chart.btnCancel);
  });
  EXPECT_EQ(chart.ShowModal(), mrCancel);
}

}  // namespace
}  // namespace zezivo
