/*
 * Runs the printer settings dialog over the module's one driver data block. RefreshSettingsDialog
 * copies the block into the controls and StoreSettingsDialog copies back those that do not write
 * themselves; the dither, angle, noise and black generation handlers change the block at the click
 * and redraw from it. A process-wide refreshing flag mutes these handlers while controls are
 * filled from code, and the custom print form shares both flag and block. OpenSettingsDialog
 * creates the dialog, refreshes it, shows it and reports the outcome; the block reaches the
 * registry when OK is accepted. Calls to the outside world go through replaceable function
 * members.
 */
#include "plugin/upluginform.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "color/ulut.h"
#include "engine/preview_engine.h"
#include "engine/uspoolfile.h"
#include "platform/core/errors.h"
#include "platform/core/json.h"
#include "platform/fs/fs.h"
#include "platform/graphics/canvas.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/ui/application.h"
#include "platform/ui/marks.h"
#include "platform/ui/window_script.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif
#include "plugin/module.h"
#include "plugin/ubgeditor.h"
#include "plugin/uplugincustomform.h"
#include "plugin/upresets.h"
#include "plugin/uprintstatusform.h"
#include "profiles/profile_pictures.h"
#include "profiles/upaths.h"
#include "profiles/upaths_dialog.h"
#include "screen/screening.h"

namespace zezivo {

// Reads into a local block first and assigns it last, so a missing value, a wrong size or a block
// that DriverDataUsable refuses leaves the caller's data as it was.
bool LoadDriverState(const TRegistry& registry, TDriverData& data) {
  const auto stored = registry.ReadBinary(kProductKey, kDriverStateValue);
  // The value is a raw memory image, so a size other than that of today's structure cannot be
  // copied over it and counts as not stored.
  if (!stored || stored->size() != sizeof(TDriverData)) return false;
  TDriverData block;
  std::memcpy(&block, stored->data(), sizeof block);
  if (!DriverDataUsable(block)) return false;
  data = block;
  return true;
}

void SaveDriverState(TRegistry& registry, const TDriverData& data) {
  // Writes the structure byte for byte. Changing the layout of TDriverData therefore makes stored
  // values unreadable to LoadDriverState.
  registry.WriteBinary(kProductKey, kDriverStateValue, &data, sizeof data);
}

// One flag for the whole process, returned by reference so that TRefreshing can set it and the
// custom form can hold its address through the settings link.
bool& SettingsRefreshing() {
  static bool refreshing = false;
  return refreshing;
}

namespace {

// The attribute has the compiler check the arguments against the format string; it stands on a
// separate declaration because GCC does not accept it there on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf cuts a longer result at 1023 characters and still ends it with a zero, so the buffer
  // cannot overrun.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Sets the refreshing flag for its lifetime and puts the previous value back.
class TRefreshing {
 public:
  // Guards nest: RefreshSettingsDialog holds one while RefreshDitherTab creates another. The inner
  // one saves true and puts true back, so the handlers stay muted until the outermost guard ends.
  TRefreshing() : saved_(SettingsRefreshing()) { SettingsRefreshing() = true; }
  ~TRefreshing() { SettingsRefreshing() = saved_; }
  TRefreshing(const TRefreshing&) = delete;
  TRefreshing& operator=(const TRefreshing&) = delete;

