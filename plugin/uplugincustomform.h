// The custom print mode: the raw print parameters behind the preset modes (ink set, dot
// style, passes, resolution, print direction, roll or sheet media and the page size) on two
// pages, "Properties" and "Page Size", which move into the settings dialog's page control
// when the dialog is created, so they are further tabs of that dialog.
//
// The form edits the driver data block of the settings link: RefreshCustomForm copies the
// block into the controls, StoreCustomForm copies the controls back. The block keeps page
// sizes in millimetres whatever unit the edits show. The form is created with the settings
// dialog and freed with it (ConnectCustomMode); on its own (pictures, tests) it edits a block
// of its own and its handlers store and refresh only the form.
#pragma once

#include <array>
#include <string>

#include "platform/ui/ui.h"
#include "plugin/host_contract.h"
#include "plugin/upresets.h"

namespace zezivo {

// The paper list: name, width, height and unit ("i" inches, "m" millimetres), separated by
// tabs; the last item "Custom" has no sizes.
inline constexpr int kPaperSizeCount = 42;
extern const std::array<const char*, kPaperSizeCount> kPaperSizes;

// The page width the media buttons set, in millimetres, and the items of the two combos.
inline constexpr double k42InchWidthMm = 1066.0;
inline constexpr double k60InchWidthMm = 1350.0;  // the printable width, not 1524 mm
extern const std::array<const char*, 5> kCustomInkSets;
extern const std::array<const char*, 6> kCustomDotStyles;

// The print part of the driver data block as StoreCustomForm resets it when a control cannot
// be read: the custom form's fields, the model, no print queue and no output file. The
// print direction and everything outside the print part stay.
void ResetPrintPart(TDriverData& data);

// The picture of an ink set: one swatch per ink of the set with the ink's letters below.
TBitmap InkSetPicture(int inkSet, int width, int height);

class Tfcustomform : public TForm {
 public:
  explicit Tfcustomform(TComponent* owner = nullptr);
  ~Tfcustomform() override;

  // The settings dialog this form works for (ConnectCustomMode fills it).
  TSettingsLink Link;
  // The block the form edits: the link's, or the form's own without one.
  TDriverData& Data() { return Link.Data ? *Link.Data : ownData_; }

  // Copies the block into the controls with the refreshing flag set.
  void RefreshCustomForm();
  // Copies the controls into the block; when a control cannot be read (a value that is not a
  // number or does not fit its field) or the block would not be usable, the print part is
  // reset to its defaults instead (ResetPrintPart).
  void StoreCustomForm();
  bool Refreshing() const { return *refreshing(); }

  // --- pages
  TPageControl* PageControl1 = Add<TPageControl>(this, "PageControl1", 8, 8, 664, 420);
  TTabSheet* TabProperties =
      Add<TTabSheet>(PageControl1, "TabProperties", 4, 24, 656, 392, {.Caption = "Properties"});
  TTabSheet* TabSize =
      Add<TTabSheet>(PageControl1, "TabSize", 4, 24, 656, 392, {.Caption = "Page Size"});

  // "Properties": the preset modes and the update button
  TGroupBox* GroupModes =
      Add<TGroupBox>(TabProperties, "GroupModes", 8, 8, 312, 56, {.Caption = "Preset Modes"});
  TSpeedButton* SpeedButton2 =
      Add<TSpeedButton>(GroupModes, "SpeedButton2", 12, 22, 92, 25,
                        {.Caption = "Draft", .OnClick = Handler(this, &Tfcustomform::ModeClick)});
  TSpeedButton* SpeedButton3 =
      Add<TSpeedButton>(GroupModes, "SpeedButton3", 110, 22, 92, 25,
                        {.Caption = "Normal", .OnClick = Handler(this, &Tfcustomform::ModeClick)});
  TSpeedButton* SpeedButton4 =
      Add<TSpeedButton>(GroupModes, "SpeedButton4", 208, 22, 92, 25,
                        {.Caption = "Hi-Res", .OnClick = Handler(this, &Tfcustomform::ModeClick)});
  TSpeedButton* SpeedButton1 = Add<TSpeedButton>(
      TabProperties, "SpeedButton1", 540, 30, 100, 25,
      {.Caption = "Update", .OnClick = Handler(this, &Tfcustomform::SpeedButton1Click)});

