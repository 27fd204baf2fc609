// A small stand-in for the settings dialog that the preset and custom-mode tests drive: a
// page control with a "General" page holding the preset combo and its two buttons, OK
// (stores the dialog and saves the driver state) and Cancel, and the custom form whose two
// pages move into the page control as the settings dialog moves them.
#pragma once

#include <string>

#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "plugin/driver_data.h"
#include "plugin/uplugincustomform.h"
#include "plugin/upluginform.h"
#include "plugin/upresets.h"

namespace zezivo::test {

class TSettingsStandIn : public TForm {
 public:
  TSettingsStandIn(TDriverData& data, TRegistry& registry) {
    SetName("fsettings");
    SetCaption("Settings");
    // Owned by the dialog, created after its controls: the dialog's own names are found
    // first (its SpeedButton1 stores a preset), the custom form's after them, and the custom
    // form goes first when the dialog is freed.
    custom = new Tfcustomform(this);
    SetBounds(0, 0, 700, 520);
    comboPreset->SetStyle(csDropDownList);
    TSettingsLink link;
    link.Data = &data;
    link.Registry = &registry;
    link.Pages = PageControl1;
    link.comboPreset = comboPreset;
    link.StoreSettings = [this] {
      ++Stores;
      custom->StoreCustomForm();
    };
    link.RefreshSettings = [this] {
      ++Refreshes;
      custom->RefreshCustomForm();
    };
    link.Refreshing = &Refreshing;
    link.BlockUsable = DriverDataUsable;
    ConnectCustomMode(*custom, link);
    ConnectPresetControls(custom->Link, SpeedButton1, SpeedButton9);
    Button5->OnClick = [this, &data, &registry](TComponent*) {
      custom->Link.StoreSettings();
      SaveDriverState(registry, data);
      SetModalResult(mrOk);
    };
  }
  ~TSettingsStandIn() override { DestroyComponents(); }

  TTabSheet* Page(const std::string& name) { return custom->Find<TTabSheet>(name); }
  // The dialog's refresh, as its "data -> sc" button runs it.
  void Refresh() { custom->Link.RefreshSettings(); }
  TSettingsLink& Link() { return custom->Link; }

  int Stores = 0;
  int Refreshes = 0;
  bool Refreshing = false;

  TPageControl* PageControl1 = Add<TPageControl>(this, "PageControl1", 8, 8, 684, 440);
  TTabSheet* TabGeneral =
      Add<TTabSheet>(PageControl1, "TabGeneral", 4, 24, 676, 412, {.Caption = "General"});
  TComboBox* comboPreset = Add<TComboBox>(TabGeneral, "comboPreset", 8, 8, 200, 21);
  TSpeedButton* SpeedButton1 =
      Add<TSpeedButton>(TabGeneral, "SpeedButton1", 212, 8, 23, 22, {.Hint = kPresetStoreHint});
  TSpeedButton* SpeedButton9 =
      Add<TSpeedButton>(TabGeneral, "SpeedButton9", 238, 8, 23, 22, {.Hint = kPresetDeleteHint});
  TButton* Button5 = Add<TButton>(this, "Button5", 520, 480, 75, 25, {.Caption = "OK"});
  TButton* Button6 = Add<TButton>(this, "Button6", 600, 480, 75, 25,
                                  {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});
  Tfcustomform* custom = nullptr;
};

}  // namespace zezivo::test
