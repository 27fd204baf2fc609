/*
 * Makes two kinds of CIELAB-encoded picture, a sheet of one image simulated under several GMA
 * records and a colour chart at one hue. Both commands first separate the window steps from the
 * ordinary arguments, then check options and files, and load the profile only after that. The
 * picture is either built directly or caught from the print callback of a form that is played
 * without a display. From there both take the same way out: a decoded PNG if one was asked for,
 * then a print job through the module if a printer file or a queue was given. Wrong use is thrown
 * as UsageError and unusable input as InputError, so the functions return only exit codes.
 */
#include "host/tools/samples_command.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "color/gamut_transform.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolchart.h"
#include "gmatools/uprintwiz.h"
#include "host/cli.h"
#include "host/plugin_api.h"
#include "host/queues.h"
#include "host/tools/colour_units.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/window_script.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo::host {

namespace {

// Radians per degree. The chart's hue stays in degrees up to the call of BuildColourChart, where
// 90 becomes about 1.571.
constexpr double kDegree = std::numbers::pi / 180.0;
// The profile's GMA sections a sample sheet takes without a .gmw file, as the soft proof's
// selector lists them.
constexpr int kProfileGmaSections = 21;

// Where a sheet goes and with which settings: the options both commands share.
struct TPrintTarget {
  // Empty means the option was not given; CheckTarget refuses that and then stores the path its
  // file check returns.
  std::string profile;
  // An unset value means the option was absent. `output` and `queue` exclude each other, and both
  // may be unset when the command has something else to deliver.
  std::optional<std::string> output, queue, mode, sheetPng;
};

// Takes the shared options; false when `a` is none of them.
bool SharedOption(TArgs& args, const std::string& a, TPrintTarget& t) {
  // Each branch also takes the option's value from `args`, so after a true result the caller goes
  // straight on to the next argument.
  if (a == "--profile") {
    t.profile = args.Value(a);
  } else if (a == "-o" || a == "--output") {
    t.output = args.Value(a);
  } else if (a == "--queue") {
    t.queue = args.Value(a);
  } else if (a == "--mode") {
    t.mode = args.Value(a);
    // Refusing an unknown mode here is what lets PrintSheet use the pointer from its own
    // FindPrintMode call without testing it.
    if (!FindPrintMode(*t.mode)) {
      std::vector<std::string> names;
      for (const TPrintMode& m : kPrintModes) names.push_back(m.Name);
      throw UsageError("--mode: '" + *t.mode + "' is not one of " + JoinChoices(names));
    }
  } else if (a == "--sheet") {
    t.sheetPng = args.Value(a);
  } else {
    return false;
  }
  return true;
}

// Runs once all arguments are read, because the options may come in any order. The rules about
// combinations come before the file checks, so a contradictory command line is reported without
// looking at a path. The paths in `t` are replaced by what the checks return, and later code must
// use those. `printRequired` is false when the caller has another result to give, such as a PNG or
// a window.
void CheckTarget(const std::string& command, TPrintTarget& t, bool printRequired) {
  if (t.profile.empty()) throw UsageError(command + " needs --profile P");
  if (t.output && t.queue)
    throw UsageError("-o and --queue: a sheet goes either into a printer file or to a queue");
  if (printRequired && !t.output && !t.queue)
    throw UsageError(command + " needs -o OUT.prn or --queue N|NAME");
  t.profile = CheckInputFile("profile", t.profile, TFileKind::Profile);
  if (t.output) t.output = CheckOutputFile("printer file", *t.output);
  if (t.sheetPng) t.sheetPng = CheckOutputFile("sheet picture", *t.sheetPng);
}

// Prints a CIELAB-encoded sheet as the tools' print callback does: a job of the module's
// settings (with the profile, the mode and the destination given) through Plugin_Rip_BMP
// in CIELAB mode, without mapping the already mapped colours again.
void PrintSheet(const TModule& module, const TPrintTarget& t, const TBitmap& sheet, int dpi,
                const std::string& title) {
  // Resolved before Initialize_Plugin, so a failing lookup has started nothing in the module. The
  // uses of `queue->` below rely on the callers coming here only with an output file or a queue
  // set.
  std::optional<TQueue> queue;
  if (t.queue) queue = ResolveQueue(*t.queue);
  const TPluginApi api(module);
  const TPictureApi pictures(module);
  auto* ripBmp = module.Get<TRipBmpFn>("Plugin_Rip_BMP");
  api.Initialize_Plugin();
  api.SetItem(kItemProfilePath, t.profile);
  api.SetItem(kItemIntent, "0");
  if (t.output) {
    api.SetItem(kItemOutputFile, *t.output);
  } else {
    api.SetItem(kItemOutputFile, "");
    // Items are passed as text, so the queue's index goes over as a decimal string.
    api.SetItem(kItemPrinterIndex, std::to_string(queue->Index));
  }
  if (t.mode) {
    // The driver data is read, changed and written back as a whole, so settings the mode does not
    // name keep their values. A mode has one resolution, which is used for both axes.
    TDriverData d = api.DriverData();
    const TPrintMode* m = FindPrintMode(*t.mode);
    d.XResolution = d.YResolution = m->Resolution;
    d.PassCount = m->Passes;
    d.DotStyle = m->DotStyle;
    api.SetDriverData(d);
  }
  // 24 bits are 3 bytes a pixel. The stride is passed separately because a row in memory may be
  // longer than width × 3.
  const uint32_t handle = pictures.CreateBitmap(sheet.Width(), sheet.Height(), 24, sheet.Bits(),
                                                static_cast<int32_t>(sheet.Stride()));
  if (handle == 0) throw PrintError("the module could not take the sheet");
  const int32_t resolution[2] = {dpi, dpi};
  // Kept in a named object because ripBmp receives pointers into it, which must stay valid during
  // the call.
  const TPascal name(title);
  // Non-zero means failure. It is only stored here: the bitmap must be freed, the status text read
  // and the module finalized, in that order, before the error may be thrown.
  const uint8_t failed =
      ripBmp(handle, kColourModeLab, resolution, name.data(), name.data(), /*flag=*/0);
  pictures.FreeBitmap(handle);
  const std::string status = api.JobSettings().StatusText.str();
  api.Finalize_Plugin();
  const std::string where = t.output ? *t.output : "queue " + queue->Name;
  if (failed != 0) throw PrintError("printing the sheet failed (" + status + "): " + where);
  Note("zezivo: %d x %d sheet at %d dpi printed into %s\n", sheet.Width(), sheet.Height(), dpi,
       where.c_str());
}

// Does nothing without --sheet, so callers need not test for it. The sheet holds encoded CIELAB
// values, so it is decoded through `conv` first; written as it is, the PNG would show those values
// as if they were RGB.
void SaveSheetPng(const TPrintTarget& t, const TBitmap& sheet, const ColourConversions& conv,
                  int dpi) {
  if (t.sheetPng) SavePngFile(DecodeLabPicture(sheet, conv), *t.sheetPng, dpi);
}

// The lower limit keeps a zero or negative tile or page out of the layout. --gap calls RealOption
// itself, because a gap of 0 is allowed.
double LengthOption(const std::string& option, const std::string& text) {
  return RealOption(option, text, 0.1, 100000);
}

// The variants of a .gmw file (sections GMW_0 … COUNT − 1), or the profile's GMA records
// that have a description.
std::vector<TGmaRecord> SampleRecords(const std::optional<std::string>& gmw,
                                      const std::string& profile) {
  std::vector<TGmaRecord> records;
  // Any ZError raised while reading becomes an InputError that names the file concerned.
  try {
    if (gmw) {
      const TBigIniFile ini(*gmw);
      const int count = ini.ReadInteger("GMA WINDOWS", "COUNT", 0);
      // COUNT alone decides what is read: with COUNT=3 these are GMW_0, GMW_1 and GMW_2. A missing
      // COUNT counts as 0 and ends in the error below.
      for (int n = 0; n < count; ++n) {
        TGmaRecord r = DefaultGmaRecord();
        ReadGmaRecord(r, "GMW_" + std::to_string(n), ini);
        records.push_back(r);
      }
      if (records.empty()) throw InputError("'" + *gmw + "' holds no sample windows (COUNT)");
    } else {
      const TBigIniFile ini(profile);
      for (int n = 0; n < kProfileGmaSections; ++n) {
        const std::string section = "GMA_" + std::to_string(n);
        // Skipped sections leave no gap in the result: with descriptions in GMA_0 and GMA_4 alone,
        // GMA_4 becomes record 1. Tiles and saved GMW sections are numbered by this position, not
        // by the profile's section number.
        if (ini.ReadString(section, "DESC", "").empty()) continue;
        TGmaRecord r = DefaultGmaRecord();
        ReadGmaRecord(r, section, ini);
        records.push_back(r);
      }
      if (records.empty())
        throw InputError("profile '" + profile + "' has no GMA record with a description");
    }
  } catch (const ZError& e) {
    throw InputError(std::string(gmw ? "GMW file '" + *gmw + "'" : "profile '" + profile + "'") +
                     ": " + e.what());
  }
  return records;
}

// Shows the form modally without a display and plays the command line's window steps on it
// (--controls: prints the names the steps take instead). The form's modal result.
TModalResult PlayWindow(TForm& form, const TWindowSteps& steps, bool listControls) {
  TWindowScript script(steps);
#ifdef ZEZIVO_HAVE_QT
  // Only a Qt build can draw a form into a PNG, so only there does the script get a function for
  // its screenshot steps.
  script.SetScreenshotter([](TForm& f, const std::string& path) { RenderFormToPng(f, path); });
#endif
  // Windows the form opens itself (the chart dialog, the picture editor) take the steps
  // after the click that opened them.
  const TPlayedModal played = PlayModal(form, script, {.List = listControls});
  // What was gathered is printed first and the step error thrown last, so the paths of pictures
  // already made still come out when a later step fails.
  if (listControls) std::printf("%s", played.Controls.c_str());
  const std::string& error = played.Error;
  const TModalResult result = played.Result;
  for (const std::string& shot : script.Screenshots()) std::printf("%s\n", shot.c_str());
  if (!error.empty()) throw UsageError(error);
  return result;
}

// The variants as the window list saves them: GMW_0 … and the list's section.
void SaveGmwFile(const std::string& path, const std::vector<TGmaRecord>& records,
                 const std::string& profile) {
  // The list is put together in memory and gets its file name just before it is written, so
  // sections of a file already at `path` are not merged in.
  TBigIniFile ini = TBigIniFile::FromText("");
  for (std::size_t n = 0; n < records.size(); ++n)
    WriteGmaRecord(records[n], "GMW_" + std::to_string(n), ini);
  ini.WriteString("GMA WINDOWS", "PROFILENAME", ExtractFileName(profile));
  // Must equal the number of GMW sections written above, since SampleRecords reads back exactly
  // that many.
  ini.WriteInteger("GMA WINDOWS", "COUNT", static_cast<int>(records.size()));
  ini.SetFileName(path);
  ini.UpdateFile();
}

}  // namespace

