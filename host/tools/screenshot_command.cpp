/*
 * Draws the program's windows into PNG pictures and checks their layout, for one window or for
 * all. The windows come from two sources: forms that functions here build in a prepared state,
 * gathered in one table, and windows of the module, opened through its exports and told by a
 * window step to draw or check themselves. The module answers with a JSON report, from which the
 * picture paths or faults are taken. ScreenshotCommand reads the arguments, looks a name up in the
 * first table and then in the second, and hands over to the matching path. Drawing and checking
 * exist only in a build with Qt, while the help, the list and the argument errors do not depend on
 * it.
 */
#include "host/tools/screenshot_command.h"

#include "host/tools/softproof_pictures.h"

#include <cstdio>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/uspoolfile.h"
#include "host/module_loader.h"
#include "host/test_picture.h"
#include "host/window_command.h"
#include "platform/core/errors.h"
#include "platform/registry/registry.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif
#include "calibration/uprofilewiz.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/gma_intents.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolchart.h"
#include "gmatools/umakegma.h"
#include "gmatools/uprintwiz.h"
#include "host/tools/colour_units.h"
#include "platform/ui/ui.h"
#include "platform/ui/window_script.h"
#include "plugin/host_contract.h"
#include "plugin/uplugincustomform.h"
#include "plugin/uprintstatusform.h"
#include "profiles/upaths.h"
#include "profiles/upaths_dialog.h"

