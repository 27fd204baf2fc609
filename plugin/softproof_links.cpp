// The soft proof's ways into the other windows: the GMA editor, the sample print wizard and
// the black-generation editor, each on the module's own colour state.
#include <string>

#include "gmatools/ucolchart.h"
#include "gmatools/umakegma.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uprintwiz.h"
#include "platform/fs/fs.h"
#include "platform/ui/dialogs.h"
#include "plugin/module.h"
#include "plugin/ubgeditor.h"

namespace zezivo {

namespace {

constexpr char kAdvancedWarning[] =
    "This feature is an advanced configuration option for factory settings.\rUnless you have "
    "been told to use this feature, you should not alter\rany of these settings.\r\rDo you "
    "wish to cancel this operation?";

}  // namespace

void Module::ConnectSoftProofWindows(TFPREVIEWGMA& proof) {
  // A window opened from the soft proof shows like the soft proof: on the screen, or played
  // by the steps that follow the click that opened it.
  const auto show = [this](TForm& form) { return ShowModuleWindow(form); };

  proof.OnAdvanced = [this, &proof, show] {
    if (MessageDlg(kAdvancedWarning, mtWarning, mbYesNo) == mrYes) return;
    TGmaRecord record = proof.Current();
    const std::optional<TBitmap> picture = imagePreview_.RenderMappedPreview();
    EditGmaRecord(
        record,
        TGmaEditorUnits{gamutTransform_, conversions_, profileTable_, inkCurves_, &imagePreview_},
        driverData_.ProfilePath.str(), picture ? &*picture : nullptr, show);
    // The editor leaves the profile's gamut reloaded; the soft proof shows the record the
    // editor ended with.
    proof.LoadRecord(record);
  };

  proof.OnSamples = [this, &proof, show] {
    TSampleWizardLink link;
    link.VisibleRecords = [&proof] { return proof.VisibleVariantRecords(); };
    link.AddAll = [&proof] { proof.btnAddAllClick(&proof); };
    link.SaveVariants = [&proof](const std::string& gmw) {
      proof.SaveVariants(gmw);
      return true;
    };
    link.WindowFolder = proof.WindowFolder();
    link.NextSampleName = [&proof] { return proof.NextSampleName(); };
    if (proof.PrintCallback)
      link.Print = [&proof](int command, const TBitmap& sheet, int x, int y) {
        proof.PrintCallback(command, &sheet, x, y);
      };
    link.Preview = &imagePreview_;
    link.Transform = &gamutTransform_;
    link.Conversions = &conversions_;
    link.MediaWidthUm = proofMediaWidth_;
    link.Chart = {&gamutBoundary_, &conversions_, driverData_.ProfilePath.str(), HostDir(),
                  link.Print};
    link.ShowModal = show;
    RunSampleWizard(link);
  };

  // The editor works on the UCR working set; the soft proof's Accept puts it into the data
  // block, its Cancel the backup.
  proof.OnUcrGcr = [this] { EditUcrWorking(*this); };
}

}  // namespace zezivo