// After a common start there are two ways: with --wizard the form is played and its print callback
// yields the sheet, otherwise the sheet is laid out and built here. The direct way returns kExitOk
// or throws; a wizard closed with anything but mrOk gives kExitInput.
int SamplesCommand(const TModule& module, const std::vector<std::string>& all) {
  std::vector<std::string> argv;
  TWindowSteps steps;
  try {
    // Leaves in `argv` the arguments that are not window steps, and only those are handed to
    // TArgs.
    steps = ParseWindowSteps(all, {}, argv);
  } catch (const ZWindowStepError& e) {
    throw UsageError(e.what());
  }
  bool wizard = false, controls = false;
  TPrintTarget t;
  std::string image;
  std::optional<std::string> gmw, header;
  double tileMm = kSmallTileMm, gapMm = kDefaultGapMm;
  double pageMm = kLetterPageMm;
  // A roll's width is known only after asking the module, so --page roll just sets this flag and
  // `pageMm` is filled in later. The other forms of --page clear it again, so the last --page
  // wins.
  bool roll = false;
  TArgs args("samples", argv);
  while (!args.Done()) {
    const std::string a = args.Next();
    if (SharedOption(args, a, t)) continue;
    if (a == "--gmw") {
      gmw = args.Value(a);
    } else if (a == "--tile") {
      const std::string v = args.Value(a);
      // The three words stand for fixed widths and any other text is read as millimetres: 75 gives
      // 75.0. The longer option text passed along makes the error for a misspelt word list the
      // choices.
      tileMm = v == "small"    ? kSmallTileMm
               : v == "medium" ? kMediumTileMm
               : v == "large"  ? kLargeTileMm
                               : LengthOption(a + " (small, medium, large or millimetres)", v);
    } else if (a == "--gap") {
      gapMm = RealOption(a, args.Value(a), 0, 100000);
    } else if (a == "--page") {
      const std::string v = args.Value(a);
      if (v == "letter") {
        pageMm = kLetterPageMm;
        roll = false;
      } else if (v == "roll") {
        roll = true;
      } else {
        pageMm = LengthOption(a + " (letter, roll or millimetres)", v);
        roll = false;
      }
    } else if (a == "--header") {
      header = args.Value(a);
    } else if (a == "--wizard") {
      wizard = true;
    } else if (a == "--controls") {
      // Listing the controls needs the form, so --controls switches the wizard on as well.
      wizard = controls = true;
    } else if (!a.empty() && a[0] == '-') {
      args.Unknown(a);
    } else if (image.empty()) {
      image = a;
    } else {
      throw UsageError("samples takes one image, not '" + image + "' and '" + a + "'");
    }
  }
  if (image.empty()) throw UsageError("samples needs an IMAGE");
  // Without a window the steps would have no effect, so they are refused rather than dropped
  // silently.
  if (!steps.empty() && !wizard) throw UsageError("window steps (--click, --set …) need --wizard");
  // A printer file or queue is demanded only when the command would otherwise deliver nothing; a
  // PNG or the wizard is enough.
  CheckTarget("samples", t, !t.sheetPng && !wizard);
  image = CheckInputFile("image", image, TFileKind::Image);
  if (gmw) gmw = CheckInputFile("GMW file", *gmw, TFileKind::Any);
  if (header) header = CheckInputFile("header picture", *header, TFileKind::Image);

  // The preview and the wizard's link work on parts of this object, so it is declared before them
  // and destroyed after them.
  TColourUnits units;
  units.profiles.LoadProfile(t.profile, false, 0.0);
  ImagePreview preview(units.transform, units.conversions);
  try {
    preview.SetPreviewImage(LoadImageFile(image));
  } catch (const ZError& e) {
    throw InputError("image '" + image + "': " + e.what());
  }
  // The callbacks below capture this list by reference and index into it, so it must stay alive
  // and unchanged; its order is the order of the tiles.
  const std::vector<TGmaRecord> records = SampleRecords(gmw, t.profile);

  double mediaMm = 0;
  if (roll || wizard) {
    // The roll is the media width of the driver's settings (millimetres).
    const TPluginApi api(module);
    api.Initialize_Plugin();
    // Zero stands for an unknown width. Text that std::stod cannot read throws, which is swallowed
    // and leaves the 0; a roll page then falls back to kUnknownRollMm, while the wizard is told 0.
    double media = 0;
    try {
      media = std::stod(api.GetItem(kItemMediaWidth));
    } catch (...) {
    }
    mediaMm = media;
    if (roll) pageMm = media > 0 ? media : kUnknownRollMm;
  }
  if (wizard) {
    // The wizard as the soft proof opens it, on the records given; its print is the module's.
    TSampleWizardLink link;
    link.VisibleRecords = [&] { return records; };
    link.WindowFolder = HostDir();
    link.SaveVariants = [&](const std::string& path) {
      SaveGmwFile(path, records, t.profile);
      std::printf("%s\n", path.c_str());
      return true;
    };
    link.Preview = &preview;
    link.Transform = &units.transform;
    link.Conversions = &units.conversions;
    // Millimetres to whole micrometres: 1066.8 becomes 1066800. Rounding matters because the
    // product can fall just below the whole number and would lose one if cut off.
    link.MediaWidthUm = static_cast<int32_t>(std::lround(mediaMm * 1000));
    link.Chart = {&units.boundary, &units.conversions, t.profile, HostDir(), {}};
    // The wizard's print is only noted here and carried out after the form has closed. If it
    // prints more than once the last sheet counts, and its horizontal resolution serves for both
    // axes.
    std::optional<TBitmap> printed;
    int printedDpi = 0;
    link.Print = [&](int, const TBitmap& sheet, int xdpi, int) {
      printed = sheet;
      printedDpi = xdpi;
    };
    // The wizard plays the steps; a window it opens itself (the chart dialog, the picture
    // editor) takes the steps after the click that opened it.
    bool wizardShown = false;
    link.ShowModal = [&](TForm& form) {
      // Only the first form starts a script. A form shown later runs its own ShowModal inside the
      // script already playing; a second PlayWindow would start the steps from the beginning.
      if (wizardShown) return form.ShowModal();
      wizardShown = true;
      // The header goes in before the steps are played, so a step can still change it or clear the
      // box.
      if (auto* wiz = dynamic_cast<Tfprintwiz*>(&form); wiz && header) {
        wiz->imgHeader->SetPicture(StretchToHeader(LoadImageFile(*header)));
        wiz->cbHeader->SetChecked(true);
      }
      return PlayWindow(form, steps, controls);
    };
    const TModalResult result = RunSampleWizard(link);
    // Listing the names is the whole task then, so the way the window was closed does not make it
    // a failure.
    if (controls) return kExitOk;
    if (printed) {
      SaveSheetPng(t, *printed, units.conversions, printedDpi);
      if (t.output || t.queue) PrintSheet(module, t, *printed, printedDpi, "Samples");
    }
    return result == mrOk ? kExitOk : kExitInput;
  }
  // Lengths are in millimetres and the preview size in pixels. The layout only needs to know
  // whether there is a header; the picture itself is loaded further down.
  TSampleLayoutInput li{
      preview.Width(), preview.Height(),  static_cast<int>(records.size()), tileMm, gapMm,
      pageMm,          header.has_value()};
  TSampleSheetInput in;
  in.Layout = ComputeSampleLayout(li);
  in.PreviewWidth = preview.Width();
  in.PreviewHeight = preview.Height();
  for (const TGmaRecord& r : records) in.Descriptions.push_back(r.Desc.str());
  in.Thumbnail = [&](int k) { return preview.RenderPrinterSimulation(records[k]); };
  if (header) in.Header = StretchToHeader(LoadImageFile(*header));
  // For a profile /p/Glossy.icc without --gmw this is /p/Glossy, which goes into the title; the
  // job name below reduces it to "Samples Glossy".
  const std::string run = gmw ? *gmw : ChangeFileExt(t.profile, "");
  in.Title = SampleTitleText(run, SampleSheetTime());
  const std::optional<TBitmap> sheet = BuildSampleSheet(in, units.conversions);
  if (!sheet) throw InputError(kSheetFailedMessage);
  const int dpi = SampleSheetDpi(in.Layout, tileMm).value_or(kMinTileWidth);
  Note("zezivo: %d samples, %d x %d tiles, %d x %d pixels (%.1f x %.1f mm)\n",
       static_cast<int>(records.size()), in.Layout.Columns, in.Layout.Rows, sheet->Width(),
       sheet->Height(), in.Layout.TotalWidthMm, in.Layout.TotalHeightMm);
  // The PNG is written before printing, so it exists even when the print job throws.
  SaveSheetPng(t, *sheet, units.conversions, dpi);
  if (t.output || t.queue)
    PrintSheet(module, t, *sheet, dpi, "Samples " + ExtractFileName(ChangeFileExt(run, "")));
  return kExitOk;
}