namespace zezivo::host {

namespace {

// The status window in the middle of a job: page 1, two fifths of the test picture printed,
// its preview drawn row by row from the job's separations, the details shown.
std::unique_ptr<TForm> StatusWindowMidJob() {
  auto form = std::make_unique<Tprintstatusform>();
  uint32_t now = 100000;
  form->Clock = [&now] { return now; };
  TJobSettings job{};
  job.JobName.assign("Test picture");
  job.StatusText.assign("Printing...");
  job.PageNumber = 1;
  job.StartTicks = now - 83000;
  job.XResolution = job.YResolution = 720;
  job.ImageWidth = 5760;
  // 1152 of 2880 rows is two fifths, the same share as the 42 of 105 preview rows filled below.
  // Change them together, or the progress shown and the preview will disagree.
  job.ProgressRows = 2880;
  job.CurrentRow = 1152;
  job.BytesSent = 1288490;

  // The preview of the picture's separations: plane values, 255 = no ink.
  const TBitmap picture = MakeTestPicture();
  const int pw = 210, ph = 105;
  form->SetPreviewSize(pw, ph);
  // Starting from 255 leaves the rows below the printed part without ink; the loop fills only the
  // first 42.
  std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(pw * ph + 8, 255));
  for (int y = 0; y < ph * 2 / 5; ++y) {
    // Picks the nearest lower source row. The multiplication must come first: y / ph in whole
    // numbers would be 0 for all rows.
    const uint8_t* row = picture.ScanLine(y * picture.Height() / ph);
    for (int x = 0; x < pw; ++x) {
      // Pixels are three bytes in the order blue, green, red, which is why p[2] gives cyan, the
      // complement of red.
      const uint8_t* p = row + 3 * (x * picture.Width() / pw);
      // The brightest channel becomes the black plane and each ink takes what its channel lacks
      // against it. For blue 50, green 100, red 200, k is 200, cyan 255 (none), magenta 155 and
      // yellow 105. As k is the maximum, no difference is negative and the casts lose nothing.
      const uint8_t k = std::max({p[0], p[1], p[2]});
      planes[0][y * pw + x] = k;                                       // black
      planes[1][y * pw + x] = static_cast<uint8_t>(255 - (k - p[2]));  // cyan
      planes[2][y * pw + x] = static_cast<uint8_t>(255 - (k - p[1]));  // magenta
      planes[3][y * pw + x] = static_cast<uint8_t>(255 - (k - p[0]));  // yellow
    }
  }
  for (int y = 0; y < ph * 2 / 5; ++y) form->DrawPreviewRow(y, planes);
  // The button is put down first and its handler then called by hand, so the details open as they
  // would after a click.
  form->SpeedButton2->SetDown(true);
  form->SpeedButton2Click(form->SpeedButton2);
  form->RefreshNow();
  form->RefreshStatus(job, 1, false);
  return form;
}

// The spool-file sender part-way through a file.
std::unique_ptr<TForm> SpoolWindow() {
  auto form = std::make_unique<Tfspoolfile>();
  form->OnPaint = nullptr;  // the copy would start with the first paint
  form->dabort->SetVisible(true);
  // These figures are typed in, not computed, and have to agree: 9.75 of 24.31 Mb is 40 percent.
  form->ProgressBar1->SetPosition(40);
  form->labelQueue->SetCaption("RI2-130");
  form->labelFile->SetCaption("photo.prn");
  form->labelSize->SetCaption("24.31 Mb");
  form->labelSent->SetCaption("9.75 Mb");
  return form;
}

// Where the picture says the product is installed.
constexpr char kInstallDir[] = "/opt/quillmont/";

// The system path editor on a fresh settings folder of a product installed in kInstallDir:
// the editor finds its folders in a copy of such an installation made for the picture, and
// the picture shows them where the installation has them.
std::unique_ptr<TForm> PathsWindow() {
  namespace fs = std::filesystem;
  // Keeps what the form works on alive for as long as the form. The base class is initialised
  // before the members, so `*p` is still valid there although `p` is moved into `paths`
  // afterwards.
  struct Owned : Tfpaths {
    Owned(fs::path root, std::unique_ptr<TRegistry> r, std::unique_ptr<SystemPaths> p)
        : Tfpaths(*p), root(std::move(root)), registry(std::move(r)), paths(std::move(p)) {}
    // Members of a derived class are destroyed before its base, so the components are taken down
    // here, while `paths` still exists. The registry object goes before the folder that holds its
    // file, and the error code keeps a failed removal from throwing out of a destructor.
    ~Owned() override {
      DestroyComponents();
      registry.reset();
      std::error_code ec;
      fs::remove_all(root, ec);
    }
    fs::path root;
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<SystemPaths> paths;
  };
  // The process number in the name keeps two runs at the same time out of each other's folder.
  const fs::path root =
      fs::temp_directory_path() / ("zezivo-screenshot-" + std::to_string(::getpid()));
  const fs::path host = root / "opt" / "quillmont";
  for (const char* folder :
       {"Documents", "Images", "Layers", "Profiles", "Data", "Cache", "Ripped", "Cutfiles"})
    fs::create_directories(host / folder);
  auto registry = std::make_unique<TRegistry>((root / "registry.db").string());
  auto paths = std::make_unique<SystemPaths>(*registry, host.string() + "/");
  auto form = std::make_unique<Owned>(root, std::move(registry), std::move(paths));
  // Called by hand so that the fields are filled before their text is rewritten below.
  form->FormActivate(form.get());
  // The folders as the installation has them.
  const std::string made = host.string() + "/";
  // rfind from position 0 is a test for a prefix. A field showing <temporary
  // folder>/opt/quillmont/Images is changed to /opt/quillmont/Images, and a field that does not
  // begin with the made folder is left alone.
  for (TComponent* c : form->Components())
    if (auto* edit = dynamic_cast<TDirectoryEdit*>(c); edit && edit->Text().rfind(made, 0) == 0)
      edit->SetText(kInstallDir + edit->Text().substr(made.size()));
  return form;
}

// The profile request wizard on one of its pages, filled in as a customer would.
std::unique_ptr<TForm> WizardPage(int page) {
  // The walk to the page ends when the page is reached or when UserClick on the Next button gives
  // false. A wizard that refuses to go on therefore yields a picture of the page it stopped at,
  // not an endless loop.
  auto wiz = std::make_unique<Tfprofilewiz>();
  TProfileRequest request{};
  request.Set(8, "COLORSPAN DISPLAYMAKER SERIES XII ");
  request.Set(9, "Rezevu RI2-130");
  request.Set(10, kModeNormal);
  request.Set(11, "Pigment");
  request.Set(12, "CMYK+Lc+Lm");
  request.Set(13, "SEMIGLOSS");
  // Comes before the typed fields, so nothing it fills in can overwrite them.
  wiz->LoadRequest(request);
  const std::pair<TEdit*, const char*> typed[] = {
      {wiz->editBusinessname, "Northfield Signs Ltd"},
      {wiz->editcontact, "Ann Ward"},
      {wiz->editaddress1, "12 Mill Lane"},
      {wiz->editcity, "Leeds"},
      {wiz->editaddress2, "UK, LS1 4AB"},
      {wiz->editphone, "+44 113 496 0000"},
      {wiz->editemail, "ann@northfield.example"},
      {wiz->editinkbrand, "UltraChrome"},
      {wiz->editmediabrand, "PhotoSatin 260"},
  };
  for (const auto& [edit, text] : typed) edit->SetText(text);
  wiz->comboinkmaker->SetText("Quillmont Inks");
  wiz->combomediamaker->SetText("Northlight Media");
  wiz->combomediadesc->SetText("Paper - Semi-Gloss");
  // Through the buttons, as a person goes, so each page shows what it shows then.
  while (wiz->PageControl1->ActivePageIndex() < page && wiz->btnNext->UserClick()) {
  }
  return wiz;
}

// "profilewiz-3-printer-model" for the third page, "Printer Model".
std::string WizardPageName(int page, const std::string& caption) {
  // Letters and digits are lowered and a run of other characters becomes one hyphen, with none at
  // either end: "Size & Colour" gives "size-colour". `page` counts from 0, the number in the name
  // from 1.
  std::string slug;
  for (char ch : caption) {
    // std::isalnum and std::tolower are undefined for negative values, which a plain char can have
    // for bytes above 127.
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalnum(u))
      slug += static_cast<char>(std::tolower(u));
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return "profilewiz-" + std::to_string(page + 1) + "-" + slug;
}

// The GMA editor on a printer gamut that is the display gamut drawn in by a quarter (black at
// J 15), a picture of soft gradients, a colour picked, the target curve raised at cyan; with
// `kclip` the "1. K Clip" method.
std::unique_ptr<TForm> GmaEditorWindow(bool kclip) {
  // Listed as the first base of Owned, so these units are built before the form that is given them
  // and destroyed after it. As plain members of Owned they would come into being too late.
  struct Units {
    TColourUnits colour;
    ImagePreview preview{colour.transform, colour.conversions};
  };
  struct Owned : Units, Tfmakegma {
    Owned()
        : Tfmakegma(TGmaEditorUnits{colour.transform, colour.conversions, colour.table,
                                    colour.curves, &preview}) {}
    ~Owned() override { DestroyComponents(); }
  };
  auto form = std::make_unique<Owned>();
  GamutBoundary& gb = form->colour.boundary;
  gb.PrinterGamut = gb.SourceGamut();
  // Scaling a and b by 0.75 removes a quarter of the chroma and keeps the hue. J is drawn towards
  // 50: 100 becomes 92.5, and 50 stays.
  for (TGamutSegment& s : gb.PrinterGamut.segments) {
    s.a *= 0.75f;
    s.b *= 0.75f;
    s.J = 50.0f + (s.J - 50.0f) * 0.85f;
  }
  gb.PrinterBlackJ = 15.0f;
  // The transform's flag and the check box are set separately and have to agree, or the window
  // would show a setting the mapping does not use.
  form->colour.transform.LcMapEnabled = true;
  form->chkLcMap->SetChecked(true);
  TBitmap picture(320, 240);
  // Red rises from 0 to 255 across the width, green falls down the height and blue rises along the
  // diagonal. The divisors are the largest values of x, y and x + y (319, 239 and 558), so no
  // channel leaves 0 to 255.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      picture.SetPixel(x, y,
                       ColorFromRGB(uint8_t(x * 255 / 319), uint8_t(255 - y * 255 / 239),
                                    uint8_t((x + y) * 255 / 558)));
  form->SetPicture(picture);
  form->preview.SetPreviewImage(picture);
  form->SetProfilePath("/opt/quillmont/Profiles/Rezevu RI2-130 Semigloss.icc");
  if (kclip) {
    // The intent changes the form's record only; LoadControls afterwards brings the controls into
    // line with it.
    ApplyQuickIntent(form->Record(), TQuickIntent::Saturation, gb.PrinterGamut, gb.PrinterBlackJ);
    form->COMBOSECTION->SetText(QuickIntentSection(TQuickIntent::Saturation));
    form->LoadControls();
  }
  form->RadioButton3->UserClick();
  // The drag comes after the intent has been applied and the controls loaded, so neither can undo
  // the raised curve.
  DragAnchor(*form, 7, kclip ? 0.3 : 0.2, false);
  // The colour has to be picked before the inspect button is clicked, so that there is one to
  // inspect.
  form->PickColour(ColorFromRGB(40, 170, 210));
  form->btnInspect->UserClick();
  return form;
}

