#include "calibration/uprofilewiz.h"

#include <array>
#include <charconv>
#include <optional>

#include "calibration/mail_settings.h"
#include "platform/core/errors.h"
#include "platform/registry/registry.h"

namespace zezivo {

namespace {

constexpr std::array<TRequestText TProfileRequest::*, kRequestFieldCount> kFields = {
    &TProfileRequest::BusinessName, &TProfileRequest::Contact,    &TProfileRequest::StreetAddress,
    &TProfileRequest::CityState,    &TProfileRequest::CountryZip, &TProfileRequest::Phone,
    &TProfileRequest::Fax,          &TProfileRequest::Email,      &TProfileRequest::PrinterModel,
    &TProfileRequest::PrinterType,  &TProfileRequest::Resolution, &TProfileRequest::InkType,
    &TProfileRequest::InkSet,       &TProfileRequest::MediaType,  &TProfileRequest::InkMaker,
    &TProfileRequest::InkBrand,     &TProfileRequest::InkCode,    &TProfileRequest::MediaMaker,
    &TProfileRequest::MediaDesc,    &TProfileRequest::MediaBrand, &TProfileRequest::MediaCode};

// The request text: each label is 14 characters and a tab, then the field.
struct TRequestLine {
  const char* Label;
  int Field;
};
constexpr std::array<TRequestLine, 20> kRequestLines = {
    {{"Name          \t", 0},  {"Contact       \t", 1},  {"Address       \t", 2},
     {"Address       \t", 3},  {"City,Zip      \t", 4},  {"Phone         \t", 5},
     {"Fax           \t", 6},  {"Email         \t", 7},  {"Printer       \t", 8},
     {"PrnType       \t", 9},  {"Resolution    \t", 10}, {"InkType       \t", 11},
     {"MediaType     \t", 13}, {"InkMaker      \t", 14}, {"InkBrand      \t", 15},
     {"InkCode       \t", 16}, {"MediaMaker    \t", 17}, {"MediaDesc     \t", 18},
     {"MediaBrand    \t", 19}, {"MediaCode     \t", 20}}};

const std::vector<std::string> kInkTypes = {"Custom", "Pigment", "Dye", "Resin", "Toner"};
const std::vector<std::string> kMediaTypes = {"GLOSS", "SEMIGLOSS", "MATTE"};
const std::vector<std::string> kMediaDescriptions = {"Acrylic",          "Banner",
                                                     "Canvas",           "Cloth",
                                                     "Cotton",           "Foam",
                                                     "Paper - Gloss",    "Paper - Hi-Gloss",
                                                     "Paper - Matte",    "Paper - Semi-Gloss",
                                                     "Polyester",        "Silk",
                                                     "Tarpaulin",        "Vinyl - Clear",
                                                     "Vinyl - Gloss",    "Vinyl - Matte",
                                                     "Wet Strength Bond"};
// Printers of other makers the service already knows; the trailing blanks are part of the
// names the service expects.
const std::vector<std::string> kPrinterModels = {"ACCUPLOT 3800",
                                                 "ACCUPLOT 4300",
                                                 "AUTOTYPE ASPECT SERIES ",
                                                 "CALCOMP CRYSTALJET ",
                                                 "CALCOMP TECHJET 500 ",
                                                 "CANON BJC-8500",
                                                 "CANON BJ-W9000",
                                                 "COLORSPAN DISPLAYMAKER ESPRIT ",
                                                 "COLORSPAN DISPLAYMAKER FABRIJET XII ",
                                                 "COLORSPAN DISPLAYMAKER MACH 12 ",
                                                 "COLORSPAN DISPLAYMAKER SERIES XII "};

// Selects the item equal to text, or the first item when none is.
void SelectItemOr0(TComboBox& combo, const std::string& text) {
  const int index = combo.IndexOf(text);
  combo.SetItemIndex(index < 0 ? 0 : index);
}

std::optional<int> ParseInt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int v = 0;
  const char* end = text->data() + text->size();
  const auto [p, ec] = std::from_chars(text->data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::string StoredValueName(const TControl& control) {
  return control.Name() + ".Text";
}

}  // namespace

// ---------------------------------------------------------------- the record

TRequestText& TProfileRequest::Field(int i) {
  ZZ_ASSERT(i >= 0 && i < kRequestFieldCount);
  return this->*kFields[static_cast<std::size_t>(i)];
}

const TRequestText& TProfileRequest::Field(int i) const {
  ZZ_ASSERT(i >= 0 && i < kRequestFieldCount);
  return this->*kFields[static_cast<std::size_t>(i)];
}

void TProfileRequest::Set(int i, std::string_view text) {
  Field(i).assign(CutRequestText(text));
}

std::string CutRequestText(std::string_view text) {
  std::size_t n = std::min(text.size(), kRequestTextLength);
  if (n < text.size()) {
    // A cut in front of a continuation byte would split a character: find where that
    // character starts and leave it out when its bytes do not all fit.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t start = n;
    while (start > 0 && n - start < 3 && (byte(start) & 0xC0) == 0x80) --start;
    if (start < n && (byte(start) & 0xC0) == 0xC0) {
      const unsigned char lead = byte(start);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (start + length > n) n = start;
    }
  }
  return std::string(text.substr(0, n));
}

std::vector<std::string> ProfileRequestLines(const TProfileRequest& request) {
  std::vector<std::string> lines;
  lines.reserve(kRequestLines.size());
  for (const TRequestLine& line : kRequestLines)
    lines.push_back(std::string(line.Label) + request.Get(line.Field));
  return lines;
}

// ---------------------------------------------------------------- the wizard

Tfprofilewiz::Tfprofilewiz() {
  SetName("fprofilewiz");
  SetCaption("Profile Maker Wizard");
  SetBounds(0, 0, 480, 377);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  PageControl1->SetActivePage(TabInformation);

  for (TLabel* l : {labelWelcome, labelSteps, labelService}) l->SetWordWrap(true);
  labelWelcome->SetCaption(
      "This wizard prepares your request for a colour profile made for your printer, ink and "
      "media.");
  labelSteps->SetCaption(
      "On the next pages enter your details, the printer model and print mode, the ink and the "
      "media the profile sheet is printed with. The last page shows the finished request; "
      "business name and e-mail address are required.");
  labelService->SetCaption(std::string("Your profile is made by ") + kProfileServiceLine);

  for (TEdit* e : {editBusinessname, editcontact, editaddress1, editaddress2, editcity, editphone,
                   editfax, editemail}) {
    e->SetMaxLength(static_cast<int>(kRequestTextLength));
  }

  comboPrinterModel->SetItems(kPrinterModels);
  const std::string modelHint = "(If your printer is not in this list, type it in!)";
  comboPrinterModel->SetHint(modelHint);
  labelModelHint->SetCaption(modelHint);
  radioNormal->SetChecked(true);
  label_Res->SetCaption(kModeNormal);

  comboInkType->SetItems(kInkTypes);
  comboInkType->SetItemIndex(0);

  combomediatype->SetItems(kMediaTypes);
  combomediatype->SetItemIndex(0);
  combomediadesc->SetItems(kMediaDescriptions);

  Memo1->SetReadOnly(true);
  TFont fixed = Memo1->Font();
  fixed.Name = "Courier New";
  Memo1->SetFont(fixed);

  PageChanged();
}

Tfprofilewiz::~Tfprofilewiz() {
  DestroyComponents();
}

void Tfprofilewiz::LoadRequest(const TProfileRequest& request) {
  request_ = request;
  SelectItemOr0(*combomediatype, request_.MediaType.str());
  SelectItemOr0(*comboInkType, request_.InkType.str());
  editinkset->SetText(request_.InkSet.str());
  label_prntype->SetCaption(request_.PrinterType.str());
  comboPrinterModel->SetText(request_.PrinterModel.str());
  const std::string mode = request_.Resolution.str();
  label_Res->SetCaption(mode);
  // Checking a button runs its handler, which writes the same mode text again.
  if (mode == kModeDraft) {
    radioDraft->SetChecked(true);
  } else if (mode == kModeHires) {
    radioHires->SetChecked(true);
  } else if (mode == kModeCustom) {
    radioCustom->SetChecked(true);
  }
}

void Tfprofilewiz::ModeClick(TComponent* Sender) {
  if (Sender == radioDraft) label_Res->SetCaption(kModeDraft);
  if (Sender == radioNormal) label_Res->SetCaption(kModeNormal);
  if (Sender == radioHires) label_Res->SetCaption(kModeHires);
}

void Tfprofilewiz::radioCustomClick(TComponent*) {
  // A custom print mode cannot be exchanged for a standard one here.
  radioCustom->SetVisible(true);
  for (TRadioButton* r : {radioDraft, radioNormal, radioHires}) r->SetVisible(false);
  label_Res->SetCaption(kModeCustom);
}

void Tfprofilewiz::btnNextClick(TComponent*) {
  const int page = PageControl1->ActivePageIndex();
  if (page + 1 >= PageControl1->PageCount()) return;
  PageControl1->SetActivePageIndex(page + 1);
  PageChanged();
}

void Tfprofilewiz::btnBackClick(TComponent*) {
  const int page = PageControl1->ActivePageIndex();
  if (page <= 0) return;
  PageControl1->SetActivePageIndex(page - 1);
  PageChanged();
}

void Tfprofilewiz::PageControl1Change(TComponent*) {
  PageChanged();
}

void Tfprofilewiz::PageChanged() {
  const int page = PageControl1->ActivePageIndex();
  btnNext->SetEnabled(page != PageControl1->PageCount() - 1);
  btnBack->SetEnabled(page != 0);
  // OK accepts exactly the request shown on the last page; once the user goes back to change
  // something, the request has to be built again.
  if (btnNext->Enabled()) {
    btnOK->SetEnabled(false);
  } else {
    BuildRequest();
  }
}

void Tfprofilewiz::BuildRequest() {
  const std::array<std::string, kRequestFieldCount> texts = {
      editBusinessname->Text(), editcontact->Text(),    editaddress1->Text(),
      editaddress2->Text(),     editcity->Text(),       editphone->Text(),
      editfax->Text(),          editemail->Text(),      comboPrinterModel->Text(),
      label_prntype->Caption(), label_Res->Caption(),   comboInkType->Text(),
      editinkset->Text(),       combomediatype->Text(), comboinkmaker->Text(),
      editinkbrand->Text(),     editinkcode->Text(),    combomediamaker->Text(),
      combomediadesc->Text(),   editmediabrand->Text(), editmediacode->Text()};
  for (int i = 0; i < kRequestFieldCount; ++i) request_.Set(i, texts[static_cast<size_t>(i)]);

  if (request_.BusinessName.len == 0 || request_.Email.len == 0) {
    Memo1->SetLines({kRequiredFieldsMessage});
    btnOK->SetEnabled(false);
    return;
  }
  Memo1->SetLines(ProfileRequestLines(request_));
  btnOK->SetEnabled(true);
  for (TComboBox* combo : {comboPrinterModel, comboinkmaker, combomediamaker, combomediadesc})
    AddTypedItem(*combo);
}

void Tfprofilewiz::AddTypedItem(TComboBox& combo) {
  const std::string text = combo.Text();
  if (text.empty() || combo.IndexOf(text) >= 0) return;
  combo.AddItem(text);
  // The typed text is now that item.
  combo.SetItemIndex(combo.IndexOf(text));
}

// ---------------------------------------------------------------- form storage

std::vector<TControl*> Tfprofilewiz::StoredControls() const {
  return {editBusinessname, editcontact,     editaddress1,   editaddress2,   editcity,
          editphone,        editfax,         editemail,      comboinkmaker,  editinkbrand,
          editinkcode,      combomediamaker, combomediadesc, editmediabrand, editmediacode};
}

void Tfprofilewiz::RestoreFormStorage(const TRegistry& registry) {
  const auto left = ParseInt(registry.ReadString(kProfileWizStorageKey, "Left"));
  const auto top = ParseInt(registry.ReadString(kProfileWizStorageKey, "Top"));
  const auto width = ParseInt(registry.ReadString(kProfileWizStorageKey, "Width"));
  const auto height = ParseInt(registry.ReadString(kProfileWizStorageKey, "Height"));
  if (left && top && width && height && *width > 0 && *height > 0) {
    SetPosition(poDesigned);
    SetBounds(*left, *top, *width, *height);
  }
  for (TControl* stored : StoredControls()) {
    const auto text = registry.ReadString(kProfileWizStorageKey, StoredValueName(*stored));
    if (text) stored->SetText(*text);
  }
}

void Tfprofilewiz::SaveFormStorage(TRegistry& registry) const {
  registry.WriteString(kProfileWizStorageKey, "Left", std::to_string(Left()));
  registry.WriteString(kProfileWizStorageKey, "Top", std::to_string(Top()));
  registry.WriteString(kProfileWizStorageKey, "Width", std::to_string(Width()));
  registry.WriteString(kProfileWizStorageKey, "Height", std::to_string(Height()));
  for (const TControl* stored : StoredControls())
    registry.WriteString(kProfileWizStorageKey, StoredValueName(*stored), stored->Text());
}

bool EditProfileRequest(TProfileRequest& request, TRegistry& registry) {
  Tfprofilewiz wizard;
  wizard.RestoreFormStorage(registry);
  wizard.LoadRequest(request);
  if (wizard.ShowModal() != mrOk) return false;
  wizard.SaveFormStorage(registry);
  request = wizard.Request();
  return true;
}

}  // namespace zezivo