  // the inks
  TGroupBox* GroupInks =
      Add<TGroupBox>(TabProperties, "GroupInks", 8, 72, 632, 132, {.Caption = "Ink Set"});
  TLabel* Label1 = Add<TLabel>(GroupInks, "Label1", 12, 26, 90, 13, {.Caption = "Ink set:"});
  TComboBox* ComboBox2 = Add<TComboBox>(GroupInks, "ComboBox2", 108, 22, 260, 21,
                                        {.OnClick = Handler(this, &Tfcustomform::ComboBox2Click)});
  TLabel* Label2 = Add<TLabel>(GroupInks, "Label2", 384, 26, 80, 13, {.Caption = "Number:"});
  TSpinEdit* SpinEdit1 =
      Add<TSpinEdit>(GroupInks, "SpinEdit1", 468, 22, 64, 21,
                     {.OnChange = Handler(this, &Tfcustomform::SpinEdit1Change)});
  TPaintBox* PaintBox1 = Add<TPaintBox>(GroupInks, "PaintBox1", 12, 56, 608, 64,
                                        {.OnPaint = Handler(this, &Tfcustomform::PaintBox1Paint)});

  // the print parameters
  TGroupBox* GroupPrint =
      Add<TGroupBox>(TabProperties, "GroupPrint", 8, 212, 632, 136, {.Caption = "Printing"});
  TLabel* Label3 = Add<TLabel>(GroupPrint, "Label3", 12, 26, 90, 13, {.Caption = "Dot style:"});
  TComboBox* ComboBox3 = Add<TComboBox>(GroupPrint, "ComboBox3", 108, 22, 120, 21);
  TLabel* Label4 = Add<TLabel>(GroupPrint, "Label4", 12, 58, 90, 13, {.Caption = "Passes:"});
  TSpinEdit* SpinEdit2 = Add<TSpinEdit>(GroupPrint, "SpinEdit2", 108, 54, 80, 21,
                                        {.OnChange = Handler(this, &Tfcustomform::SpinChange)});
  TLabel* Label5 =
      Add<TLabel>(GroupPrint, "Label5", 260, 26, 130, 13, {.Caption = "Horizontal (dpi):"});
  TSpinEdit* SpinEdit3 = Add<TSpinEdit>(GroupPrint, "SpinEdit3", 396, 22, 80, 21,
                                        {.OnChange = Handler(this, &Tfcustomform::SpinChange)});
  TLabel* Label6 =
      Add<TLabel>(GroupPrint, "Label6", 260, 58, 130, 13, {.Caption = "Vertical (dpi):"});
  TSpinEdit* SpinEdit4 = Add<TSpinEdit>(GroupPrint, "SpinEdit4", 396, 54, 80, 21,
                                        {.OnChange = Handler(this, &Tfcustomform::SpinChange)});
  TCheckBox* CheckBox1 =
      Add<TCheckBox>(GroupPrint, "CheckBox1", 12, 96, 200, 17, {.Caption = "Unidirectional"});

