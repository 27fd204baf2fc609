// The profile request wizard: before a profile sheet is printed for the profiling service,
// the user says who they are and which printer, ink and media the sheet is printed with.
// The wizard edits a fixed-size request record on six pages and shows the finished request
// as text; the sheet prints open it on a record they pre-filled (printer, printer type,
// print mode, ink and media type) and use the edited record when it closes with OK.
//
// The user's own details and the ink and media makers are not taken from the record: they
// come back from the last accepted request, which the wizard keeps in the registry together
// with its window position and size, so a returning user does not type them again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/pstring.h"
#include "platform/ui/ui.h"

namespace zezivo {

class TRegistry;

// Every text of a request holds at most this many characters; longer input is cut.
inline constexpr std::size_t kRequestTextLength = 40;
inline constexpr int kRequestFieldCount = 21;

using TRequestText = PString<kRequestTextLength>;

#pragma pack(push, 1)
// The request record, 861 bytes: 21 length-prefixed texts of 40 characters, in this order.
struct TProfileRequest {
  TRequestText BusinessName;   // 0
  TRequestText Contact;        // 1
  TRequestText StreetAddress;  // 2
  TRequestText CityState;      // 3
  TRequestText CountryZip;     // 4
  TRequestText Phone;          // 5
  TRequestText Fax;            // 6
  TRequestText Email;          // 7
  TRequestText PrinterModel;   // 8
  TRequestText PrinterType;    // 9
  TRequestText Resolution;     // 10: the print mode text, "DRAFT", "NORMAL", "HIRES" or "CUSTOM"
  TRequestText InkType;        // 11
  TRequestText InkSet;         // 12
  TRequestText MediaType;      // 13
  TRequestText InkMaker;       // 14
  TRequestText InkBrand;       // 15
  TRequestText InkCode;        // 16
  TRequestText MediaMaker;     // 17
  TRequestText MediaDesc;      // 18
  TRequestText MediaBrand;     // 19
  TRequestText MediaCode;      // 20

  // Field i (0 … 20) of the record, in the order above.
  TRequestText& Field(int i);
  const TRequestText& Field(int i) const;
  std::string Get(int i) const { return Field(i).str(); }
  // Stores text cut to 40 characters (CutRequestText).
  void Set(int i, std::string_view text);
};
#pragma pack(pop)

static_assert(sizeof(TRequestText) == 41);
static_assert(sizeof(TProfileRequest) == 861);
static_assert(offsetof(TProfileRequest, BusinessName) == 0);
static_assert(offsetof(TProfileRequest, Contact) == 41);
static_assert(offsetof(TProfileRequest, StreetAddress) == 82);
static_assert(offsetof(TProfileRequest, CityState) == 123);
static_assert(offsetof(TProfileRequest, CountryZip) == 164);
static_assert(offsetof(TProfileRequest, Phone) == 205);
static_assert(offsetof(TProfileRequest, Fax) == 246);
static_assert(offsetof(TProfileRequest, Email) == 287);
static_assert(offsetof(TProfileRequest, PrinterModel) == 328);
static_assert(offsetof(TProfileRequest, PrinterType) == 369);
static_assert(offsetof(TProfileRequest, Resolution) == 410);
static_assert(offsetof(TProfileRequest, InkType) == 451);
static_assert(offsetof(TProfileRequest, InkSet) == 492);
static_assert(offsetof(TProfileRequest, MediaType) == 533);
static_assert(offsetof(TProfileRequest, InkMaker) == 574);
static_assert(offsetof(TProfileRequest, InkBrand) == 615);
static_assert(offsetof(TProfileRequest, InkCode) == 656);
static_assert(offsetof(TProfileRequest, MediaMaker) == 697);
static_assert(offsetof(TProfileRequest, MediaDesc) == 738);
static_assert(offsetof(TProfileRequest, MediaBrand) == 779);
static_assert(offsetof(TProfileRequest, MediaCode) == 820);

// Text cut to at most 40 bytes. A character of several bytes that would be cut in two is
// left out whole, so the stored text stays readable.
std::string CutRequestText(std::string_view text);

// The finished request: 20 lines of a 14-character label, a tab and the field (the ink set
// is not listed).
std::vector<std::string> ProfileRequestLines(const TProfileRequest& request);

// Shown on the last page instead of the request while the business name or the e-mail
// address is missing.
inline constexpr char kRequiredFieldsMessage[] = "Not all the required fields have been completed.";

// The print mode texts the mode buttons set.
inline constexpr char kModeDraft[] = "DRAFT";
inline constexpr char kModeNormal[] = "NORMAL";
inline constexpr char kModeHires[] = "HIRES";
inline constexpr char kModeCustom[] = "CUSTOM";

// Where the wizard keeps its window placement and the user's last details.
inline constexpr char kProfileWizStorageKey[] = "\\software\\Quillmont\\fprofilewiz";

class Tfprofilewiz : public TForm {
 public:
  Tfprofilewiz();
  ~Tfprofilewiz() override;