// The hue is what everything here turns on: --anchor is translated into degrees, and the dialog
// starts from the hue if there is one. The direct way names the chart, builds it, and then saves,
// prints and lists it as asked.
int ChartCommand(const TModule& module, const std::vector<std::string>& all) {
  std::vector<std::string> argv;
  TWindowSteps steps;
  try {
    steps = ParseWindowSteps(all, {}, argv);
  } catch (const ZWindowStepError& e) {
    throw UsageError(e.what());
  }
  bool dialog = false, controls = false;
  TPrintTarget t;
  std::optional<double> hue;
  std::optional<std::string> anchor, name;
  bool list = false;
  TArgs args("chart", argv);
  std::vector<std::string> anchorNames;
  for (const TChartAnchor& c : ChartAnchors()) anchorNames.push_back(c.Name);
  while (!args.Done()) {
    const std::string a = args.Next();
    if (SharedOption(args, a, t)) continue;
    if (a == "--hue") {
      hue = RealOption(a, args.Value(a), 0, 360);
    } else if (a == "--anchor") {
      anchor = args.Value(a);
      bool known = false;
      for (const std::string& n : anchorNames) known = known || n == *anchor;
      if (!known) {
        std::string hint;
        // The hint stays empty when Suggest finds no similar name.
        if (auto s = Suggest(*anchor, anchorNames)) hint = " (did you mean '" + *s + "'?)";
        throw UsageError("--anchor: '" + *anchor + "' is not one of " + JoinChoices(anchorNames) +
                         hint);
      }
    } else if (a == "--name") {
      name = args.Value(a);
    } else if (a == "--list") {
      list = true;
    } else if (a == "--dialog") {
      dialog = true;
    } else if (a == "--controls") {
      dialog = controls = true;
    } else {
      args.Unknown(a);
    }
  }
  if (!steps.empty() && !dialog) throw UsageError("window steps (--click, --set …) need --dialog");
  if (hue.has_value() && anchor.has_value())
    throw UsageError("chart takes --hue DEG or --anchor NAME, not both");
  // The dialog may open without a hue because one can be chosen in it; the direct way has no such
  // chance.
  if (!dialog && !hue && !anchor) throw UsageError("chart needs --hue DEG or --anchor NAME");
  // A spot colour list counts as a result too, so --list needs no printer destination.
  CheckTarget("chart", t, !list && !t.sheetPng && !dialog);
  // From here on a run without the dialog has a hue, which the uses of `*hue` below depend on.
  if (anchor) {
    for (const TChartAnchor& c : ChartAnchors())
      if (c.Name == *anchor) hue = c.HueDegrees;
  }
  if (dialog) {
    // The dialog as the wizard opens it; its print is the module's, its lists go to the host
    // folder.
    TColourUnits units;
    units.profiles.LoadProfile(t.profile, false, 0.0);
    TColourChartContext context{&units.boundary, &units.conversions, t.profile, HostDir(), {}};
    // As in SamplesCommand, the sheet is kept and dealt with after the dialog closes. The
    // resolution offered to the callback is ignored in favour of kChartPrintDpi.
    std::optional<TBitmap> printed;
    context.Print = [&](int, const TBitmap& sheet, int, int) { printed = sheet; };
    Tfcolchart form(context);
    if (hue) form.SetHue(*hue);
    const TModalResult result = PlayWindow(form, steps, controls);
    (void)result;
    if (controls) return kExitOk;
    if (printed) {
      SaveSheetPng(t, *printed, units.conversions, kChartPrintDpi);
      if (t.output || t.queue) PrintSheet(module, t, *printed, kChartPrintDpi, "Color chart");
    }
    if (!form.LastListPath().empty()) std::printf("%s\n", form.LastListPath().c_str());
    return kExitOk;
  }
  // The standard colour the hue selects, as the dialog's combo box follows it.
  const std::string anchorName =
      ChartAnchors()[static_cast<std::size_t>(NearestChartAnchor(*hue))].Name;
  if (!name) {
    // The hue lies between 0 and 360, so the rounded text has at most three digits. With
    // Glossy.icc, a hue of 62.4 and Orange as the nearest standard colour, the name becomes
    // "Glossy_Orange_(62)".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", *hue);
    name = ChangeFileExt(ExtractFileName(t.profile), "") + "_" + anchorName + "_(" + buf + ")";
  }
  // The name becomes a file name only with --list, so only then is it checked, and before the
  // chart is computed.
  if (list) {
    if (const std::optional<std::string> problem = ChartNameProblem(*name))
      throw UsageError("--name: " + *problem);
  }
  TColourUnits units;
  units.profiles.LoadProfile(t.profile, false, 0.0);
  const TColourChart chart =
      BuildColourChart(kChartPrintWidth, kChartPrintHeight, *name, true, list, *hue * kDegree,
                       units.boundary, units.conversions);
  Note("zezivo: colour chart \"%s\" at hue %.2f, chroma up to %.1f\n", name->c_str(), *hue,
       chart.MaxChroma);
  SaveSheetPng(t, chart.Picture, units.conversions, kChartPrintDpi);
  if (t.output || t.queue) PrintSheet(module, t, chart.Picture, kChartPrintDpi, *name);
  if (list) {
    // This first value is for the error message; on success it is replaced by the path that
    // SaveSpotColourList returns.
    std::string path = SpotColourFolder(HostDir()) + *name + ".ini";
    try {
      path = SaveSpotColourList(HostDir(), *name, chart.List);
    } catch (const ZError& e) {
      throw InputError("spot colour list '" + path + "': " + e.what());
    }
    std::printf("%s\n", path.c_str());
  }
  return kExitOk;
}

}  // namespace zezivo::host