// The custom print mode pages of the settings dialog on one page: an eight-colour banner
// set-up on a 42-inch roll, ISO A1 chosen in the paper list.
std::unique_ptr<TForm> CustomModePage(const char* page) {
  auto form = std::make_unique<Tfcustomform>();
  // A reference into the form's own data, so the assignments below change the form directly;
  // RefreshCustomForm then shows them.
  TDriverData& d = form->Data();
  d.InkSet = 3;
  d.DotStyle = 1;
  d.PassCount = 8;
  d.XResolution = d.YResolution = 720;
  d.Wide42 = 1;
  d.RollMedia = 1;
  // Millimetres: 42 inches are 1066.8, taken here without the fraction.
  d.MediaWidth = 1066.0f;
  d.MediaLength = 0.0f;
  form->RefreshCustomForm();
  // Selected after the refresh, so the refresh cannot undo it. The entry is found by its text, so
  // the list need not have the order of kPaperSizes.
  form->ListBox1->SetItemIndex(form->ListBox1->IndexOf(kPaperSizes[8]));
  // `page` is the component name of the tab sheet, not its caption, and must match the form's own
  // naming.
  form->PageControl1->SetActivePage(form->Find<TTabSheet>(page));
  return form;
}

// What the pictures of the sample wizard and the colour chart draw with: the test picture as
// the job's preview, and the display's own gamut standing in for a printer's.
struct TSampleUnits {
  TSampleUnits() {
    // The source gamut has to be built before the next line takes it over as the printer's.
    boundary.BuildRgbGamut(conversions);
    boundary.PrinterGamut = boundary.SourceGamut();
    preview.SetPreviewImage(MakeTestPicture());
  }
  // Hands out pointers into this object, so it has to outlive the form that receives the context.
  // The Owned forms below see to that.
  TColourChartContext Chart() {
    return {&boundary, &conversions, "/opt/quillmont/Profiles/Glossy.icc", kInstallDir, {}};
  }
  // The order of these members matters: C++ builds them from top to bottom, and each of the later
  // ones is given objects declared above it. Moved up, a member could work on one that is not yet
  // built.
  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  ImagePreview preview{transform, conversions};
};

