// The soft proof's satellite windows through Qt offscreen: a variant in the window list is
// clickable while the soft proof is modal, a dragged variant snaps to another within 6
// pixels, and Esc closes the colour graph.
#include <QTest>
#include <QWindow>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolorgraph.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uwindowholder.h"
#include "tests/platform/ui_qt/qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class SoftProofQt : public QtTest {
 protected:
  SoftProofQt() {
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 40);
    transform.LcMapEnabled = true;
    preview.SetTestPicture();
    proof =
        std::make_unique<TFPREVIEWGMA>(TSoftProofContext{transform, conv, preview, "", dir.dir()});
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign("Soft");
    r.Saturation = 0.2;
    proof->LoadRecord(r);
  }
  ~SoftProofQt() override {
    proof.reset();
    Flush();
  }

  test::TempDir dir;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
  std::unique_ptr<TFPREVIEWGMA> proof;
};

void ClickThroughWindow(QWidget* w) {
  QWidget* window = w->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    w->mapTo(window, w->rect().center()));
}

TEST_F(SoftProofQt, AVariantIsClickableWhileTheSoftProofIsModal) {
  proof->btnAdd->Click();
  TFGMAWINDOW* variant = proof->WindowList().Variants().at(0);
  WhenModal([&] {
    proof->WindowList().ShowForm();
    proof->btnImage->Click();
    proof->sSaturation.Bar->UserSlide(90);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(proof->Current().Saturation, 0.9);
    ClickThroughWindow(W(*variant->Picture));
    QCoreApplication::processEvents();
    proof->SetModalResult(mrOk);
  });
  EXPECT_EQ(proof->ShowModal(), mrOk);
  EXPECT_DOUBLE_EQ(proof->Current().Saturation, 0.2);
  EXPECT_EQ(proof->WindowList().StatusBar1->SimpleText(), "Soft [0]");
}

TEST_F(SoftProofQt, ADraggedVariantSnapsWithinSixPixels) {
  TFWINDOWHOLDER& list = proof->WindowList();
  proof->btnAdd->Click();
  proof->btnOriginal->Click();
  list.SetBounds(40, 40, 700, 400);
  list.ShowForm();
  TFGMAWINDOW* a = list.Variants().at(0);
  TFGMAWINDOW* b = list.Variants().at(1);
  a->SetBounds(0, 0, a->Width(), a->Height());
  b->SetBounds(400, 100, b->Width(), b->Height());
  QCoreApplication::processEvents();
  QWidget* w = W(*a);
  ASSERT_NE(w, nullptr);
  const struct {
    int gap;  // between a's right edge and b's left edge where the pointer leaves it
    bool snaps;
  } cases[] = {{5, true}, {6, true}, {7, false}, {-4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    a->SetBounds(0, 0, a->Width(), a->Height());
    QCoreApplication::processEvents();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 5));
    const int left = b->Left() - c.gap - a->Width();
    QTest::mouseMove(w, QPoint(10 + left, 5 + 30));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 5));
    if (c.snaps) {
      EXPECT_EQ(a->Left() + a->Width(), b->Left());
    } else {
      EXPECT_EQ(a->Left(), left);
    }
    EXPECT_EQ(w->pos().x(), a->Left());
  }
  // Never past the top or left of the list's area.
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseMove(w, QPoint(10 - 500, 5 - 500));
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(a->Top(), 0);
}

TEST_F(SoftProofQt, EscClosesTheColourGraph) {
  proof->ShowForm();
  proof->btnGraph->Click();
  TFCOLORGRAPH* graph = proof->ColorGraphIfAny();
  ASSERT_NE(graph, nullptr);
  QCoreApplication::processEvents();
  ASSERT_TRUE(W(*graph)->isVisible());
  EXPECT_TRUE(W(*graph)->windowFlags() & Qt::WindowStaysOnTopHint);
  QTest::keyClick(W(*graph), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(graph->Visible());
  EXPECT_FALSE(W(*graph)->isVisible());
  EXPECT_TRUE(proof->Visible());
  proof->HideForm();
}

}  // namespace
}  // namespace zezivo