  // Copies the record in and fills the controls the record decides: printer model and type,
  // print mode, ink type and set, media type.
  void LoadRequest(const TProfileRequest& request);
  // The record as last built on the "Submit" page.
  const TProfileRequest& Request() const { return request_; }

  // Puts back the window placement and the stored control values kept by SaveFormStorage;
  // values that are missing or unusable leave the designed state.
  void RestoreFormStorage(const TRegistry& registry);
  void SaveFormStorage(TRegistry& registry) const;
  // The controls whose text the registry keeps, in order.
  std::vector<TControl*> StoredControls() const;

  // --- handlers
  void btnNextClick(TComponent* Sender);
  void btnBackClick(TComponent* Sender);
  void PageControl1Change(TComponent* Sender);
  void ModeClick(TComponent* Sender);
  void radioCustomClick(TComponent* Sender);

  // --- pages
  TPageControl* PageControl1 =
      Add<TPageControl>(this, "PageControl1", 8, 8, 464, 328,
                        {.OnChange = Handler(this, &Tfprofilewiz::PageControl1Change)});
  TTabSheet* TabInformation =
      Add<TTabSheet>(PageControl1, "TabInformation", 4, 24, 456, 300, {.Caption = "Information"});
  TTabSheet* TabDetails =
      Add<TTabSheet>(PageControl1, "TabDetails", 4, 24, 456, 300, {.Caption = "Your Details"});
  TTabSheet* TabPrinter =
      Add<TTabSheet>(PageControl1, "TabPrinter", 4, 24, 456, 300, {.Caption = "Printer Model"});
  TTabSheet* TabInk =
      Add<TTabSheet>(PageControl1, "TabInk", 4, 24, 456, 300, {.Caption = "Ink/Ribbon"});
  TTabSheet* TabMedia =
      Add<TTabSheet>(PageControl1, "TabMedia", 4, 24, 456, 300, {.Caption = "Media"});
  TTabSheet* TabSubmit =
      Add<TTabSheet>(PageControl1, "TabSubmit", 4, 24, 456, 300, {.Caption = "Submit"});

  // "Information"
  TLabel* labelWelcome = Add<TLabel>(TabInformation, "labelWelcome", 16, 16, 424, 40);
  TLabel* labelSteps = Add<TLabel>(TabInformation, "labelSteps", 16, 64, 424, 120);
  TLabel* labelService = Add<TLabel>(TabInformation, "labelService", 16, 200, 424, 40);