// The sample print wizard on one of its pages, opened on three variants of the test picture.
std::unique_ptr<TForm> SampleWizardPage(int page) {
  struct Owned : Tfprintwiz {
    // `link` already holds pointers into the units. Moving the unique_ptr passes on ownership but
    // leaves the object where it is, so those pointers stay valid.
    Owned(std::unique_ptr<TSampleUnits> u, TSampleWizardLink link)
        : Tfprintwiz(std::move(link)), units(std::move(u)) {}
    // `units` is destroyed before the base class, so the components that draw with it have to go
    // first.
    ~Owned() override { DestroyComponents(); }
    std::unique_ptr<TSampleUnits> units;
  };
  auto units = std::make_unique<TSampleUnits>();
  TSampleWizardLink link;
  link.Preview = &units->preview;
  link.Transform = &units->transform;
  link.Conversions = &units->conversions;
  link.Chart = units->Chart();
  auto wiz = std::make_unique<Owned>(std::move(units), std::move(link));
  std::vector<TGmaRecord> records;
  for (const char* desc : {"Default", "Accurate", "Saturation", "Photo"}) {
    // The records differ in their description alone; their settings are the defaults.
    records.push_back(DefaultGmaRecord());
    records.back().Desc.assign(desc);
  }
  wiz->Start(std::move(records), std::string(kInstallDir) + "GMW0003.GMW");
  // A company header as a customer would make one.
  TBitmap header(240, 120, pf24bit);
  TCanvas& c = header.Canvas();
  c.Brush = {ColorFromRGB(24, 64, 120), bsSolid};
  c.FillRect(Rect(0, 0, 240, 36));
  c.Font.Name = "Arial";
  c.Font.SetSize(14);
  c.Font.Style = fsBold;
  c.Font.Color = clWhite;
  c.TextOut(12, 6, "Northfield Signs");
  c.Brush = {clWhite, bsSolid};
  c.Font.SetSize(9);
  c.Font.Style = 0;
  c.Font.Color = ColorFromRGB(24, 64, 120);
  c.TextOut(12, 48, "12 Mill Lane, Leeds LS1 4AB");
  c.TextOut(12, 68, "+44 113 496 0000");
  c.TextOut(12, 88, "proofs@northfield.example");
  wiz->imgHeader->SetPicture(header);
  wiz->cbHeader->SetChecked(true);
  // Goes through the pages by clicking, as WizardPage does, and only after the records and the
  // header are in place, so the later pages can be made up from them.
  while (wiz->PageControl1->ActivePageIndex() < page && wiz->btnNext->UserClick()) {
  }
  return wiz;
}

