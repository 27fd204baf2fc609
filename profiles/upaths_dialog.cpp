/*
 * Shows the ten system folders in a modal form and writes them back through the caller's
 * SystemPaths object. Activation fills the edits from that object, the default button overwrites
 * just the edits, and the confirmed OK button is the one place that stores them. A further folder
 * therefore needs an entry in the constructor's list, FormActivate, Button1Click and Button3Click
 * alike.
 */
#include "profiles/upaths_dialog.h"

#include "profiles/upaths.h"

namespace zezivo {

Tfpaths::Tfpaths(SystemPaths& paths, TComponent* owner) : TForm(owner), paths_(paths) {
  SetName("fpaths");
  SetCaption("System Path Editor");
  SetBorderStyle(bsDialog);
  // Centring decides where the form appears, so the zero left and top passed to SetBounds don't
  // matter; its width and height do.
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 440, 356);
  OnActivate = Handler(this, &Tfpaths::FormActivate);

  // The edits already exist here because the header's member initializers run before this body.
  for (TDirectoryEdit* edit : {dirDocumentDir, dirImageDir, dirEMFdir, dirProfiledir, dirDatadir,
                               dirCacheDir, dirTempdir, dirRipdir, dirCutdir, dirspooldir}) {
    edit->DialogTitle = "Select Default Path";
    edit->SetShowHint(true);
  }
}

Tfpaths::~Tfpaths() {
  DestroyComponents();
}

void Tfpaths::FormActivate(TComponent*) {
  // The array holds its own copies of the folder strings, so all ten are read before the first
  // edit changes.
  const std::pair<TDirectoryEdit*, std::string> folders[] = {
      {dirDocumentDir, paths_.GetDocumentDir()}, {dirImageDir, paths_.GetImageDir()},
      {dirEMFdir, paths_.GetEmfDir()},           {dirProfiledir, paths_.GetProfileDir()},
      {dirDatadir, paths_.GetDataDir()},         {dirCacheDir, paths_.GetCacheDir()},
      {dirTempdir, paths_.GetTempDir()},         {dirRipdir, paths_.GetRipDir()},
      {dirCutdir, paths_.GetCutDir()},           {dirspooldir, paths_.GetSpoolDir()},
  };
  for (const auto& [edit, folder] : folders) {
    edit->SetText(folder);
    edit->SetHint(folder);
  }
}

void Tfpaths::Button1Click(TComponent*) {
  if (MessageDlg("Update System Paths?", mtConfirmation, mbYesNo) == mrYes) {
    paths_.WritePathValue("DocumentDir", dirDocumentDir->Text());
    paths_.WritePathValue("ImageDir", dirImageDir->Text());
    paths_.WritePathValue("EMFDir", dirEMFdir->Text());
    paths_.WritePathValue("ProfileDir", dirProfiledir->Text());
    paths_.WritePathValue("DataDir", dirDatadir->Text());
    paths_.WritePathValue("CacheDir", dirCacheDir->Text());
    paths_.WritePathValue("RipDir", dirRipdir->Text());
    paths_.WritePathValue("CutDir", dirCutdir->Text());
    paths_.WritePathValue("SpoolDir", dirspooldir->Text());
    paths_.WritePathValue("TempDir", dirTempdir->Text());
  }
  // Stands outside the condition: answering No skips the writes but still closes the form with
  // mrOk.
  SetModalResult(mrOk);
}

void Tfpaths::Button2Click(TComponent*) {
  SetModalResult(mrCancel);
}

// Sets no modal result, so the form stays open, and the hints keep showing the folders read at
// activation.
void Tfpaths::Button3Click(TComponent*) {
  dirDocumentDir->SetText(paths_.DefaultDocumentDir());
  dirImageDir->SetText(paths_.DefaultImageDir());
  dirEMFdir->SetText(paths_.DefaultEmfDir());
  dirProfiledir->SetText(paths_.DefaultProfileDir());
  dirDatadir->SetText(paths_.DefaultDataDir());
  dirCacheDir->SetText(paths_.DefaultCacheDir());
  dirTempdir->SetText(paths_.DefaultTempDir());
  dirRipdir->SetText(paths_.DefaultRipDir());
  dirCutdir->SetText(paths_.DefaultCutDir());
  dirspooldir->SetText(paths_.DefaultSpoolDir());
}

bool EditSystemPaths(SystemPaths& paths) {
  Tfpaths dialog(paths);
  return dialog.ShowModal() == mrOk;
}

}  // namespace zezivo