  // "Your Details"
  TLabel* Label1 = Add<TLabel>(TabDetails, "Label1", 16, 19, 110, 13, {.Caption = "Business Name"});
  TEdit* editBusinessname = Add<TEdit>(TabDetails, "editBusinessname", 136, 16, 300, 21);
  TLabel* Label2 = Add<TLabel>(TabDetails, "Label2", 16, 50, 110, 13, {.Caption = "Contact "});
  TEdit* editcontact = Add<TEdit>(TabDetails, "editcontact", 136, 47, 300, 21);
  TLabel* Label3 =
      Add<TLabel>(TabDetails, "Label3", 16, 81, 110, 13, {.Caption = "Street Address"});
  TEdit* editaddress1 = Add<TEdit>(TabDetails, "editaddress1", 136, 78, 300, 21);
  TLabel* Label4 = Add<TLabel>(TabDetails, "Label4", 16, 112, 110, 13, {.Caption = "City, State"});
  TEdit* editaddress2 = Add<TEdit>(TabDetails, "editaddress2", 136, 109, 300, 21);
  TLabel* Label5 =
      Add<TLabel>(TabDetails, "Label5", 16, 143, 110, 13, {.Caption = "Country, Zip "});
  TEdit* editcity = Add<TEdit>(TabDetails, "editcity", 136, 140, 300, 21);
  TLabel* Label6 = Add<TLabel>(TabDetails, "Label6", 16, 174, 110, 13, {.Caption = "Phone"});
  TEdit* editphone = Add<TEdit>(TabDetails, "editphone", 136, 171, 300, 21);
  TLabel* Label7 = Add<TLabel>(TabDetails, "Label7", 16, 205, 110, 13, {.Caption = "Fax"});
  TEdit* editfax = Add<TEdit>(TabDetails, "editfax", 136, 202, 300, 21);
  TLabel* Label8 = Add<TLabel>(TabDetails, "Label8", 16, 236, 110, 13, {.Caption = "Email"});
  TEdit* editemail = Add<TEdit>(TabDetails, "editemail", 136, 233, 300, 21);

  // "Printer Model"
  TLabel* Label9 = Add<TLabel>(TabPrinter, "Label9", 16, 19, 110, 13, {.Caption = "Printer Model"});
  TComboBox* comboPrinterModel =
      Add<TComboBox>(TabPrinter, "comboPrinterModel", 136, 16, 300, 21, {.ShowHint = true});
  TLabel* labelModelHint = Add<TLabel>(TabPrinter, "labelModelHint", 136, 42, 300, 13);
  TLabel* Label10 =
      Add<TLabel>(TabPrinter, "Label10", 16, 72, 110, 13, {.Caption = "Printer Type:"});
  TLabel* label_prntype = Add<TLabel>(TabPrinter, "label_prntype", 136, 72, 300, 13);
  TLabel* Label11 = Add<TLabel>(TabPrinter, "Label11", 16, 96, 110, 13, {.Caption = "Resolution:"});
  TLabel* label_Res = Add<TLabel>(TabPrinter, "label_Res", 136, 96, 300, 13);
  TGroupBox* GroupMode =
      Add<TGroupBox>(TabPrinter, "GroupMode", 136, 124, 300, 120, {.Caption = "Print Mode"});
  TRadioButton* radioDraft =
      Add<TRadioButton>(GroupMode, "radioDraft", 16, 20, 120, 17,
                        {.Caption = "Draft", .OnClick = Handler(this, &Tfprofilewiz::ModeClick)});
  TRadioButton* radioNormal =
      Add<TRadioButton>(GroupMode, "radioNormal", 16, 44, 120, 17,
                        {.Caption = "Normal", .OnClick = Handler(this, &Tfprofilewiz::ModeClick)});
  TRadioButton* radioHires =
      Add<TRadioButton>(GroupMode, "radioHires", 16, 68, 120, 17,
                        {.Caption = "Hi-Res", .OnClick = Handler(this, &Tfprofilewiz::ModeClick)});
  // Only for a request whose print mode is the custom one; then it is the only choice.
  TRadioButton* radioCustom =
      Add<TRadioButton>(GroupMode, "radioCustom", 16, 92, 120, 17,
                        {.Caption = "Custom",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfprofilewiz::radioCustomClick)});