// The colour chart dialog at the standard colour "Orange".
std::unique_ptr<TForm> ColourChartWindow() {
  struct Owned : Tfcolchart {
    // The base class is initialised first, so u->Chart() is called before `u` is moved into the
    // member.
    explicit Owned(std::unique_ptr<TSampleUnits> u) : Tfcolchart(u->Chart()), units(std::move(u)) {}
    ~Owned() override { DestroyComponents(); }
    std::unique_ptr<TSampleUnits> units;
  };
  auto form = std::make_unique<Owned>(std::make_unique<TSampleUnits>());
  form->ComboBox1->UserSelect(2);
  form->HueStrip->Paint();
  return form;
}

}  // namespace

// The table is built on the first call and the same vector is returned afterwards, which keeps the
// pointers FindWindow gives out valid. Building it creates both wizards to read their page
// captions, so a page added to one of them gets its entry without a change here. The windows
// themselves are made later, by calling Make.
const std::vector<TScreenshotWindow>& ScreenshotWindows() {
  static const std::vector<TScreenshotWindow> windows = [] {
    std::vector<TScreenshotWindow> w = {
        {"status", "the print status window in the middle of a job, details open",
         StatusWindowMidJob, "window-status.png"},
        {"status-short", "the print status window at the start of a job, details closed",
         [] {
           auto form = std::make_unique<Tprintstatusform>();
           form->label_stage->SetCaption("Sending...");
           return std::unique_ptr<TForm>(std::move(form));
         },
         "window-status-short.png"},
        {"spool", "the spool-file sender", SpoolWindow, "window-spool.png"},
        {"paths", "the system path editor", PathsWindow, "window-paths.png"},
        {"gma-editor", "the GMA editor, Default method, a colour picked and inspected",
         [] { return GmaEditorWindow(false); }, "window-gma-editor.png"},
        {"gma-editor-kclip", "the GMA editor, K Clip method (the Saturation intent)",
         [] { return GmaEditorWindow(true); }, "window-gma-editor-kclip.png"},
        {"custom-properties", "the settings dialog's custom print mode, page \"Properties\"",
         [] { return CustomModePage("TabProperties"); }, "window-custom-properties.png"},
        {"custom-page-size", "the settings dialog's custom print mode, page \"Page Size\"",
         [] { return CustomModePage("TabSize"); }, "window-custom-page-size.png"},
    };
    // Serves only to read the number of pages and their captions. The entries capture the page
    // number, not this form, which is gone when they are used.
    Tfprofilewiz pages;
    for (int page = 0; page < pages.PageControl1->PageCount(); ++page) {
      const std::string caption = pages.PageControl1->Page(page)->Caption();
      const std::string name = WizardPageName(page, caption);
      w.push_back({name, "the profile request wizard, page \"" + caption + "\"",
                   [page] { return WizardPage(page); }, name + ".png"});
    }
    for (TScreenshotWindow& proof : SoftProofScreenshots()) w.push_back(std::move(proof));
    Ciecam97s cam;
    ColourConversions conversions{cam};
    TSampleWizardLink link;
    // Nothing else of the link is filled in, as this wizard is asked for its pages and captions
    // and is not shown.
    link.Conversions = &conversions;
    Tfprintwiz samples(link);
    for (int page = 0; page < samples.PageControl1->PageCount(); ++page) {
      const std::string caption = samples.PageControl1->Page(page)->Caption();
      const std::string name = "samples-" + std::to_string(page + 1) + "-" + PictureSlug(caption);
      w.push_back({name, "the sample print wizard, page \"" + caption + "\"",
                   [page] { return SampleWizardPage(page); }, name + ".png"});
    }
    w.push_back(
        {"colour-chart", "the colour chart dialog", ColourChartWindow, "window-colour-chart.png"});
    return w;
  }();
  return windows;
}

