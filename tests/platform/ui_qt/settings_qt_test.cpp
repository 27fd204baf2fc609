// The settings dialog, the black-generation editor and the help popup through Qt offscreen:
// their layout on every page, and each tab's main controls clicked as a person clicks them,
// with the handlers' effects on the driver data block and on what Qt shows.
#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/module.h"
#include "plugin/ubgeditor.h"
#include "plugin/upluginform.h"
#include "qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

class QtSettings : public QtTest {
 protected:
  QtSettings() {
    // No scheduler: the list of print queues is the test's.
    setenv("CUPS_SERVER", env.root().file("no-cups.sock").c_str(), 1);
    std::filesystem::create_directories(env.host() + "Profiles");
    // A draft profile for the draft button to find.
    std::ofstream(env.host() + "Profiles/draft.icc")
        << "[Search Info]\nProfile_Catagory=CLR\nPRN_Catagory=VU2_130\nINK_Set=CMYK\n"
           "Output_Catagory=DRAFT\n[PrintedSettings]\nXResolution=360\nUCR_MaxInk=1020\n";
  }
  ~QtSettings() override { unsetenv("CUPS_SERVER"); }

  void Click(const TComponent& control) {
    auto* button = As<QAbstractButton>(control);
    ASSERT_NE(button, nullptr) << control.Name();
    ASSERT_TRUE(button->isVisible()) << control.Name();
    button->click();
    QCoreApplication::processEvents();
  }
  void ShowPage(Tfsettings& d, TTabSheet* page) {
    auto* tabs = As<QTabWidget>(*d.PageControl1);
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(page->PageIndex());
    QCoreApplication::processEvents();
    ASSERT_EQ(d.PageControl1->ActivePage(), page);
  }

  test::IsolatedEnvironment env;
  Module module;
};

TEST_F(QtSettings, EveryPageOfTheWindowsIsLaidOutCleanly) {
  {
    Tfsettings dialog(module);
    dialog.RefreshSettingsDialog();
    EXPECT_EQ(Joined(CheckFormLayout(dialog)), "");
    // The other methods show the angle panel instead of the noise text.
    module.DriverData().DitherMethod = 2;
    dialog.RefreshSettingsDialog();
    EXPECT_EQ(Joined(CheckFormLayout(dialog)), "");
  }
  Flush();
  {
    TUcrSettings ucr = kDefaultUcrSettings;
    Tfbgeditor editor(ucr);
    EXPECT_EQ(Joined(CheckFormLayout(editor)), "");
  }
  Flush();
  {
    Tfhelppopup popup;
    popup.labelTopic->SetCaption("UCR Settings");
    EXPECT_EQ(Joined(CheckFormLayout(popup)), "");
  }
  Flush();
}

TEST_F(QtSettings, EachTabsMainControlsWorkThroughQt) {
  Tfsettings dialog(module);
  dialog.ListPrinters = [] {
    return std::vector<TSpoolerPrinterInfo>{{"ri2", "", "", false}, {"proof", "", "", true}};
  };
  dialog.FillPrinterList();
  dialog.RefreshSettingsDialog();
  TDriverData& d = module.DriverData();
  WhenModal([&] {
    // General: a print mode.
    Click(*dialog.RadioDraft);
    EXPECT_EQ(d.XResolution, 360);
    EXPECT_EQ(d.PassCount, 4);
    EXPECT_TRUE(As<QAbstractButton>(*dialog.RadioDraft)->isChecked());

    // Output: the queue list and "Rip to file".
    ShowPage(dialog, dialog.TabOutput);
    auto* queues = As<QComboBox>(*dialog.comboPrinterlist);
    ASSERT_NE(queues, nullptr);
    EXPECT_EQ(queues->count(), 2);
    queues->setCurrentIndex(1);
    queues->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.PrinterIndex, 1);
    EXPECT_FALSE(W(*dialog.FilenameEdit1)->isEnabled());
    Click(*dialog.checktofile);
    EXPECT_TRUE(W(*dialog.FilenameEdit1)->isEnabled());

    // Dither: a method, its texts, the noise and the angle panel.
    ShowPage(dialog, dialog.TabDither);
    Click(*dialog.rcluster);
    EXPECT_EQ(d.DitherMethod, 3);
    EXPECT_EQ(As<QLabel>(*dialog.label_dithername)->text(), "Clustered Dot Screen");
    EXPECT_TRUE(W(*dialog.panelscreen)->isVisible());
    EXPECT_FALSE(W(*dialog.label_noisedesc)->isVisible());
    auto* noise = W(*dialog.spinnoise)->findChild<QSpinBox*>();
    if (!noise) noise = As<QSpinBox>(*dialog.spinnoise);
    ASSERT_NE(noise, nullptr);
    noise->setValue(14);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.NoiseAmount, 14);
    Click(*dialog.Button16);
    EXPECT_EQ(d.ScreenAngles[6], 55.0);
    Click(*dialog.rfsdither);
    EXPECT_FALSE(W(*dialog.panelscreen)->isVisible());
    EXPECT_TRUE(W(*dialog.label_noisedesc)->isVisible());

    // GCR: a preset keeps the ink limit.
    ShowPage(dialog, dialog.TabGCR);
    d.UcrSettings.MaxInk = 760;
    Click(*dialog.rnoucr);
    EXPECT_EQ(d.UcrSettings.X1, 1.0);
    EXPECT_EQ(d.UcrSettings.Y2, 0.0);
    EXPECT_EQ(d.UcrSettings.MaxInk, 760);

    // Cancel closes; what the controls wrote stays.
    Click(*dialog.Button6);
  });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(d.DitherMethod, 0);
  EXPECT_EQ(d.UcrSettings.X1, 1.0);
}

TEST_F(QtSettings, TheEditorRedrawsItsGraphAsAValueChanges) {
  TUcrSettings ucr = kDefaultUcrSettings;
  Tfbgeditor editor(ucr);
  WhenModal([&] {
    QCoreApplication::processEvents();
    const TBitmap before = editor.paintGraph->Surface();
    auto* combo = As<QComboBox>(*editor.comboPreset);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(3);
    combo->activated(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(ucr.X1, 0.0);
    EXPECT_EQ(ucr.Y2, 1.0);
    EXPECT_FALSE(editor.paintGraph->Surface() == before);
    Click(*editor.ButtonOK);
  });
  EXPECT_EQ(editor.ShowModal(), mrOk);
}

}  // namespace
}  // namespace zezivo