 private:
  bool saved_;
};

// Percent-encodes the bytes outside the unreserved set of URLs, so a queue name like "Lab 2"
// becomes "Lab%202" and an "&" cannot start a new query parameter.
std::string EscapePathSegment(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      // The high four bits give the first hex digit and the low four the second: "/" is 0x2F and
      // becomes %2F. The loop variable is unsigned so that bytes above 127 do not give a negative
      // index.
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

// A whole number, blanks around it allowed; nullopt for anything else.
std::optional<int32_t> ParseWhole(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not fit, so "12a" parses 12 but ends early
  // and is refused. A number beyond 32 bits sets the error code, and text of blanks has become
  // empty by now.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Takes a decimal point whatever the locale, since from_chars ignores it. Unlike ParseWhole it
// strips no blanks and reports bad text by throwing, which callers must catch.
double ParseDecimal(const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw ZInputError("'" + text + "' is not a valid floating point value");
  return v;
}

// The sample picture of the Dither tab at first: the hues across, from full colour at the
// top to white at the bottom.
TBitmap SamplePicture(int width, int height) {
  TBitmap picture(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    // The share of white runs from 0 in the top row to 255 in the bottom row; for 101 rows, row 50
    // gives 50 * 255 / 100 = 127. The lower bound of 1 avoids a division by zero for a picture one
    // row high.
    const int white = y * 255 / std::max(height - 1, 1);
    for (int x = 0; x < width; ++x) {
      // Splits the width into six hue sectors of 256 steps. With width 600 and x = 150, h is 384:
      // sector 1 with f = 128, which gives r = 127, g = 255, b = 0. As x stays below the width, h
      // stays below 1536 and the default case is sector 5.
      const int h = x * 6 * 256 / std::max(width, 1);  // 0 .. 6·256
      const int f = h % 256;
      int r = 0, g = 0, b = 0;
      switch (h / 256) {
        case 0:
          r = 255, g = f, b = 0;
          break;
        case 1:
          r = 255 - f, g = 255, b = 0;
          break;
        case 2:
          r = 0, g = 255, b = f;
          break;
        case 3:
          r = 0, g = 255 - f, b = 255;
          break;
        case 4:
          r = f, g = 0, b = 255;
          break;
        default:
          r = 255, g = 0, b = 255 - f;
          break;
      }
      // Moves a channel toward 255 by the row's share of white: with white = 127 a 0 becomes 127
      // and a 255 stays 255. The result stays within a byte.
      const auto mix = [white](int c) { return static_cast<uint8_t>(c + (255 - c) * white / 255); };
      // A 24-bit scan line holds blue, green, red in that order.
      row[3 * x] = mix(b);
      row[3 * x + 1] = mix(g);
      row[3 * x + 2] = mix(r);
    }
  }
  return picture;
}

// The ink sets whose printers carry orange and green, and red and blue.
bool HasOrangeGreen(int32_t inkSet) {
  return inkSet == 1 || inkSet == 3 || inkSet == 5;
}
bool HasRedBlue(int32_t inkSet) {
  return inkSet == 5;
}

}  // namespace

// ---- Help texts

std::string HelpFilePath(const std::string& dataDir, const std::string& hostDir) {
  // The data folder's file wins over the one beside the host. The fallback path is returned
  // without a check, as HelpTopicText treats a missing file as having no text. Both folders must
  // end in a path delimiter, because the file name is simply appended.
  const std::string inData = dataDir + kHelpFileName;
  if (FileExists(inData)) return inData;
  return hostDir + kHelpFileName;
}

std::string HelpTopicText(const std::string& helpFile, const std::string& topic) {
  if (!FileExists(helpFile)) return {};
  const TBigIniFile ini(helpFile);
  std::string text;
  // Reads Line1, Line2 and so on until a number is missing, so a gap ends the text: with Line1,
  // Line2 and Line4 the topic has two lines.
  for (int i = 1;; ++i) {
    const std::string key = "Line" + std::to_string(i);
    if (!ini.ValueExists(topic, key)) break;
    if (i > 1) text += "\r\n";
    text += ini.ReadString(topic, key, "");
  }
  return text;
}

Tfhelppopup::Tfhelppopup(TComponent* owner) : TForm(owner) {
  SetName("fhelppopup");
  SetCaption("More Info");
  SetBorderStyle(bsToolWindow);
  SetBounds(0, 0, 316, 218);
  memoHelp->SetReadOnly(true);
  memoHelp->SetWordWrap(true);
  TFont bold = labelTopic->Font();
  bold.Style = fsBold;
  labelTopic->SetFont(bold);
}

Tfhelppopup::~Tfhelppopup() {
  // Frees the components while this class's own members still exist; in the base destructor they
  // would already be gone.
  DestroyComponents();
}

void Tfhelppopup::ShowTopic(const std::string& topic, const std::string& text,
                            const TControl& beside) {
  labelTopic->SetCaption(topic);
  memoHelp->SetText(text.empty() ? "No help text is installed for this topic." : text);
  // The popup goes 4 pixels to the right of the button, level with its top.
  const TPoint p = beside.ClientToScreen({beside.Width() + 4, 0});
  const TRect screen = Application().WorkArea();
  // Keeps the window inside the work area: with a right edge at 1920 and a width of 316, left is
  // at most 1604. The outer max wins when the window is larger than the area, so its left and top
  // edges remain visible.
  const int left = std::max(screen.Left, std::min(p.X, screen.Right - Width()));
  const int top = std::max(screen.Top, std::min(p.Y, screen.Bottom - Height()));
  SetBounds(left, top, Width(), Height());
  ShowForm();
}

// ---- Tables and small helpers

const TDitherMethodText kDitherMethodTexts[6] = {
    {"rfsdither", "Error Diffusion (Floyd Steinburg)", "Error Diffusion",
     "Error Diffusion (Floyd Steinburg) is a high quality dither. It is ideal for gradual "
     "blends, and detailed artwork. It is not suited for high speed applications due to "
     "increased file size, and processing time."},
    {"rbayer", "Bayer Ordered Dither ", "Ordered Dither",
     "Ordered Dither (Bayer) is a dispersed dot dither. It requires very little time to "
     "calculate, and produces very small output files, making it ideal for high speed "
     "applications. It is not suited for very subtle graduations, and suffers from slight "
     "banding."},
    {"rfinescreen", "Fine Dispersed Dot FM Screen", "Fine Dispersed Dot Screen",
     "Fine FM Screen is a high quality stochastic dispersed dot screen. It represents the best "
     "compromise between the quality of error diffusion, and the processing speed of Ordered "
     "dither. It offers a more uniform pattern, avoiding worm like artifacts, at the expense of "
     "appearing slightly grainy."},
    {"rcluster", "Clustered Halftone Dot", "Clustered Dot Screen",
     "Clustered Dot Screens are useful for printers that have difficulty printing individual "
     "dots. They are also less sensative to individual machines, making them suitable when no "
     "profile information is available."},
    {"rcustom", "Custom Screen (user defined)", "Custom Screen",
     "Custom Screens can be created using the Screen Editor utility. This allows application "
     "specific screens to be implimented by the user."},
    {"rcustommulti", "Multi-Custom Screen (user defined)", "Multi-Custom Screen",
     "Multi-Custom Screens can be created using the Screen Editor utility. Allowing "
     "precalculated screen rotations to improve both speed and output quality."},
};

// The position in this table is the index into ScreenAngles: the combo's item index is used there
// directly, so the order must not change.
const char* const kScreenAngleChannels[8] = {
    "0. Black",           "1. Cyan",      "2. Magenta",      "3. Yellow", "4. Green/Lt Cyan",
    "5. Orange/Lt. Mag.", "6. Med. Cyan", "7. Med. Magenta",
};

constexpr char kNoiseDescription[] =
    "Random Noise helps breakup structured artifacts. If you apply too much noise, the result "
    "will be too grainy. For best results, use between 4 and 16.";

// The text of a printer in the list. PrinterNameOfListText takes it apart again, so the " on "
// between name and port must be the same in both.
std::string PrinterListText(const TSpoolerPrinterInfo& printer) {
  return printer.PortName.empty() ? printer.DeviceName
                                  : printer.DeviceName + " on " + printer.PortName;
}

// Gets the queue name back by cutting at the first " on ". Text without it, as for a printer with
// no port, is the name itself.
std::string PrinterNameOfListText(const std::string& text) {
  const auto on = text.find(" on ");
  return on == std::string::npos ? text : text.substr(0, on);
}

// The options page of the CUPS web interface on this machine; 631 is its standard port. The queue
// name is escaped because it sits in the query string.
std::string QueueOptionsPageUrl(const std::string& queueName) {
  return "http://localhost:631/admin?op=set-printer-options&printer_name=" +
         EscapePathSegment(queueName);
}

// The planes hold 255 for no ink and 0 for full ink, so they are inverted for display: a plane of
// 205 shows as 50. The caller must pass them in the order C, M, Y, K, O, G, R, B, which is fixed
// by the letters in the format.
std::string InkMixtureText(int ix, int iy, int iz, int im, const std::array<int, 8>& planes) {
  std::array<int, 8> a{};
  for (int i = 0; i < 8; ++i)
    a[static_cast<std::size_t>(i)] = 255 - planes[static_cast<std::size_t>(i)];
  return Format("%d,%d,%d [%d] %sC: %d%sM: %d%sY: %d%sK: %d%sO: %d%sG: %d%sR: %d%sB: %d", ix, iy,
                iz, im, "\r\r", a[0], "\r", a[1], "\r", a[2], "\r", a[3], "\r\r", a[4], "\r", a[5],
                "\r", a[6], "\r", a[7]);
}

// Adds up the raw bytes of the settings for the GCR ID label. The order of the bytes does not
// count, so the number helps to compare by eye but does not identify the settings uniquely.
int UcrChecksum(const TUcrSettings& ucr) {
  uint8_t bytes[sizeof(TUcrSettings)];
  std::memcpy(bytes, &ucr, sizeof bytes);
  int sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

// ---- The dialog

Tfsettings::Tfsettings(Module& module, TComponent* owner)
    : TForm(owner), module_(module), previewScreens_(std::make_unique<Screening>()) {
  SetName("fsettings");
  SetCaption("Rezevu RI2-130 Printer Settings");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 680, 470);

  // The dialog reaches printers, programs and other windows through these function members.
  // Handlers test them before the call, so one can be replaced or left empty without touching the
  // handlers.
  ListPrinters = [] {
    TSpoolerError error;
    return SpoolerPrinters(error);
  };
  OpenDocument = [](const std::string& target) { return ShellOpen(target); };
  RunProgram = [](const std::string& program, const std::vector<std::string>& args) {
    return StartProgram(program, args);
  };
  // Looks for a file of that name in the folders of PATH; an unset PATH finds nothing.
  ProgramInstalled = [](const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    // The bound includes the size so that the last entry is handled as well: for "a:b" the starts
    // are 0 and 2, and the next start, 4, ends the loop. Empty entries are skipped rather than
    // taken as the current folder.
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string dir = list.substr(start, end - start);
      if (!dir.empty() && FileExists(IncludeTrailingPathDelimiter(dir) + program)) return true;
      start = end + 1;
    }
    return false;
  };
  ChooseProfile = [this](const std::string& current) -> std::optional<std::string> {
    // The profile manager's choice: a profile of the profile folder.
    TOpenDialog dialog;
    dialog.Title = "Select Profile";
    dialog.Filter = "Profiles (*.icc)|*.icc|All files (*.*)|*.*";
    dialog.DefaultExt = "icc";
    dialog.InitialDir = module_.Paths().GetProfileDir();
    dialog.FileName = current;
    // Cancelling gives no value, which Button19Click takes as keeping the current profile.
    if (!dialog.Execute()) return std::nullopt;
    return dialog.FileName;
  };
  EditPaths = [this] { return EditSystemPaths(module_.Paths()); };
  EditBlackGenerationHook = [this] { return EditBlackGeneration(module_); };
  // "Edit GMA Window": the soft-proof window, as the host's mode 11 opens it.
  EditGmaWindow = [this] { return module_.ChooseSoftProof(); };
  PrintTestPage = [this] { module_.PrintTestPage(); };

  // The tab images: the error mark for a tab with a problem.
  ImageList1->Add(ErrorMark(16));
  // The mark just added is image 0, the index checkbox_errorClick gives the General tab when there
  // is a problem.
  PageControl1->SetImages(ImageList1);

  TFont bold = label_printername->Font();
  bold.Style = fsBold;
  label_printername->SetFont(bold);
  label_dithername->SetFont(bold);
  // The path is not typed here: it comes from the block at a refresh, and StoreSettingsDialog
  // writes the same text back.
  Edit1->SetReadOnly(true);
  TFont grey = Edit1->Font();
  grey.Color = clGray;
  Edit1->SetFont(grey);
  label_errordesc->SetWordWrap(true);
  label_ditherdesc->SetWordWrap(true);
  label_noisedesc->SetWordWrap(true);
  label_noisedesc->SetCaption(kNoiseDescription);
  LabelCreate->SetWordWrap(true);
  LabelCreate->SetCaption(
      "Create Profiles: a profile made for your own ink, media and print mode comes from the "
      "Quillmont profiling service, which measures a target printed on your printer. The "
      "target prints of this version are not available yet.");
  // The problem mark: a red bar beside a blinking error mark.
  Shape1->SetBrushColor(ColorFromRGB(200, 30, 30));
  TPen bar = Shape1->Pen();
  bar.Color = ColorFromRGB(200, 30, 30);
  Shape1->SetPen(bar);
  TBitmap blank(32, 32, pf24bit);
  {
    // The second frame is a plain square in the dialog's colour, so alternating the two frames
    // makes the mark blink. The inner scope ends the canvas before the bitmap is handed over.
    TCanvas canvas(blank);
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(Rect(0, 0, 32, 32));
  }
  rxerror->SetFrames({ErrorMark(32), blank});
  imageError->SetPicture(ErrorMark(24));
  RxGIFAnimator1->SetFrames(BusyMarkFrames(32));
  Memo4->SetReadOnly(true);
  Memo4->SetColor(clWindow);
  comboPrinterlist->SetStyle(csDropDownList);
  comboPreset->SetStyle(csDropDownList);
  FilenameEdit1->Filter = "Print Files (*.prn)|*.prn|All files (*.*)|*.*";
  FilenameEdit1->DefaultExt = "prn";
  FilenameEdit1->SaveDialog = true;
  spinnoise->SetRange(0, 128);
  std::vector<std::string> channels(std::begin(kScreenAngleChannels),
                                    std::end(kScreenAngleChannels));
  ComboBox1->SetItems(channels);
  ComboBox1->SetStyle(csDropDownList);
  // Selects a channel before the first refresh, since RefreshDitherTab disables the angle edit
  // when no channel is chosen.
  ComboBox1->SetItemIndex(0);
  rxscreenangle->SetRange(0.0, 90.0);
  rxscreenangle->SetIncrement(0.05);
  rxscreenangle->SetDecimals(2);
  panelscreen->SetBevelOuter(bvNone);
  Image3->SetPicture(SamplePicture(Image3->Width(), Image3->Height()));
  for (int m = 0; m < 6; ++m) DitherButton(m)->SetCaption(kDitherMethodTexts[m].Caption);

  // Handlers.
  for (TRadioButton* r : {RadioDraft, RadioNormal, RadioHires})
    r->OnClick = Handler(this, &Tfsettings::PrintModeClick);
  // Help buttons are found by the names in kHelpButtons; MoreInfoClick uses the same table to turn
  // the clicked button's name into a topic.
  for (const THelpButton& b : kHelpButtons)
    Find<TSpeedButton>(b.Button)->OnClick = Handler(this, &Tfsettings::MoreInfoClick);
  for (int m = 0; m < 6; ++m) DitherButton(m)->OnClick = Handler(this, &Tfsettings::DitherClick);
  for (TRadioButton* r : {rnoucr, rNormalUCR, rLightUCR, rHeavyUCR})
    r->OnClick = Handler(this, &Tfsettings::UcrPresetClick);
  BuildMenu();

  // What the dialog fixes when it is created: the printer list with the system's current
  // printer, the output file's folder and the help-text file.
  FillPrinterList();
  // List items and printers_ share their index, because FillPrinterList builds both in one order.
  // This selection lasts until RefreshSettingsDialog puts in the block's printer index.
  for (int i = 0; i < comboPrinterlist->Count(); ++i)
    if (i < static_cast<int>(printers_.size()) && printers_[static_cast<std::size_t>(i)].IsDefault)
      comboPrinterlist->SetItemIndex(i);
  // Until the folders are known the help texts come from the host folder's general file; a
  // settings database that cannot be read leaves the dialog usable on those defaults.
  helpFile_ = HostDir() + kDefaultHelpFileName;
  // Either folder call may throw. If the first does, both defaults stay; if the second does, the
  // output folder is already set and the help file keeps its default.
  try {
    FilenameEdit1->InitialDir = module_.Paths().GetRipDir();
    helpFile_ = HelpFilePath(module_.Paths().GetDataDir(), HostDir());
  } catch (const std::exception&) {
  }

  // The custom print mode's two pages become the dialog's last tabs, and the preset list is
  // read. The custom form is the dialog's newest component, so the dialog's own names (its
  // SpeedButton1 stores a preset) are found before the custom form's, and it goes before
  // the page control its pages lie on.
  customForm = new Tfcustomform(this);
  // The link holds pointers into the module and this dialog, so the module must outlive the
  // dialog.
  TSettingsLink link;
  link.Data = &module_.DriverData();
  link.Registry = &module_.Registry();
  link.Pages = PageControl1;
  link.comboPreset = comboPreset;
  // The custom form stores and refreshes through the whole dialog, which in turn calls
  // StoreCustomTabs or RefreshCustomTabs. A change on a custom page thus goes through the same
  // path as one on the dialog's own tabs.
  link.StoreSettings = [this] { StoreSettingsDialog(); };
  link.RefreshSettings = [this] { RefreshSettingsDialog(); };
  // Sharing the flag mutes the handlers of both forms during a refresh started by either.
  link.Refreshing = &SettingsRefreshing();
  link.BlockUsable = DriverDataUsable;
  ConnectCustomMode(*customForm, link);
  // These two hooks are set after the form is connected; until then the dialog's refresh and store
  // skip the custom pages.
  RefreshCustomTabs = [this] { customForm->RefreshCustomForm(); };
  StoreCustomTabs = [this] { customForm->StoreCustomForm(); };
  // The preset functions get the custom form's link, which carries the block, the registry and the
  // combo.
  OnPresetStore = [this] { StorePresetClick(customForm->Link); };
  OnPresetDelete = [this] { DeletePresetClick(customForm->Link); };
  OnPresetChoose = [this] { ChoosePresetClick(customForm->Link); };
}

Tfsettings::~Tfsettings() {
  // Frees the owned components, the custom form among them, while the function members and other
  // fields they refer to still exist.
  DestroyComponents();
}

void Tfsettings::BuildMenu() {
  TMenuItem& root = PopupMenu1->Items();
  // Creates one item under the given parent. A null handler gives an empty event, as for
  // separators, items that open a submenu and disabled items.
  const auto item = [this](TMenuItem& parent, const char* name, const char* caption,
                           void (Tfsettings::*handler)(TComponent*)) {
    return NewMenuItem(this, parent, name, caption,
                       handler ? Handler(this, handler) : TNotifyEvent{});
  };
  // Disables an item and gives it the hint that says why; returning the item lets the call wrap
  // its creation.
  const auto unavailable = [](TMenuItem* i) {
    i->SetEnabled(false);
    i->SetHint(kNotAvailableHint);
    return i;
  };
  DefaultProfile1 =
      item(root, "DefaultProfile1", "Use Default Profile", &Tfsettings::DefaultProfile1Click);
  item(root, "N1", "-", nullptr);
  CustomProfile1 = unavailable(item(root, "CustomProfile1", "Custom Profile (Part 1.)", nullptr));
  CustomProfile11 = unavailable(item(root, "CustomProfile11", "Custom Profile (Part 2.)", nullptr));
  PrintSwatches1 = unavailable(item(root, "PrintSwatches1", "Print Swatches", nullptr));
  ColorPatches1 = unavailable(item(root, "ColorPatches1", "Color Patches (5x5x5)", nullptr));
  ColorPatches2 = unavailable(item(root, "ColorPatches2", "Color Patches (6x6x6)", nullptr));
  PrimaryCombinations1 = item(root, "PrimaryCombinations1", "Primary Combinations", nullptr);
  CMYK1 = unavailable(item(*PrimaryCombinations1, "CMYK1", "CMYK", nullptr));
  CMYKOrGr1 = unavailable(item(*PrimaryCombinations1, "CMYKOrGr1", "CMYKOrGr", nullptr));
  CMYKOrGrRdBl1 =
      unavailable(item(*PrimaryCombinations1, "CMYKOrGrRdBl1", "CMYKOrGrRdBl", nullptr));
  TestPrint1 = item(root, "TestPrint1", "Test Print", nullptr);
  LinearCurveTest1 =
      unavailable(item(*TestPrint1, "LinearCurveTest1", "Linear Curve Test", nullptr));
  SingleRamp1 = unavailable(item(*TestPrint1, "SingleRamp1", "Single Ramp", nullptr));
  ColorPatches3 = unavailable(item(*TestPrint1, "ColorPatches3", "Color Patches", nullptr));
  item(root, "N2", "-", nullptr);
  System1 = item(root, "System1", "System", nullptr);
  CalcInkMixture1 =
      item(*System1, "CalcInkMixture1", "Calc Ink Mixture", &Tfsettings::CalcInkMixture1Click);
  DissableGMA1 = item(*System1, "DissableGMA1", "Disable GMA", &Tfsettings::DissableGMA1Click);
  DissableCachedLUT1 = item(*System1, "DissableCachedLUT1", "Disable Cached LUT",
                            &Tfsettings::DissableCachedLUT1Click);
  WriteGMAtoProfile1 = item(*System1, "WriteGMAtoProfile1", "Write GMA to Profile",
                            &Tfsettings::WriteGMAtoProfile1Click);
  PrintSavedPatches1 =
      unavailable(item(*System1, "PrintSavedPatches1", "Print Saved Patches", nullptr));
  EditGMA1 = item(*System1, "EditGMA1", "Edit GMA Window", &Tfsettings::EditGMA1Click);
  SetDPM1 = item(*System1, "SetDPM1", "Set DebugPrintMode", &Tfsettings::SetDPM1Click);
  FlushCache1 = item(*System1, "FlushCache1", "Flush Cache", &Tfsettings::FlushCache1Click);
}

// Runs the action of a handler and turns an exception into an error box, so it does not leave the
// event handler. Control then continues after the Guard call, and a return inside the body leaves
// just the body: handlers that refresh afterwards do so after a failure too.
template <typename F>
void Tfsettings::Guard(F&& body) {
  try {
    body();
  } catch (const ZWindowStepError&) {
    throw;  // a step for a window this one opened: the steps' player reports it
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

// The array order is the numbering of DitherMethod and of kDitherMethodTexts. A number outside 0
// to 5 gives nullptr, so callers pass known methods or check.
TRadioButton* Tfsettings::DitherButton(int method) const {
  TRadioButton* const buttons[] = {rfsdither, rbayer, rfinescreen, rcluster, rcustom, rcustommulti};
  return method >= 0 && method < 6 ? buttons[method] : nullptr;
}

// Inserts a page at a place, though the control can only append. With pages A, B, C and X adopted
// at 1, B and C are taken off, X is added and B and C follow, giving A, X, B, C. A null page is
// ignored and the index is clamped to the page count.
void Tfsettings::AdoptPage(TTabSheet* page, int index) {
  if (!page) return;
  const int count = PageControl1->PageCount();
  index = std::clamp(index, 0, count);
  // Pages keep the order they were put on the control: the ones after the place move behind.
  std::vector<TTabSheet*> after;
  // The pages are collected before one is detached, because detaching shifts the indices.
  for (int i = index; i < count; ++i) after.push_back(PageControl1->Page(i));
  // Remembered before the detaching, which may take the active page off the control, and put back
  // at the end.
  TTabSheet* active = PageControl1->ActivePage();
  for (TTabSheet* p : after) p->SetParent(nullptr);
  page->SetParent(PageControl1);
  for (TTabSheet* p : after) p->SetParent(PageControl1);
  if (active) PageControl1->SetActivePage(active);
}

// Searches by component name, not caption. A null result tells OpenSettingsDialog to leave the
// active page alone.
TTabSheet* Tfsettings::PageNamed(const std::string& name) const {
  for (int i = 0; i < PageControl1->PageCount(); ++i)
    if (PageControl1->Page(i)->Name() == name) return PageControl1->Page(i);
  return nullptr;
}

// ---- State into the controls and back

void Tfsettings::RefreshSettingsDialog() {
  // Filling the controls can raise their change events. With the flag set, the handlers that test
  // it return at once instead of writing half-filled controls into the block.
  TRefreshing refreshing;
  const TDriverData& d = module_.DriverData();
  label_printername->SetCaption("Zazazo DA2 130 Rurodu Z2.1");
  label_d1->SetCaption(d.Model.str() + " Size: " + std::to_string(d.BlockSize));
  Edit1->SetText(d.ProfilePath.str());
  comboPrinterlist->SetItemIndex(d.PrinterIndex);
  // The block has no separate switch for printing to a file: a non-empty output name is the
  // switch.
  checktofile->SetChecked(d.OutputFile.len > 0);
  FilenameEdit1->SetFileName(d.OutputFile.str());
  FilenameEdit1->SetEnabled(checktofile->Checked());
  RefreshDitherTab();
  RefreshGcrTab();
  RefreshProfileTab();
  ApplyProfileCheck();
  // The hook is empty while the constructor is still building the custom form.
  if (RefreshCustomTabs) RefreshCustomTabs();
}

// Stores the fields whose controls may still differ from the block. The dither, noise, angle and
// black generation settings are missing here because their handlers have already written them.
void Tfsettings::StoreSettingsDialog() {
  TDriverData& d = module_.DriverData();
  d.ProfilePath.assign(Edit1->Text());
  d.PrinterIndex = comboPrinterlist->ItemIndex();
  // An unchecked box stores an empty name, so the file name typed beside it is gone after the next
  // refresh.
  d.OutputFile.assign(checktofile->Checked() ? FilenameEdit1->FileName() : std::string());
  if (StoreCustomTabs) StoreCustomTabs();
}

void Tfsettings::RefreshProfileTab() {
  // The completed path serves for display here; the block keeps the path as it was stored.
  const std::string path =
      module_.Profiles().CompleteProfilePath(module_.DriverData().ProfilePath.str());
  std::optional<TBitmap> preview;
  try {
    preview = ProfilePreviewBitmap(path, [this](const std::string& p, int w, int h) {
      return module_.ProfileGamutPlot(p, w, h);
    });
  } catch (const std::exception&) {
    // A damaged picture of the folder shows as the frame alone.
    preview.reset();
  }
  // The next statement dereferences preview, so this call has to leave a bitmap in it even when it
  // receives none.
  FrameProfileBitmap(Memo4->Color(), preview);
  Image1->SetPicture(*preview);
  Memo4->SetLines(ProfileInfoLines(path));
  Image6->SetPicture(InkCurveGraph(path));
}

void Tfsettings::ApplyProfileCheck() {
  const TProfileSettings settings = ProfileSettingsOf(module_.DriverData());
  // The check runs on a copy with the completed path, so looking at the profile does not alter the
  // stored settings.
  TProfileSettings completed = settings;
  completed.ProfilePath.assign(module_.Profiles().CompleteProfilePath(settings.ProfilePath.str()));
  const TProfileCheck check = CheckCurrentProfile(completed);
  Label8->SetCaption(check.Label8);
  Label9->SetCaption(check.Label9);
  Label10->SetCaption(check.Label10);
  label_errordesc->SetCaption(check.Message);
  imageError->SetHint(check.Message);
  imageError->SetVisible(check.Problem);
  // The box carries the result of the check: Button5Click reads it to decide whether to ask before
  // saving.
  checkbox_error->SetChecked(check.Problem);
  // The print-mode buttons follow the profile; their clicks are muted meanwhile.
  TRefreshing refreshing;
  // Custom is checked first and gives way if one of the three presets is then checked, as radio
  // buttons of a group exclude each other. When the profile matches none, Custom remains.
  RadioCustom->SetChecked(true);
  RadioDraft->SetChecked(check.RadioDraft);
  RadioNormal->SetChecked(check.RadioNormal);
  RadioHires->SetChecked(check.RadioHires);
}

void Tfsettings::RefreshDitherTab() {
  TRefreshing refreshing;
  const TDriverData& d = module_.DriverData();
  const int method = d.DitherMethod;
  for (int m = 0; m < 6; ++m) DitherButton(m)->SetChecked(m == method);
  // A method number outside the table shows no chosen button and empty texts instead of reading
  // past the array.
  const bool known = method >= 0 && method < 6;
  label_dithername->SetCaption(known ? kDitherMethodTexts[method].Name : "");
  label_ditherdesc->SetCaption(known ? kDitherMethodTexts[method].Description : "");
  // Noise belongs to error diffusion, method 0, and the screen angles to the other methods, so one
  // of the two areas shows at a time.
  label_noisedesc->SetVisible(method == 0);
  panelscreen->SetVisible(method != 0);
  const int channel = ComboBox1->ItemIndex();
  rxscreenangle->SetEnabled(channel >= 0);
  // Shows the selected channel's angle from the block. The flag is set, so this does not come back
  // through rxscreenangleChange as a user's edit.
  if (channel >= 0) rxscreenangle->SetValue(d.ScreenAngles[channel]);
  spinnoise->SetValue(d.NoiseAmount);
  // The preview reads the block rather than the dither controls, so a handler must write its value
  // before it calls this method.
  RenderPreview();
}

void Tfsettings::RenderPreview() {
  const TDriverData& d = module_.DriverData();
  // When the data folder cannot be read the name stays empty and the preview is still attempted.
  std::string dataDir;
  try {
    dataDir = module_.Paths().GetDataDir();
  } catch (const std::exception&) {
  }
  // The preview has its own screening object, so screens loaded here for display do not replace
  // those of another one.
  previewScreens_->LoadScreens(d.DitherMethod, dataDir, d.XResolution, d.YResolution);
  previewScreens_->SetNoise(d.NoiseAmount);
  std::array<double, kMaxPlanes> angles{};
  for (int i = 0; i < kMaxPlanes; ++i) angles[static_cast<std::size_t>(i)] = d.ScreenAngles[i];
  TBitmap picture = Image3->Picture();
  if (picture.PixelFormat() != pf24bit) picture.SetPixelFormat(pf24bit);
  Image4->SetPicture(RenderDitherPreview(*previewScreens_, picture, d.DitherMethod, angles,
                                         cblackwhite->Checked()));
}

void Tfsettings::RefreshGcrTab() {
  TRefreshing refreshing;
  const TUcrSettings& ucr = module_.DriverData().UcrSettings;
  Label24->SetCaption("GCR ID: " + std::to_string(UcrChecksum(ucr)));
  // Compares the settings with each preset. Settings edited by hand may match none, and then no
  // preset button is checked.
  for (const TUcrPreset& p : kUcrPresets)
    Find<TRadioButton>(p.Button)->SetChecked(MatchesPreset(ucr, p));
  // Mode 1 has its own button; other values show as mode 0, in line with UcrModeClick, which
  // stores 1 or 0.
  if (ucr.Mode == 1)
    rMode1->SetChecked(true);
  else
    RMode0->SetChecked(true);
  paintboxUCR->Invalidate();
}

// Reads the queues anew and keeps printers_ and the combo's items in the same order, so one index
// serves both. Without a ListPrinters hook the list is empty.
void Tfsettings::FillPrinterList() {
  printers_ = ListPrinters ? ListPrinters() : std::vector<TSpoolerPrinterInfo>{};
  std::vector<std::string> items;
  for (const TSpoolerPrinterInfo& p : printers_) items.push_back(PrinterListText(p));
  comboPrinterlist->SetItems(items);
}

// ---- The foot of the dialog

void Tfsettings::Button5Click(TComponent*) {
  // The controls go into the block before the question, because the block is what gets saved.
  // Answering No keeps the dialog open with the block already updated.
  StoreSettingsDialog();
  if (checkbox_error->Checked()) {
    const std::string question =
        "There is a problem with the current settings, do you wish to continue anyway?\r\r" +
        label_errordesc->Caption();
    if (MessageDlg(question, mtWarning, mbYesNo) == mrNo) return;
  }
  Guard([&] {
    // The modal result is set after the save, so a save that throws shows its message and leaves
    // the dialog open.
    SaveDriverState(module_.Registry(), module_.DriverData());
    SetModalResult(mrOk);
  });
}

void Tfsettings::Button7Click(TComponent*) {
  // Drops entries that have not been stored yet by filling the controls from the block; values
  // that handlers wrote directly stay.
  RefreshSettingsDialog();
}

void Tfsettings::Button8Click(TComponent*) {
  if (MessageDlg("Reset Settings to Default Values?", mtConfirmation, mbYesNo) != mrYes) return;
  TDriverData& d = module_.DriverData();
  // The printer and the profile survive the reset, so they are copied out before ResetDriverData
  // overwrites the block.
  const int32_t printer = d.PrinterIndex;
  const auto profile = d.ProfilePath;
  ResetDriverData(d);
  d.PrinterIndex = printer;
  d.ProfilePath = profile;
  RefreshSettingsDialog();
}

// ---- General

void Tfsettings::PrintModeClick(TComponent* Sender) {
  // A refresh checks these buttons too; without this test it would choose a profile again and
  // start another refresh.
  if (SettingsRefreshing()) return;
  const char* mode = Sender == RadioDraft ? "DRAFT" : Sender == RadioHires ? "HIRES" : "NORMAL";
  Beep();
  Guard([&] {
    // Works on extracted settings and stores them as the last step: if the mode or the profile
    // search throws, the block is unchanged.
    TProfileSettings s = ProfileSettingsOf(module_.DriverData());
    SetPrintModeByName(s, mode);
    module_.Profiles().SelectMatchingProfile(s);
    StoreProfileSettings(s, module_.DriverData());
  });
  // Runs after a failure as well, which sets the buttons back to what the block says.
  RefreshSettingsDialog();
}

void Tfsettings::RadioCustomClick(TComponent*) {
  // Custom changes no setting by itself; the values come from the custom pages.
  if (SettingsRefreshing()) return;
  Beep();
}

void Tfsettings::checkbox_errorClick(TComponent*) {
  const bool problem = checkbox_error->Checked();
  Shape1->SetVisible(problem);
  rxerror->SetVisible(problem);
  rxerror->SetActive(problem);
  // Image 0 is the error mark and -1 shows no image.
  TabGeneral->SetImageIndex(problem ? 0 : -1);
}

// This and the next two handlers pass the click to hooks set at the end of the constructor; with
// an empty hook the click does nothing.
void Tfsettings::comboPresetClick(TComponent*) {
  if (OnPresetChoose) OnPresetChoose();
}

void Tfsettings::SpeedButton1Click(TComponent*) {
  if (OnPresetStore) OnPresetStore();
}

void Tfsettings::SpeedButton9Click(TComponent*) {
  if (OnPresetDelete) OnPresetDelete();
}

void Tfsettings::PaintBox1Paint(TComponent*) {
  // The first paint starts the animation, so it begins when the dialog becomes visible. The box
  // hides itself so that this happens once.
  PaintBox1->SetVisible(false);
  RxGIFAnimator1->SetActive(true);
}

void Tfsettings::MoreInfoClick(TComponent* Sender) {
  std::string topic;
  for (const THelpButton& b : kHelpButtons)
    if (Sender && Sender->Name() == b.Button) topic = b.Topic;
  // The popup is placed beside the clicked control, so a sender that is not a control gets no
  // help.
  const auto* button = dynamic_cast<TControl*>(Sender);
  if (topic.empty() || !button) return;
  // Created at the first use, owned by the dialog and then reused for later topics.
  if (!helpPopup_) helpPopup_ = new Tfhelppopup(this);
  helpPopup_->ShowTopic(topic, HelpTopicText(helpFile_, topic), *button);
}

void Tfsettings::SpeedButton117Click(TComponent*) {
  const std::string manual = HostDir() + "Quillmont.pdf";
  if (!FileExists(manual)) {
    MessageDlg("The manual " + manual + " was not found.", mtWarning, mbOK);
    return;
  }
  // A missing hook and a failed start end in the same message; the order of the tests keeps an
  // empty hook from being called.
  if (!OpenDocument || !OpenDocument(manual))
    MessageDlg("The manual " + manual + " could not be opened.", mtWarning, mbOK);
}

// ---- Output

void Tfsettings::comboPrinterlistChange(TComponent*) {
  // Written at once because Button4Click takes the printer from the block without storing the
  // dialog first.
  module_.DriverData().PrinterIndex = comboPrinterlist->ItemIndex();
}

namespace {

// The queue of the list text when it is still one of the system's queues.
bool QueueExists(const std::vector<TSpoolerPrinterInfo>& printers, const std::string& name) {
  return !name.empty() && std::any_of(printers.begin(), printers.end(),
                                      [&](const auto& p) { return p.DeviceName == name; });
}

}  // namespace

void Tfsettings::SpeedButton11Click(TComponent*) {
  const int i = comboPrinterlist->ItemIndex();
  const std::string name = i >= 0 ? PrinterNameOfListText(comboPrinterlist->Items()[i]) : "";
  // Asks for the queues again, as one may have been removed since the list was filled. The page
  // opens after the name is found; an empty name, a vanished queue or a failed start gives the
  // message.
  const auto now = ListPrinters ? ListPrinters() : std::vector<TSpoolerPrinterInfo>{};
  if (!QueueExists(now, name) || !OpenDocument || !OpenDocument(QueuePageUrl(name)))
    MessageDlg("Queue for Printer " + name + " is not available", mtWarning, mbOK);
}

void Tfsettings::SpeedButton10Click(TComponent*) {
  const int i = comboPrinterlist->ItemIndex();
  const std::string name = i >= 0 ? PrinterNameOfListText(comboPrinterlist->Items()[i]) : "";
  // The same fresh lookup as for the queue page, but for the options page.
  const auto now = ListPrinters ? ListPrinters() : std::vector<TSpoolerPrinterInfo>{};
  if (!QueueExists(now, name) || !OpenDocument || !OpenDocument(QueueOptionsPageUrl(name)))
    MessageDlg("\"Printer Properties\" for " + name + " are not available", mtWarning, mbOK);
}

void Tfsettings::SpeedButton12Click(TComponent*) {
  const char* question =
      "You need to select an installed Windows Printer.\rThis printer is used to spool "
      "printjobs using Windows Spool Manager\rIf you do not have a printer installed already, "
      "you can install a Generic / Text Only Printer.\r\rMake sure to set the correct port, ie "
      "LPT1.\r\rInstall a Windows Printer?";
  if (MessageDlg(question, mtInformation, mbYesNo) == mrNo) return;
  // The old list is kept to recognise a new printer by its text.
  const std::vector<std::string> before = comboPrinterlist->Items();
  // The desktop's printer tool where one is installed, else the scheduler's own page.
  if (ProgramInstalled && ProgramInstalled(kPrinterTool) && RunProgram) {
    RunProgram(kPrinterTool, {});
  } else if (OpenDocument) {
    OpenDocument(kAddPrinterUrl);
  }
  FillPrinterList();
  for (int i = 0; i < comboPrinterlist->Count(); ++i)
    if (std::find(before.begin(), before.end(), comboPrinterlist->Items()[i]) == before.end()) {
      // An item that was not in the old list is selected and stored in the block as well. The loop
      // goes on, so of several new printers the last one is chosen.
      comboPrinterlist->SetItemIndex(i);
      module_.DriverData().PrinterIndex = i;
    }
}

void Tfsettings::checktofileClick(TComponent*) {
  FilenameEdit1->SetEnabled(checktofile->Checked());
}

void Tfsettings::Button9Click(TComponent*) {
  Guard([&] {
    if (EditPaths) EditPaths();
  });
}

void Tfsettings::Button1Click(TComponent*) {
  // The hook takes no settings, so the controls go into the module's block before it runs.
  StoreSettingsDialog();
  Guard([&] {
    if (PrintTestPage) PrintTestPage();
  });
}

void Tfsettings::Button4Click(TComponent*) {
  TOpenDialog dialog;
  dialog.Title = "Spool PrintJob";
  dialog.Filter = "Print File (*.prn;*.plt)|*.prn;*.plt|All Files (*.*)|*.*";
  dialog.FileName = FilenameEdit1->FileName();
  if (!dialog.Execute()) return;
  // The chosen file goes to the printer whose index is in the block; a spooling error appears as a
  // message.
  Guard([&] { SendSpoolFile(dialog.FileName, module_.DriverData().PrinterIndex); });
}

// ---- Profiles

void Tfsettings::Button19Click(TComponent*) {
  Guard([&] {
    // The file dialog starts from the completed path, as the stored one may need completing.
    const std::string current =
        module_.Profiles().CompleteProfilePath(module_.DriverData().ProfilePath.str());
    const std::optional<std::string> chosen = ChooseProfile ? ChooseProfile(current) : std::nullopt;
    // Leaves the guarded body, not the handler: the refresh below still runs, with the block
    // unchanged.
    if (!chosen || chosen->empty()) return;
    TProfileSettings s = ProfileSettingsOf(module_.DriverData());
    module_.Profiles().MakeProfileCurrent(s, *chosen);
    StoreProfileSettings(s, module_.DriverData());
  });
  RefreshSettingsDialog();
}

void Tfsettings::Button2Click(TComponent*) {
  Guard([&] {
    TProfileSettings s = ProfileSettingsOf(module_.DriverData());
    module_.Profiles().SelectMatchingProfile(s);
    StoreProfileSettings(s, module_.DriverData());
  });
  RefreshSettingsDialog();
  Beep();
  // An empty path in the block after the search means that no profile fits the current settings.
  if (module_.DriverData().ProfilePath.len == 0)
    MessageDlg("No matching profile found!", mtWarning, mbOK);
}

void Tfsettings::RxSpeedButton1Click(TComponent*) {
  // The button's lower left corner in screen coordinates, so the menu opens directly below it.
  const TPoint p = RxSpeedButton1->ClientToScreen({0, RxSpeedButton1->Height()});
  PopupMenu1->Popup(p.X, p.Y);
}

// ---- Dither

void Tfsettings::DitherClick(TComponent* Sender) {
  if (SettingsRefreshing()) return;
  const auto* button = dynamic_cast<TRadioButton*>(Sender);
  if (!button) return;
  // The button's Tag is the method number and must agree with the order in DitherButton.
  module_.DriverData().DitherMethod = button->Tag();
  RefreshDitherTab();
}

void Tfsettings::spinnoiseChange(TComponent*) {
  if (SettingsRefreshing()) return;
  module_.DriverData().NoiseAmount = spinnoise->Value();
  RefreshDitherTab();
}

void Tfsettings::ComboBox1Change(TComponent*) {
  // Another channel needs its own angle in the edit. The refresh loads it under the flag, so the
  // previous channel's angle is not written over the new one.
  RefreshDitherTab();
}

void Tfsettings::rxscreenangleChange(TComponent*) {
  if (SettingsRefreshing()) return;
  const int channel = ComboBox1->ItemIndex();
  // The index goes straight into the eight stored angles, so no selection (-1) must stop here.
  if (channel < 0 || channel >= 8) return;
  module_.DriverData().ScreenAngles[channel] = rxscreenangle->Value();
  // Redraws the preview alone, so the edit is not set again while the user is typing in it.
  RenderPreview();
}

void Tfsettings::Button16Click(TComponent*) {
  for (int i = 0; i < 8; ++i)
    module_.DriverData().ScreenAngles[i] = kDefaultScreenAngles[static_cast<std::size_t>(i)];
  RefreshDitherTab();
}

void Tfsettings::Button17Click(TComponent*) {
  // Writes through a reference into the block, so the zeros are there before the refresh reads
  // them.
  for (double& a : module_.DriverData().ScreenAngles) a = 0.0;
  RefreshDitherTab();
}

void Tfsettings::cblackwhiteClick(TComponent*) {
  if (SettingsRefreshing()) return;
  // The block has no field for this box; RenderPreview reads it directly.
  RenderPreview();
}

void Tfsettings::SpeedButton13Click(TComponent*) {
  TColorDialog dialog;
  if (!dialog.Execute()) return;
  // A chosen colour replaces the sample picture. The sample lives in Image3 and is not part of the
  // stored settings.
  TBitmap solid(Image3->Width(), Image3->Height(), pf24bit);
  TCanvas canvas(solid);
  canvas.Brush.Color = dialog.Color;
  canvas.FillRect(Rect(0, 0, solid.Width(), solid.Height()));
  Image3->SetPicture(std::move(solid));
  RefreshDitherTab();
}

void Tfsettings::SpeedButton14Click(TComponent*) {
  const int h = Image3->Height();
  TBitmap gradient(Image3->Width(), h, pf24bit);
  // Fills a row with one byte value, which gives equal blue, green and red and so a grey. With 100
  // rows, row 0 is 0, row 50 is 127 and row 99 is 252, from black at the top to nearly white at
  // the bottom.
  for (int a = 0; a < h; ++a)
    std::memset(gradient.ScanLine(a), a * 255 / h, static_cast<std::size_t>(gradient.Width()) * 3);
  Image3->SetPicture(std::move(gradient));
  RefreshDitherTab();
}

// ---- GCR

void Tfsettings::UcrPresetClick(TComponent* Sender) {
  if (SettingsRefreshing()) return;
  for (const TUcrPreset& p : kUcrPresets) {
    if (!Sender || Sender->Name() != p.Button) continue;
    // The preset's curve and mode, with the ink limit the user has.
    module_.UcrWorking = ApplyPreset(module_.DriverData().UcrSettings, p);
    // The block and the module's working copy must agree, since the graph is drawn from the block
    // and copies it into UcrWorking again.
    module_.DriverData().UcrSettings = module_.UcrWorking;
  }
  paintboxUCR->Invalidate();
}

void Tfsettings::Button12Click(TComponent*) {
  // Checking the button from code raises its click, so UcrPresetClick applies the normal preset.
  rNormalUCR->SetChecked(true);
}

void Tfsettings::buttonsetUCRClick(TComponent*) {
  Guard([&] {
    if (EditBlackGenerationHook) EditBlackGenerationHook();
  });
  paintboxUCR->Invalidate();
  // The editor may have changed the curve, so the ID, the preset buttons and the mode are read
  // again, after a failure too.
  RefreshGcrTab();
}

void Tfsettings::Button13Click(TComponent*) {
  RefreshGcrTab();
}

void Tfsettings::UcrModeClick(TComponent* Sender) {
  if (SettingsRefreshing()) return;
  // Starts from the block so that just the mode changes and the curve and ink limit stay.
  module_.UcrWorking = module_.DriverData().UcrSettings;
  module_.UcrWorking.Mode = Sender == rMode1 ? 1 : 0;
  module_.DriverData().UcrSettings = module_.UcrWorking;
  paintboxUCR->Invalidate();
}

void Tfsettings::paintboxUCRPaint(TComponent*) {
  // Painting resets the working copy to the block. A change made in UcrWorking alone is lost at
  // the next repaint, so it has to be stored in the block first.
  module_.UcrWorking = module_.DriverData().UcrSettings;
  const TUcrSettings& u = module_.UcrWorking;
  paintboxUCR->Canvas().Draw(0, 0,
                             BlackGenerationGraph(u, paintboxUCR->Width(), paintboxUCR->Height()));
  paintboxUCR->SetHint(Format("Data: %.2f , %.2f , %.2f ,%.2f Limit: %d Mode: %d", u.X1, u.Y1, u.X2,
                              u.Y2, u.MaxInk, u.Mode));
}

// ---- Developer aids

void Tfsettings::SpeedButton2Click(TComponent*) {
  Guard([&] {
    // Replaces the block but not the controls; SpeedButton5Click shows the loaded values. The beep
    // tells that a usable block was found.
    if (LoadDriverState(module_.Registry(), module_.DriverData())) Beep();
  });
}

void Tfsettings::SpeedButton3Click(TComponent*) {
  // Saves the block as it stands, without taking over unsaved controls; SpeedButton6Click does
  // that.
  Guard([&] { SaveDriverState(module_.Registry(), module_.DriverData()); });
}

void Tfsettings::SpeedButton4Click(TComponent*) {
  // Unlike Button8Click this resets the printer and the profile too, asks no question and leaves
  // the controls showing the old values until a refresh.
  ResetDriverData(module_.DriverData());
}

void Tfsettings::SpeedButton5Click(TComponent*) {
  RefreshSettingsDialog();
}

void Tfsettings::SpeedButton6Click(TComponent*) {
  StoreSettingsDialog();
}

// ---- The expert menu

void Tfsettings::DefaultProfile1Click(TComponent*) {
  DefaultProfile1->SetChecked(!DefaultProfile1->Checked());
  module_.UseDefaultProfile = !module_.UseDefaultProfile;
}

void Tfsettings::DissableGMA1Click(TComponent*) {
  DissableGMA1->SetChecked(!DissableGMA1->Checked());
  module_.DisableGma = !module_.DisableGma;
}

void Tfsettings::DissableCachedLUT1Click(TComponent*) {
  DissableCachedLUT1->SetChecked(!DissableCachedLUT1->Checked());
  module_.Tables().DisableCachedLut = !module_.Tables().DisableCachedLut;
}

void Tfsettings::CalcInkMixture1Click(TComponent*) {
  std::string text =
      InputBox("Calculate Ink Separation", "Enter the Ink Code [ix iy iz [im]  Gamma]", "");
  if (text.empty()) return;
  // Supplies the two optional values. "10 20 30" becomes five items with im and gamma 0; "10 20 30
  // 5" becomes six, of which the first five are used, so gamma is again 0.
  text += " 0 0";
  std::vector<std::string> items;
  std::string item;
  for (char ch : text) {
    // Blanks and commas both separate, and empty items are dropped, so "10, 20" gives two items.
    if (ch == ' ' || ch == ',') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += ch;
    }
  }
  if (!item.empty()) items.push_back(item);
  int ix = 0, iy = 0, iz = 0, im = 0;
  double gamma = 0;
  try {
    // Fewer than three typed numbers give at most four items, and the values then stay 0.
    if (items.size() > 4) {
      // Turns the missing result of ParseWhole into an exception, so one handler below reports a
      // bad number, whole or decimal, and ends before a profile is loaded.
      const auto whole = [](const std::string& s) {
        const auto v = ParseWhole(s);
        if (!v) throw ZInputError("'" + s + "' is not a valid integer value");
        return *v;
      };
      ix = whole(items[0]);
      iy = whole(items[1]);
      iz = whole(items[2]);
      im = whole(items[3]);
      gamma = ParseDecimal(items[4]);
    }
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  Guard([&] {
    const TDriverData& d = module_.DriverData();
    module_.Profiles().LoadProfile(d.ProfilePath.str(), false, gamma);
    InkCurves& curves = module_.Curves();
    // The black generation settings shape the ink amounts, so they must be set before the planes
    // are computed.
    curves.SetUcrSettings(d.UcrSettings);
    // Limits a code to a byte, so 300 counts as 255 and -5 as 0. The message still shows the
    // numbers as typed.
    const auto byte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    // The node takes im first, although it is typed as the fourth number.
    const auto planes = curves.NodePlanes({byte(im), byte(ix), byte(iy), byte(iz), 0, 0});
    // C, M, Y, K, O, G, R, B; an ink the ink set does not have shows as none.
    std::array<int, 8> shown{planes[kInkCyan],  planes[kInkMagenta], planes[kInkYellow],
                             planes[kInkBlack], planes[kInkOrange],  planes[kInkGreen],
                             planes[kInkRed],   planes[kInkBlue]};
    // InkMixtureText inverts the planes, so 255 shows as 0. Ink set 3 keeps orange and green but
    // shows 0 for red and blue; ink set 5 keeps all four.
    if (!HasOrangeGreen(d.InkSet)) shown[4] = shown[5] = 255;
    if (!HasRedBlue(d.InkSet)) shown[6] = shown[7] = 255;
    const std::string message = InkMixtureText(ix, iy, iz, im, shown);
    // The text is on the clipboard before the message opens, so it can be pasted while the box is
    // still shown.
    Clipboard().SetAsText(message);
    ShowMessage(message);
  });
}

void Tfsettings::WriteGMAtoProfile1Click(TComponent*) {
  const std::string path =
      module_.Profiles().CompleteProfilePath(module_.DriverData().ProfilePath.str());
  // Needs an existing file, because the window is written into that profile; an empty path means
  // none is selected.
  if (path.empty() || !FileExists(path)) {
    MessageDlg("No Profile Selected!", mtError, mbOK);
    return;
  }
  if (MessageDlg("Do you want to overwrite the existing Default GMA with the current one?\r\rYou "
                 "should save the old one before you proceed.",
                 mtConfirmation, mbYesNo) == mrNo)
    return;
  // Writes the block's current window, including changes not yet saved with OK.
  Guard([&] { module_.Profiles().SaveDriverGma(path, module_.DriverData().Gma); });
}

void Tfsettings::EditGMA1Click(TComponent*) {
  Guard([&] {
    if (EditGmaWindow) EditGmaWindow();
  });
  RefreshGcrTab();
}

void Tfsettings::SetDPM1Click(TComponent*) {
  const std::string text =
      InputBox("Set Debug Print Mode", "Default =0", std::to_string(module_.DebugPrintMode));
  // Text that is not a whole number leaves the mode unchanged without a message.
  if (const auto v = ParseWhole(text)) module_.DebugPrintMode = *v;
}

void Tfsettings::FlushCache1Click(TComponent*) {
  Guard([&] {
    const int deleted = FlushLutCache(LutCacheTempDir());
    // A negative count shows no message, while 0 is reported like other counts.
    if (deleted >= 0) ShowMessage(std::to_string(deleted) + " cached LUT files where deleted.");
  });
}

// ---- Opening

std::string SettingsFlagsJson(Module& module) {
  // These switches belong to the module, not to the driver block, so they are reported apart from
  // it. Booleans and a number need no JSON escaping.
  const auto flag = [](bool v) { return v ? "true" : "false"; };
  return std::string("{\"UseDefaultProfile\": ") + flag(module.UseDefaultProfile) +
         ", \"DisableGma\": " + flag(module.DisableGma) +
         ", \"DisableCachedLut\": " + flag(module.Tables().DisableCachedLut) +
         ", \"DebugPrintMode\": " + std::to_string(module.DebugPrintMode) + "}";
}

void AddLayoutCheckVerb(Module& module, TWindowScript& script) {
  // The verb keeps a reference to the module, which must therefore outlive the script.
  script.AddVerb("check-layout", [&module](TForm& form, const std::string&) {
#ifdef ZEZIVO_HAVE_QT
    // Builds a JSON array by hand. A length of 1 means just the bracket is there, so the first
    // fault gets no comma; no faults give "[]".
    std::string faults = "[";
    for (const std::string& fault : CheckFormLayout(form))
      faults += (faults.size() > 1 ? ", " : "") + JsonText(fault);
    module.WindowReport().emplace_back("layout", faults + "]");
#else
    (void)module;
    throw ZWindowStepError("the layout check needs the Qt renderer, which this build lacks");
#endif
  });
}

int32_t OpenSettingsDialog(Module& module, const std::string& page) {
  Tfsettings dialog(module);
  // The constructor leaves the block's values out of the controls, so this refresh has to come
  // before the window is shown.
  dialog.RefreshSettingsDialog();
  if (!page.empty())
    if (TTabSheet* sheet = dialog.PageNamed(page)) dialog.PageControl1->SetActivePage(sheet);
  // Read before the window runs its steps, as the answer may differ afterwards.
  const bool scripted = module.HasPendingScript();
  const int32_t result =
      module.ShowModuleWindow(
          dialog, [&module](TWindowScript& s) { AddLayoutCheckVerb(module, s); }) == mrOk
          ? 1
          : 0;
  // The report carries the process-wide switches the dialog edits (a window shown without
  // steps leaves no report of steps: nothing older stays in it).
  if (!scripted) module.WindowReport().clear();
  // Added after the clearing above, so the switches are reported with or without steps.
  module.WindowReport().emplace_back("flags", SettingsFlagsJson(module));
  // The stored presets, in the list's order.
  std::string presets = "[";
  for (const std::string& name : dialog.comboPreset->Items())
    presets += (presets.size() > 1 ? ", " : "") + JsonText(name);
  // The names come from the combo after the dialog has closed, so presets stored or deleted during
  // this run are taken into account.
  module.WindowReport().emplace_back("presets", presets + "]");
  return result;
}

}  // namespace zezivo