namespace {

// ---- The module's own windows, opened through its exports with the window steps

struct TModuleWindow {
  const char* Name;
  const char* Description;
  int32_t Mode;  // of Choose_Plugin_Data
};
constexpr TModuleWindow kModuleWindows[] = {
    {"settings", "the settings dialog on the default settings, one picture per tab",
     kChooseSettings},
    {"bgeditor", "the black-generation editor on the default UCR settings", kChooseBlackGeneration},
};

// Compares the text, not the pointers, and gives null for an unknown name.
const TModuleWindow* FindModuleWindow(const std::string& name) {
  for (const TModuleWindow& w : kModuleWindows)
    if (name == w.Name) return &w;
  return nullptr;
}

// The module loaded on fresh settings folders of its own (removed afterwards), so the
// pictures show the defaults whatever the user has stored.
class TFreshModule {
 public:
  TFreshModule()
      : root_(std::filesystem::temp_directory_path() /
              ("zezivo-screenshot-module-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "host");
    // The folders and both variables are set up before the module is loaded, so it finds them from
    // its first step on. The last argument 1 replaces values that the user's environment already
    // has.
    setenv("QUILLMONT_HOME", (root_ / "home").c_str(), 1);
    setenv("QUILLMONT_HOST_DIR", (root_ / "host").c_str(), 1);
    module_ = std::make_unique<TModule>(DefaultModulePath());
    module_->Get<TInitializePluginFn>("Initialize_Plugin")();
  }
  ~TFreshModule() {
    // The error code form of remove_all does not throw on a failed removal, which a destructor
    // must not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const TModule& Module() const { return *module_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<TModule> module_;
};

// Plays one step on the module window and gives the module's report.
std::string PlayOnModuleWindow(const TFreshModule& m, const TModuleWindow& w, TWindowStep step) {
  std::string report;
  // The window is modal, so the click on Cancel after the step is what closes it and lets the call
  // return, without confirming any settings.
  RunModuleWindow(m.Module(), w.Mode, {std::move(step), {"click", "Cancel"}}, report);
  return report;
}

// The strings of a JSON array member of the module's report, in order.
std::vector<std::string> ReportList(const std::string& report, const std::string& key) {
  std::vector<std::string> items;
  // This is a plain text search, not a JSON parser: the member must be written exactly as "key": [
  // with one space, and hold nothing but strings. A missing member gives an empty list, just like
  // an empty array.
  const std::string start = "\"" + key + "\": [";
  std::size_t at = report.find(start);
  if (at == std::string::npos) return items;
  at += start.size();
  // Skips commas and blanks up to the next string or the closing bracket. A bracket inside a
  // string does not end the list, because the inner loop consumes the whole string.
  while (at < report.size() && report[at] != ']') {
    if (report[at] != '"') {
      ++at;
      continue;
    }
    std::string item;
    for (++at; at < report.size() && report[at] != '"'; ++at) {
      // Drops the backslash and takes the next character as it stands, so an escaped quote does
      // not end the string and an escaped backslash gives one backslash.
      if (report[at] == '\\' && at + 1 < report.size()) ++at;
      item += report[at];
    }
    items.push_back(item);
    ++at;
  }
  return items;
}

std::vector<std::string> ShootModuleWindow(const TFreshModule& m, const TModuleWindow& w,
                                           const std::string& dir) {
  // The module writes the pictures into `dir` itself; the paths returned are those it reports.
  return ReportList(PlayOnModuleWindow(m, w, {"screenshots", dir}), "screenshots");
}

std::vector<std::string> CheckModuleWindow(const TFreshModule& m, const TModuleWindow& w) {
  // One string for each fault the module reports, which Check prints and counts.
  return ReportList(PlayOnModuleWindow(m, w, {"check-layout", ""}), "layout");
}

const TScreenshotWindow* FindWindow(const std::string& name) {
  for (const TScreenshotWindow& w : ScreenshotWindows())
    if (w.Name == name) return &w;
  return nullptr;
}

int NoWindow(const std::string& name) {
  std::fprintf(stderr, "screenshot: no window named %s (see zezivo screenshot --list)\n",
               name.c_str());
  // The same code as for wrong arguments; 1 is kept for a failure while drawing or a layout fault.
  return 2;
}

#ifdef ZEZIVO_HAVE_QT
int WriteAll(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const TScreenshotWindow& w : ScreenshotWindows()) {
    const std::string path = (std::filesystem::path(dir) / w.File).string();
    // The form is destroyed at the end of each round, so two forms of this table are not alive
    // together. PathsWindow depends on that sort of order, since its folder is named after the
    // process alone.
    std::unique_ptr<TForm> form = w.Make();
    RenderFormToPng(*form, path);
    std::printf("%s\n", path.c_str());
  }
  // Created only after the forms are drawn, because its constructor changes environment variables
  // of the whole process. One instance serves all the module's windows.
  const TFreshModule module;
  for (const TModuleWindow& w : kModuleWindows)
    for (const std::string& path : ShootModuleWindow(module, w, dir))
      std::printf("%s\n", path.c_str());
  return 0;
}

// An empty `only` means all windows. The exit code is 1 as soon as one fault is found, but the
// remaining windows are still checked, so one run lists all faults.
int Check(const std::string& only) {
  int faults = 0;
  for (const TScreenshotWindow& w : ScreenshotWindows()) {
    if (!only.empty() && w.Name != only) continue;
    std::unique_ptr<TForm> form = w.Make();
    for (const std::string& fault : CheckFormLayout(*form)) {
      std::printf("%s: %s\n", w.Name.c_str(), fault.c_str());
      ++faults;
    }
  }
  // Worked out beforehand so that the module is loaded only if one of its windows is to be
  // checked.
  bool any = false;
  for (const TModuleWindow& w : kModuleWindows) any = any || only.empty() || only == w.Name;
  if (any) {
    const TFreshModule module;
    for (const TModuleWindow& w : kModuleWindows) {
      if (!only.empty() && only != w.Name) continue;
      for (const std::string& fault : CheckModuleWindow(module, w)) {
        std::printf("%s: %s\n", w.Name, fault.c_str());
        ++faults;
      }
    }
  }
  return faults == 0 ? 0 : 1;
}
#endif

}  // namespace

// Gives 0 when done, 1 when a ZError was caught or the check found a fault, and 2 for wrong
// arguments or an unknown window. Arguments are settled completely before anything is drawn.
int ScreenshotCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf(
        "usage: zezivo screenshot WINDOW -o FILE.png | --all DIR | --check [WINDOW] | --list\n"
        "  WINDOW -o FILE.png  draw the window through Qt offscreen into a PNG picture\n"
        "  --all DIR           draw every window into DIR under its README file name\n"
        "  --check [WINDOW]    run the layout check on the window (or every window);\n"
        "                      exit 1 when a fault is found\n"
        "  --list              the windows: name, picture file, description\n");
    return 0;
  }
  if (args.size() == 1 && args[0] == "--list") {
    for (const TScreenshotWindow& w : ScreenshotWindows())
      std::printf("%-30s %-32s %s\n", w.Name.c_str(), w.File.c_str(), w.Description.c_str());
    for (const TModuleWindow& w : kModuleWindows)
      std::printf("%-30s %-32s %s\n", w.Name, "(through the module)", w.Description);
    return 0;
  }
  // Both switches count only as the first argument; in another place they are reported as
  // unexpected.
  const bool all = !args.empty() && args[0] == "--all";
  const bool check = !args.empty() && args[0] == "--check";
  if ((all && args.size() != 2) || (check && args.size() > 2)) {
    std::fprintf(stderr, "usage: zezivo screenshot --all DIR | --check [WINDOW]\n");
    return 2;
  }
  // Without this test a misspelt name would match no window in Check, which would then find no
  // faults and report success.
  if (check && args.size() == 2 && !FindWindow(args[1]) && !FindModuleWindow(args[1]))
    return NoWindow(args[1]);
  std::string window, output;
  // An -o without a value fails the first condition and, as it begins with a hyphen, the second
  // too, so it ends as an unexpected argument. So does a second window name.
  if (!all && !check)
    for (size_t i = 0; i < args.size(); ++i) {
      if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size())
        output = args[++i];
      else if (window.empty() && !args[i].empty() && args[i][0] != '-')
        window = args[i];
      else {
        std::fprintf(stderr, "screenshot: unexpected argument %s\n", args[i].c_str());
        return 2;
      }
    }
  if (!all && !check && (window.empty() || output.empty())) {
    std::fprintf(stderr,
                 "usage: zezivo screenshot WINDOW -o FILE.png | --all DIR | --check [WINDOW] | "
                 "--list\n");
    return 2;
  }
  // The forms built here take precedence over the module's windows. For a single window, exactly
  // one of the two pointers is set once the next test has passed.
  const TScreenshotWindow* w = all || check ? nullptr : FindWindow(window);
  const TModuleWindow* mw = all || check || w ? nullptr : FindModuleWindow(window);
  if (!all && !check && !w && !mw) return NoWindow(window);
  try {
#ifdef ZEZIVO_HAVE_QT
    if (all) return WriteAll(args[1]);
    if (check) return Check(args.size() == 2 ? args[1] : std::string());
    if (mw) {
      // A window of the module: its first page's picture becomes the file.
      const std::string dir = output + ".pages";
      const TFreshModule module;
      const std::vector<std::string> pages = ShootModuleWindow(module, *mw, dir);
      if (pages.empty()) throw ZError("the module drew no picture of " + window);
      // Has to come before the folder is removed, which deletes the pictures of the remaining
      // pages.
      std::filesystem::rename(pages.front(), output);
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
      return 0;
    }
    // `w` cannot be null here: the other three cases have returned above.
    std::unique_ptr<TForm> form = w->Make();
    RenderFormToPng(*form, output);
#else
    // Caught just below like any drawing error, so a build without Qt prints this message and
    // returns 1.
    throw ZError("pictures of windows need the Qt renderer, which this build does not have");
#endif
  } catch (const ZError& e) {
    std::fprintf(stderr, "screenshot: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace zezivo::host
