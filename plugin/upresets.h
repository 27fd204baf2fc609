// Presets: whole driver data blocks stored under names the user chooses, and the three
// handlers of the settings dialog that store, delete and choose them.
//
// A preset is one binary value under "\software\Quillmont\VU2_130" in the registry of the
// current user: its name is the preset name exactly as typed, its data the 2240-byte driver
// data block byte for byte. Names travel as bound values into the registry, so any text is
// a name (quotes, backslashes, letters of any script); the registry compares names like the
// original platform, ASCII letters without case, so "Banner" and "BANNER" are one preset.
//
// Each store is one registry transaction: a process killed while storing leaves the old
// value or the new one, never a mixture. The list of presets is the registry's order of the
// values (the order they were first stored; a deleted and stored-again preset goes to the
// end), read once when the settings dialog is created.
//
// The handlers work on the settings dialog through TSettingsLink, which the dialog fills
// with its block, its registry, its preset combo and its own store and refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"
#include "plugin/host_contract.h"

namespace zezivo {

class TRegistry;

// The key that holds one value per preset: the product key and the printer model.
std::string PresetKey();

// The texts of the preset handlers.
inline constexpr char kPresetInputCaption[] = "Remember Printer Settings";
inline constexpr char kPresetInputPrompt[] =
    "Select a name to describe the current printer settings";
inline constexpr char kPresetDeletePrompt[] = "Delete Preset setting for ";
inline constexpr char kPresetStoreHint[] = "Store Current Settings";
inline constexpr char kPresetDeleteHint[] = "Remove Current Settings from list.";

// What the preset handlers and the custom print mode need of the settings dialog.
struct TSettingsLink {
  TDriverData* Data = nullptr;    // the module's driver data block
  TRegistry* Registry = nullptr;  // the registry of the current user
  TPageControl* Pages = nullptr;  // the dialog's page control (the custom pages move into it)
  TComboBox* comboPreset = nullptr;
  std::function<void()> StoreSettings;    // StoreSettingsDialog
  std::function<void()> RefreshSettings;  // RefreshSettingsDialog
  // The process-wide flag that is set while the dialog copies the state into its controls;
  // nullptr: the custom form keeps a flag of its own.
  bool* Refreshing = nullptr;
  // Whether a block may become the driver state beyond its size and model (the module's
  // DriverDataUsable); empty: size and model only.
  std::function<bool(const TDriverData&)> BlockUsable;
};

// The preset names in the registry's order (`zezivo settings --presets` prints them).
std::vector<std::string> PresetNames(const TRegistry& registry);

// The stored block of a preset when it is one the driver can take: exactly 2240 bytes, the
// block size field 2240 and the model "VU2_130" (and `usable`, when given); nullopt for a
// missing value, a value of another length or another device, or an unusable block.
std::optional<TDriverData> ReadPreset(const TRegistry& registry, std::string_view name,
                                      const std::function<bool(const TDriverData&)>& usable = {});
// Stores the block under the name (an existing preset of that name is replaced, keeping its
// place in the list). Throws ZSystemError when the registry fails.
void WritePreset(TRegistry& registry, std::string_view name, const TDriverData& data);
// False when there was no such preset.
bool DeletePreset(TRegistry& registry, std::string_view name);

// Whether two preset names name one value: the registry's rule (ASCII letters without case,
// every other byte as it is).
bool SamePresetName(std::string_view a, std::string_view b);
// The combo entry of that preset name by the registry's rule; -1 when there is none.
int FindPresetItem(const TComboBox& combo, std::string_view name);

// Fills the combo with the stored preset names (none selected).
void LoadPresetList(TSettingsLink& link);

// `SpeedButton1` ("Store Current Settings"): asks for a name (the selected preset's by
// default); Cancel or an empty name stores nothing. A new name is added to the combo; the
// stored name is selected. The dialog is stored into the block, the block is written under
// the name and the handler beeps. A registry failure is shown, no beep, and a name the
// store added to the combo is taken out again.
void StorePresetClick(TSettingsLink& link);
// `SpeedButton9` ("Remove Current Settings from list."): with a selected preset, asks
// "Delete Preset setting for " + name; unless No, deletes the value, takes the name out of
// the combo and beeps.
void DeletePresetClick(TSettingsLink& link);
// `comboPreset` click: with a selected preset, reads it into the block (a preset that cannot
// be read, of the wrong length or another device leaves the block as it was), then refreshes
// the dialog. Nothing is written to the registry.
void ChoosePresetClick(TSettingsLink& link);

// Makes the three controls call the handlers (a window that has no handlers of its own for
// them; the settings dialog calls the handlers from its own).
void ConnectPresetControls(TSettingsLink& link, TControl* storeButton, TControl* deleteButton);

}  // namespace zezivo
