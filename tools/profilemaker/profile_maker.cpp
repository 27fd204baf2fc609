#include "tools/profilemaker/profile_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/gma_intents.h"
#include "color/usegment.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "tools/profilemaker/intent_fit.h"
#include "tools/profilemaker/printer_gamut.h"
#include "tools/profilemaker/surface_fit.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {
namespace {

// UCR settings the profile recommends: the dialog's "None" preset. The table already holds the
// inks that print each colour with the black it chose; moving black onto the colour inks
// through the per-ink lightness tables darkens the colour (a mid grey by about 10 L*), so the
// table's inks go to the printer as they are.
constexpr double kUcrX1 = 1.0, kUcrY1 = 0.5, kUcrX2 = 1.0, kUcrY2 = 0.0;

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Random inks within the ink limit, from a fixed seed (the figures are repeatable).
std::vector<TCmyk> SampleInks(int count, double maxInk) {
  std::mt19937 rng(20061222u);
  std::vector<TCmyk> out;
  out.reserve(std::size_t(std::max(count, 0)));
  while (int(out.size()) < count) {
    TCmyk x;
    for (double& v : x) v = double(rng()) / 4294967296.0;
    if (x[0] + x[1] + x[2] + x[3] <= maxInk) out.push_back(x);
  }
  return out;
}

// A text the profile stores as an INI value cannot hold a line break.
void CheckValueText(const char* what, const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos)
    throw ZInputError(std::string(what) + " holds a line break, which a profile cannot store");
}

}  // namespace

