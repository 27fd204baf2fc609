/*
 * Keeps driver data blocks as named binary values under one registry key and ties them to the
 * preset combo. Storing runs from the dialog through StoreSettings into link.Data and on to the
 * registry; choosing runs from the registry through the checks of ReadPreset into link.Data and on
 * to RefreshSettings. The handlers share one TSettingsLink, whose Data, Registry and comboPreset
 * must be set before a click arrives, while its callbacks may be empty.
 */
#include "plugin/upresets.h"

#include <cstring>

#include "platform/core/errors.h"
#include "platform/registry/registry.h"
#include "profiles/upaths.h"

namespace zezivo {

namespace {

char FoldAscii(char c) {
  // Works on single bytes without the locale: 'B' (66) becomes 66 - 65 + 97 = 98, 'b', and the
  // bytes of a UTF-8 letter pass through unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The block must be the driver's own: its size and its model byte for byte, length
// included, as a block the host hands over is judged.
bool OwnBlock(const TDriverData& d) {
  PString<20> model;
  model.assign(kDeviceModel);
  // Equal lengths are established first, so memcmp covers the whole model and a mere prefix of it
  // does not match.
  return d.BlockSize == kDriverDataSize && d.Model.len == model.len &&
         std::memcmp(d.Model.text, model.text, model.len) == 0;
}

// Takes item `index` out of the combo; nothing is selected afterwards.
void RemoveItem(TComboBox& combo, int index) {
  std::vector<std::string> items = combo.Items();
  items.erase(items.begin() + index);
  combo.SetItems(std::move(items));
}

}  // namespace

std::string PresetKey() {
  return std::string(kProductKey) + "\\" + kDeviceModel;
}

std::vector<std::string> PresetNames(const TRegistry& registry) {
  return registry.GetValueNames(PresetKey());
}

std::optional<TDriverData> ReadPreset(const TRegistry& registry, std::string_view name,
                                      const std::function<bool(const TDriverData&)>& usable) {
  const auto stored = registry.ReadBinary(PresetKey(), name);
  // The copy below takes sizeof block bytes whatever the value holds, so the exact length has to
  // be settled before it.
  if (!stored || stored->size() != sizeof(TDriverData)) return std::nullopt;
  TDriverData block;
  std::memcpy(&block, stored->data(), sizeof block);
  // The caller's test sees only blocks that passed the size and model check; an empty function is
  // skipped, since calling it would throw.
  if (!OwnBlock(block) || (usable && !usable(block))) return std::nullopt;
  return block;
}

void WritePreset(TRegistry& registry, std::string_view name, const TDriverData& data) {
  registry.WriteBinary(PresetKey(), name, &data, sizeof data);
}

bool DeletePreset(TRegistry& registry, std::string_view name) {
  return registry.DeleteValue(PresetKey(), name);
}

bool SamePresetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

int FindPresetItem(const TComboBox& combo, std::string_view name) {
  for (int i = 0; i < combo.Count(); ++i)
    if (SamePresetName(combo.Items()[static_cast<std::size_t>(i)], name)) return i;
  return -1;
}

void LoadPresetList(TSettingsLink& link) {
  link.comboPreset->SetItems(PresetNames(*link.Registry));
}

void StorePresetClick(TSettingsLink& link) {
  TComboBox& combo = *link.comboPreset;
  std::string name = combo.ItemIndex() >= 0 ? combo.Items()[combo.ItemIndex()] : std::string();
  if (!InputQuery(kPresetInputCaption, kPresetInputPrompt, name) || name.empty()) return;
  // The registry takes "BANNER" as the value "Banner": the list keeps one entry for it.
  int index = FindPresetItem(combo, name);
  // Remembered so that a failed write takes out only an entry made here, not one that was already
  // listed.
  const bool added = index < 0;
  if (added) index = combo.AddItem(name);
  combo.SetItemIndex(index);
  // Must come before WritePreset, which saves link.Data: otherwise the preset would miss what the
  // dialog's controls hold now.
  if (link.StoreSettings) link.StoreSettings();
  try {
    WritePreset(*link.Registry, name, *link.Data);
  } catch (const ZSystemError& e) {
    // A preset that was not stored must not look stored.
    if (added) RemoveItem(combo, index);
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  Beep();
}

void DeletePresetClick(TSettingsLink& link) {
  TComboBox& combo = *link.comboPreset;
  const int index = combo.ItemIndex();
  if (index < 0) return;
  const std::string name = combo.Items()[static_cast<std::size_t>(index)];
  if (MessageDlg(kPresetDeletePrompt + name, mtConfirmation, mbYesNo) == mrNo) return;
  try {
    DeletePreset(*link.Registry, name);
  } catch (const ZSystemError& e) {
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  // Reached only when the registry call did not throw, so after a failure the name stays listed.
  RemoveItem(combo, index);
  Beep();
}

void ChoosePresetClick(TSettingsLink& link) {
  const TComboBox& combo = *link.comboPreset;
  if (combo.ItemIndex() < 0) return;
  const std::string& name = combo.Items()[static_cast<std::size_t>(combo.ItemIndex())];
  std::optional<TDriverData> preset;
  try {
    preset = ReadPreset(*link.Registry, name, link.BlockUsable);
  } catch (const ZSystemError&) {
    // A preset that cannot be read is one of the wrong length: the settings stay.
  }
  // The block is replaced whole or not at all; the refresh below runs in both cases.
  if (preset) *link.Data = *preset;
  if (link.RefreshSettings) link.RefreshSettings();
}

void ConnectPresetControls(TSettingsLink& link, TControl* storeButton, TControl* deleteButton) {
  // The three lambdas hold link by reference, so it must live as long as the controls can still be
  // clicked.
  storeButton->OnClick = [&link](TComponent*) { StorePresetClick(link); };
  deleteButton->OnClick = [&link](TComponent*) { DeletePresetClick(link); };
  link.comboPreset->OnClick = [&link](TComponent*) { ChoosePresetClick(link); };
}

}  // namespace zezivo