  // "Page Size": media width, roll or sheet, orientation
  TGroupBox* GroupWidth =
      Add<TGroupBox>(TabSize, "GroupWidth", 8, 8, 120, 72, {.Caption = "Media Width"});
  TRadioButton* ris42 =
      Add<TRadioButton>(GroupWidth, "ris42", 12, 22, 100, 17,
                        {.Caption = "42inch", .OnClick = Handler(this, &Tfcustomform::ris42Click)});
  TRadioButton* ris52 =
      Add<TRadioButton>(GroupWidth, "ris52", 12, 46, 100, 17,
                        {.Caption = "60inch", .OnClick = Handler(this, &Tfcustomform::ris52Click)});
  TGroupBox* GroupMedia =
      Add<TGroupBox>(TabSize, "GroupMedia", 136, 8, 120, 72, {.Caption = "Media"});
  TRadioButton* rroll = Add<TRadioButton>(
      GroupMedia, "rroll", 12, 22, 100, 17,
      {.Caption = "Roll", .OnClick = Handler(this, &Tfcustomform::MediaKindClick)});
  TRadioButton* rsheet = Add<TRadioButton>(
      GroupMedia, "rsheet", 12, 46, 100, 17,
      {.Caption = "Sheet", .OnClick = Handler(this, &Tfcustomform::MediaKindClick)});
  TGroupBox* GroupOrientation =
      Add<TGroupBox>(TabSize, "GroupOrientation", 264, 8, 120, 72, {.Caption = "Orientation"});
  TRadioButton* rportriat = Add<TRadioButton>(
      GroupOrientation, "rportriat", 12, 22, 100, 17,
      {.Caption = "Portriat", .OnClick = Handler(this, &Tfcustomform::OrientationClick)});
  TRadioButton* rlandscape = Add<TRadioButton>(
      GroupOrientation, "rlandscape", 12, 46, 100, 17,
      {.Caption = "&Landscape", .OnClick = Handler(this, &Tfcustomform::OrientationClick)});

  // the page size and its unit
  TGroupBox* GroupPage = Add<TGroupBox>(TabSize, "GroupPage", 392, 8, 256, 72, {.Caption = "Page"});
  TLabel* Label7 = Add<TLabel>(GroupPage, "Label7", 10, 24, 50, 13, {.Caption = "Width:"});
  TLengthEdit* mmNumEdit1 = Add<TLengthEdit>(GroupPage, "mmNumEdit1", 64, 20, 96, 21);
  TLabel* Label8 = Add<TLabel>(GroupPage, "Label8", 10, 48, 50, 13, {.Caption = "Height:"});
  TLengthEdit* mmNumEdit2 = Add<TLengthEdit>(GroupPage, "mmNumEdit2", 64, 44, 96, 21);
  TSpeedButton* dmm =
      Add<TSpeedButton>(GroupPage, "dmm", 176, 20, 64, 21,
                        {.Caption = "mm", .OnClick = Handler(this, &Tfcustomform::UnitClick)});
  TSpeedButton* dinch =
      Add<TSpeedButton>(GroupPage, "dinch", 176, 44, 64, 21,
                        {.Caption = "inch", .OnClick = Handler(this, &Tfcustomform::UnitClick)});

  // the paper sizes as pictures, six columns
  TListBox* ListBox1 = Add<TListBox>(TabSize, "ListBox1", 8, 88, 640, 296,
                                     {.OnClick = Handler(this, &Tfcustomform::ListBox1Click)});

  // Ink set pictures by ink set number.
  TImageList* ImageList1 = AddComponent<TImageList>("ImageList1");

  // --- handlers
  void SpeedButton1Click(TComponent* Sender);  // "Update"
  void ModeClick(TComponent* Sender);          // "Draft", "Normal", "Hi-Res"
  void ComboBox2Click(TComponent* Sender);
  void SpinEdit1Change(TComponent* Sender);
  void SpinChange(TComponent* Sender);  // passes and the two resolutions
  void ris42Click(TComponent* Sender);
  void ris52Click(TComponent* Sender);
  void MediaKindClick(TComponent* Sender);
  void OrientationClick(TComponent* Sender);
  void UnitClick(TComponent* Sender);
  void ListBox1Click(TComponent* Sender);
  void PaintBox1Paint(TComponent* Sender);
  void ListBox1DrawItem(TComponent* Sender, int Index, TCanvas& Canvas, TRect Rect,
                        TOwnerDrawState State);

 private:
  bool* refreshing() const { return Link.Refreshing ? Link.Refreshing : &ownRefreshing_; }
  // The settings dialog's store and refresh, or the form's own without a dialog.
  void StoreSettings();
  void RefreshSettings();
  // Roll media of the given width, endless.
  void SetRollWidth(double widthMm);

  TDriverData ownData_;
  mutable bool ownRefreshing_ = false;
};

// Connects the custom form to the settings dialog: the form works on the link, its two pages
// move into the link's page control (taking the bounds of its first page) and the preset
// combo gets the stored preset names.
void ConnectCustomMode(Tfcustomform& form, TSettingsLink link);

}  // namespace zezivo