TProfileReport MakeProfile(const TMeasurementSet& set, const TMakeProfileOptions& options) {
  if (options.OutputPath.empty()) throw ZInputError("no output file for the profile");
  // Everything that can refuse the job does so before the long work: the texts that become
  // profile values, then the measurements themselves.
  CheckValueText("the description", options.Description);
  CheckValueText("the measurement file's name", options.SourceName);
  CheckValueText("the measurement file's DESCRIPTOR", set.Descriptor);
  CheckMeasurementSet(set, options.SourceName);
  // The output folder first: a folder that cannot be made fails before the long work.
  const std::string folder = ExtractFilePath(options.OutputPath);
  if (!folder.empty() && !ForceDirectories(folder))
    throw ZSystemError("Cannot create the folder \"" + folder + "\" for the profile");
  TProfileReport report;
  report.IccPath = options.OutputPath;
  report.LutPath = ChangeFileExt(options.OutputPath, ".LUT");
  report.Patches = int(set.Patches.size());
  const auto stage = [&](const char* name) {
    if (options.Stage) options.Stage(name);
  };

  stage("fitting the printer model");
  const PrinterModel model = PrinterModel::Fit(set.Patches);
  report.YuleNielsenN = model.YuleNielsenN();
  report.Fit = SummariseErrors(FitErrors(model, set.Patches));

  const TVector3 paper = model.PaperXyz();
  report.PaperWhite = {paper[0] / paper[1], 1.0, paper[2] / paper[1]};
  const TPatch* darkest = &set.Patches.front();
  double maxInk = 0.0;
  for (const TPatch& p : set.Patches) {
    if (p.Xyz[1] < darkest->Xyz[1]) darkest = &p;
    maxInk = std::max(maxInk, p.Cmyk[0] + p.Cmyk[1] + p.Cmyk[2] + p.Cmyk[3]);
  }
  if (maxInk < 1.0) throw ZInputError("the measurements hold no patch with a full ink coverage");
  report.MaxInkPercent = std::round(maxInk * 1000.0) / 10.0;
  report.BlackPoint = {darkest->Xyz[0] / paper[1], darkest->Xyz[1] / paper[1],
                       darkest->Xyz[2] / paper[1]};

  // The printer side of the appearance model, set up as the driver does from these points.
  Ciecam97s cam;
  ColourConversions conversions(cam);
  conversions.SetPrinterPoints(report.PaperWhite, report.BlackPoint);
  const PrinterAppearance printer(model, cam.Viewing(kCamLab));
  report.BlackJ = CamForward(printer.Viewing(), report.BlackPoint)[0];

  stage("building the colour table");
  TTableOptions tableOptions;
  tableOptions.MaxInk = maxInk;
  tableOptions.Threads = options.Threads;
  std::vector<TVector3> samples;
  TInkTable table = BuildProfileTable(printer, tableOptions, &samples);
  // The nodes round the surface fitted so that the table's interpolation prints the surface
  // (the printer's solids and overprints) as it is.
  stage("fitting the table at the gamut surface");
  TSurfaceFitOptions surfaceOptions;
  surfaceOptions.Threads = options.Threads;
  report.Surface = FitTableAtSurface(printer, table, surfaceOptions);
  report.InGamutNodes = table.InGamutCount;
  // Data that passed the checks can still describe a printer whose colours the table cannot
  // reach; such a profile would print blank pages.
  if (report.InGamutNodes == 0)
    throw ZInputError(options.SourceName +
                      ": no node of the colour table is printable with "
                      "these measurements; they cannot make a profile");
  report.Smoothness = MeasureSmoothness(table);

  stage("measuring the gamut boundary");
  // Gamut boundary of the printable colours.
  TGamutGrid grid = BuildPrinterGamut(printer, samples, maxInk, report.BlackJ, options.Threads);
  TGamutHeader header;
  header.BlackJ = float(report.BlackJ);
  header.Grid = &grid;
  // The intents are computed on the boundary as the driver and the editor read it back.
  std::vector<uint8_t> stream;
  WriteGamutStream(header, stream);
  TGamutGrid stored;
  TGamutHeader storedHeader;
  storedHeader.Grid = &stored;
  ReadGamutStream(storedHeader, stream);

  const TBlackGeneration bg = MakeBlackGeneration(set.Patches);
  report.BlackGeneration = bg;

  stage("checking the table against the model");
  // Quality figures through the table exactly as the driver reads it.
  std::vector<double> errors;
  for (const TPatch& p : set.Patches) {
    const TVector3 rel = {p.Xyz[0] / paper[1], p.Xyz[1] / paper[1], p.Xyz[2] / paper[1]};
    const TCmyk inks = table.Lookup(CamForward(printer.Viewing(), rel));
    errors.push_back(
        DeltaE2000(PaperRelativeLab(p.Xyz, paper), PaperRelativeLab(model.Xyz(inks), paper)));
  }
  report.RoundTripPatches = SummariseErrors(errors);
  const std::vector<TCmyk> drawn = SampleInks(options.RoundTripSamples, maxInk);
  errors.assign(drawn.size(), 0.0);
  ParallelFor(int(drawn.size()), options.Threads, [&](int i) {
    const TCmyk& x = drawn[std::size_t(i)];
    const TCmyk inks = table.Lookup(printer.Jab(x));
    errors[std::size_t(i)] =
        DeltaE2000(PaperRelativeLab(model.Xyz(x), paper), PaperRelativeLab(model.Xyz(inks), paper));
  });
  report.RoundTripModel = SummariseErrors(errors);

  stage("writing the files");
  // The table file.
  TTableHeaderInfo info;
  info.PaperWhite = report.PaperWhite;
  info.BlackPoint = report.BlackPoint;
  info.MaxInkPercent = report.MaxInkPercent;
  info.PatchCount = report.Patches;
  info.Fit = report.Fit;
  info.YuleNielsenN = report.YuleNielsenN;
  const std::string tableBytes = ProfileTableFileBytes(table, info);

  // The profile INI, written from nothing so that the same input gives the same bytes.
  TBigIniFile ini = TBigIniFile::FromText("");
  const std::string source = ExtractFileName(options.SourceName);
  std::string desc = options.Description;
  if (desc.empty()) desc = !set.Descriptor.empty() ? set.Descriptor : ChangeFileExt(source, "");
  if (desc.empty()) desc = "Measured CMYK";
  const std::string media = !set.Descriptor.empty() ? set.Descriptor : ChangeFileExt(source, "");

  ini.WriteString("Search Info", "Profile_Catagory", "CLR");
  ini.WriteBool("Search Info", "Generic_Profile", true);
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteString("Search Info", "INK_Set", "CMYK");
  ini.WriteString("Search Info", "INK_Catagory", "Process CMYK");
  ini.WriteString("Search Info", "MEDIA_Catagory", media);
  ini.WriteString("Search Info", "Output_Catagory", "NORMAL");

  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  ini.WriteString("PrintedSettings", "UCR_X1", Fixed(kUcrX1, 4));
  ini.WriteString("PrintedSettings", "UCR_Y1", Fixed(kUcrY1, 4));
  ini.WriteString("PrintedSettings", "UCR_X2", Fixed(kUcrX2, 4));
  ini.WriteString("PrintedSettings", "UCR_Y2", Fixed(kUcrY2, 4));
  ini.WriteInteger("PrintedSettings", "UCR_MaxInk", int(std::lround(maxInk * 255.0)));
  ini.WriteInteger("PrintedSettings", "UCR_MODE", 0);
  ini.WriteInteger("PrintedSettings", "Inkset", 0);

  ini.WriteString("Profile Info", "Profile_Desc", desc);
  ini.WriteString("Profile Info", "Ink_Set", "CMYK");
  ini.WriteString("Profile Info", "Ink_Type", "Process");
  ini.WriteString("Profile Info", "Ink_Code", "CMYK");
  ini.WriteString("Profile Info", "Ink_Name", "Cyan, Magenta, Yellow, Black");
  ini.WriteString("Profile Info", "Media_Type", "Measured");
  ini.WriteString("Profile Info", "Media_Desc", media);
  ini.WriteString("Profile Info", "Media_Name", source.empty() ? media : source);
  ini.WriteString("Profile Info", "Res", "Normal");
  ini.WriteString("Profile Info", "DPI", "720 x 720");

  ini.WriteString("Lookup Tables", "CIECAM97LUT", ExtractFileName(report.LutPath));

  const char* xyzKeys[3] = {"Xn", "Yn", "Zn"};
  for (int i = 0; i < 3; ++i) {
    ini.WriteString("WhitePoint", xyzKeys[i], Fixed(report.PaperWhite[std::size_t(i)], 6));
  }
  for (int i = 0; i < 3; ++i) {
    ini.WriteString("BlackPoint", xyzKeys[i], Fixed(report.BlackPoint[std::size_t(i)], 6));
  }

  SaveGamutToIni(ini, header);

  // The four records fitted to this printer, in the sections of the quick intents.
  const TIntentFit intents = FitIntentRecords(stored, storedHeader.BlackJ, printer, maxInk, &table);
  for (int i = 0; i < 4; ++i)
    WriteGmaRecord(intents.Records[std::size_t(i)], QuickIntentSection(TQuickIntent(i)), ini);

  for (int i = 0; i < 8; ++i)
    ini.WriteString("Black Generation", kBlackGenerationKeys[i],
                    JoinTable(bg.Tables[std::size_t(i)]));

  ini.WriteString("Profile Maker", "Source", source);
  ini.WriteInteger("Profile Maker", "Patches", report.Patches);
  ini.WriteString("Profile Maker", "Yule_Nielsen_N", Fixed(report.YuleNielsenN, 2));
  ini.WriteString("Profile Maker", "Max_Ink_Percent", Fixed(report.MaxInkPercent, 1));
  ini.WriteString("Profile Maker", "Fit_DE2000_Mean", Fixed(report.Fit.Mean, 3));
  ini.WriteString("Profile Maker", "Fit_DE2000_Median", Fixed(report.Fit.Median, 3));
  ini.WriteString("Profile Maker", "Fit_DE2000_P95", Fixed(report.Fit.P95, 3));
  ini.WriteString("Profile Maker", "Fit_DE2000_Max", Fixed(report.Fit.Max, 3));
  ini.WriteString("Profile Maker", "RoundTrip_DE2000_Median",
                  Fixed(report.RoundTripModel.Median, 3));
  ini.WriteString("Profile Maker", "RoundTrip_DE2000_P95", Fixed(report.RoundTripModel.P95, 3));
  ini.WriteInteger("Profile Maker", "InGamut_Nodes", report.InGamutNodes);
  // The profile and its table replace the old pair together (the profile first, the table
  // last, both written in full before either is renamed).
  CommitProfileFiles(report.IccPath, ini.Text(), report.LutPath, tableBytes);
  return report;
}

}  // namespace zezivo