  // "Ink/Ribbon"
  TLabel* Label12 = Add<TLabel>(TabInk, "Label12", 16, 19, 110, 13, {.Caption = "Ink Type:"});
  TComboBox* comboInkType = Add<TComboBox>(TabInk, "comboInkType", 136, 16, 300, 21);
  TLabel* Label13 = Add<TLabel>(TabInk, "Label13", 16, 50, 110, 13, {.Caption = "Ink Set:"});
  TEdit* editinkset = Add<TEdit>(TabInk, "editinkset", 136, 47, 300, 21);
  TLabel* Label14 =
      Add<TLabel>(TabInk, "Label14", 16, 81, 110, 13, {.Caption = "Ink Manufacturer:"});
  TComboBox* comboinkmaker = Add<TComboBox>(TabInk, "comboinkmaker", 136, 78, 300, 21);
  TLabel* Label15 = Add<TLabel>(TabInk, "Label15", 16, 112, 110, 13, {.Caption = "Brand Name:"});
  TEdit* editinkbrand = Add<TEdit>(TabInk, "editinkbrand", 136, 109, 300, 21);
  TLabel* Label16 = Add<TLabel>(TabInk, "Label16", 16, 143, 110, 13, {.Caption = "Code:"});
  TEdit* editinkcode = Add<TEdit>(TabInk, "editinkcode", 136, 140, 300, 21);

  // "Media"
  TLabel* Label17 = Add<TLabel>(TabMedia, "Label17", 16, 19, 110, 13, {.Caption = "Media Type:"});
  TComboBox* combomediatype = Add<TComboBox>(TabMedia, "combomediatype", 136, 16, 300, 21);
  TLabel* Label18 = Add<TLabel>(TabMedia, "Label18", 16, 50, 110, 13, {.Caption = "Manufacturer:"});
  TComboBox* combomediamaker = Add<TComboBox>(TabMedia, "combomediamaker", 136, 47, 300, 21);
  TLabel* Label19 = Add<TLabel>(TabMedia, "Label19", 16, 81, 110, 13, {.Caption = "Media Desc:"});
  TComboBox* combomediadesc = Add<TComboBox>(TabMedia, "combomediadesc", 136, 78, 300, 21);
  TLabel* Label20 = Add<TLabel>(TabMedia, "Label20", 16, 112, 110, 13, {.Caption = "Brand Name:"});
  TEdit* editmediabrand = Add<TEdit>(TabMedia, "editmediabrand", 136, 109, 300, 21);
  TLabel* Label21 = Add<TLabel>(TabMedia, "Label21", 16, 143, 110, 13, {.Caption = "Code:"});
  TEdit* editmediacode = Add<TEdit>(TabMedia, "editmediacode", 136, 140, 300, 21);

  // "Submit"
  TMemo* Memo1 = Add<TMemo>(TabSubmit, "Memo1", 8, 8, 440, 284);

  // --- buttons
  TButton* btnHelp = Add<TButton>(this, "btnHelp", 8, 344, 75, 25, {.Caption = "Help"});
  TButton* btnBack =
      Add<TButton>(this, "btnBack", 148, 344, 75, 25,
                   {.Caption = "< Back", .OnClick = Handler(this, &Tfprofilewiz::btnBackClick)});
  TButton* btnNext = Add<TButton>(this, "btnNext", 228, 344, 75, 25,
                                  {.Caption = "Next >",
                                   .Default = true,
                                   .OnClick = Handler(this, &Tfprofilewiz::btnNextClick)});
  TButton* btnOK =
      Add<TButton>(this, "btnOK", 316, 344, 75, 25, {.Caption = "OK", .ModalResult = mrOk});
  TButton* btnCancel = Add<TButton>(this, "btnCancel", 397, 344, 75, 25,
                                    {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});

 private:
  // After a page change: the navigation buttons follow the page, and the last page builds
  // the request.
  void PageChanged();
  // Reads the controls into the record and shows the request or what is missing.
  void BuildRequest();
  void AddTypedItem(TComboBox& combo);

  TProfileRequest request_{};
};

// Opens the wizard on the record: restores the window placement and the user's stored
// details from the registry, fills the rest from the record and shows it modally. On OK the
// placement and the details are stored again and the edited record is copied back; true
// exactly when it closed with OK (the record is unchanged otherwise).
bool EditProfileRequest(TProfileRequest& request, TRegistry& registry);

}  // namespace zezivo
