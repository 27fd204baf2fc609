// How far a profile of the profile maker reaches into the printer's colours, judged by an
// independent prediction of the print: the inks a job's table gives a display colour (the
// monitor model, the gamut mapping of one GMA record, the profile's table, black generation,
// ink limit and ink curves, exactly as INSPECT follows them) are turned into CIELAB by a peer
// profile of the same measurement file (Argyll's colprof), read with Little CMS. Our own
// printer model is never asked what the inks print.
//
//   colour_reach OUR.icc PEER.icc MEASUREMENTS.ti3 [--nodes]
//
// For every GMA section of our profile it prints, for the display red, green, blue, cyan,
// magenta and yellow: the printed CIELAB (media-relative), its hue against the display
// colour's CIELAB hue (in degrees, for the six in turn), and its chroma as a share of the printer's
// largest measured chroma at the printed hue (the edge of the measured colours' a*b* hull,
// media-relative). Beside them the same for Little CMS's perceptual intent from the display into
// the peer profile. Beside each primary of GMA_0, to show where its chroma goes, our own model's
// view (never used for the figures): the mapped colour, and what the table's interpolated inks
// print; with --nodes also the eight table nodes the lookup interpolates between. Then the
// accuracy: display colours of a 16-step RGB grid that the printer can print (the peer's
// relative-colorimetric round trip within ΔE2000 1) through each section, ΔE2000 median and 95 %,
// beside Little CMS's relative colorimetric intent. Last the smoothness of the job's table: the
// largest ink step between neighbours of a 52-step RGB grid.
//
// The display is our monitor model made into an ICC profile (its primaries, white and
// gamma), so that the peer and we start from the same display colours.
// scripts/measure-colour-reach.sh makes the profiles and runs this for every file.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/colour_listing.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"
#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/intent_fit.h"
#include "tools/profilemaker/printer_model.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct TPrimary {
  const char* name;
  int r, g, b;
};
constexpr TPrimary kPrimaries[6] = {{"red", 255, 0, 0},       {"green", 0, 255, 0},
                                    {"blue", 0, 0, 255},      {"cyan", 0, 255, 255},
                                    {"magenta", 255, 0, 255}, {"yellow", 255, 255, 0}};

double HueDegrees(const cmsCIELab& lab) {
  double h = std::atan2(lab.b, lab.a) * 180.0 / kPi;
  return h < 0 ? h + 360.0 : h;
}
double Chroma(const cmsCIELab& lab) {
  return std::hypot(lab.a, lab.b);
}
double HueDifference(double h1, double h2) {
  double d = std::fabs(h1 - h2);
  return d > 180.0 ? 360.0 - d : d;
}

// Our monitor model as an ICC display profile.
cmsHPROFILE DisplayProfile(const TMonitorModel& m) {
  const auto xy = [](double X, double Y, double Z) {
    const double s = X + Y + Z;
    return cmsCIExyY{X / s, Y / s, 1.0};
  };
  const TMatrix3& M = m.RgbToXyz;
  const cmsCIExyY white = xy(m.DisplayWhite[0], m.DisplayWhite[1], m.DisplayWhite[2]);
  const cmsCIExyYTRIPLE primaries = {xy(M[0], M[3], M[6]), xy(M[1], M[4], M[7]),
                                     xy(M[2], M[5], M[8])};
  cmsToneCurve* curves[3];
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(nullptr, m.Gamma[std::size_t(i)]);
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  for (cmsToneCurve* c : curves) cmsFreeToneCurve(c);
  return p;
}

// Media-relative CIELAB of measured XYZ: the paper adapted to D50 (Bradford), as a
// relative-colorimetric profile sees it.
cmsCIELab MediaRelativeLab(const cmsCIEXYZ& xyz, const cmsCIEXYZ& paper) {
  static const double B[3][3] = {
      {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  static const double Bi[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                  {0.4323053, 0.5183603, 0.0492912},
                                  {-0.0085287, 0.0400428, 0.9684867}};
  const auto mul = [](const double m[3][3], const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  };
  const double d50[3] = {cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z};
  const double pw[3] = {paper.X, paper.Y, paper.Z};
  const double c[3] = {xyz.X, xyz.Y, xyz.Z};
  double rp[3], rd[3], rc[3], out[3];
  mul(B, pw, rp);
  mul(B, d50, rd);
  mul(B, c, rc);
  for (int i = 0; i < 3; ++i) rc[i] *= rd[i] / rp[i];
  mul(Bi, rc, out);
  const cmsCIEXYZ adapted = {out[0], out[1], out[2]};
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &adapted);
  return lab;
}

struct TMeasurements {
  std::vector<cmsCIELab> Lab;  // media-relative
};

// The measured colours of a .ti3 file, made media-relative against its paper (all inks 0).
TMeasurements ReadTi3(const std::string& path) {
  const TMeasurementSet set = ReadCgatsFile(path);
  cmsCIEXYZ paper{0, 0, 0};
  double paperInk = 1e9;
  for (const TPatch& p : set.Patches) {
    const double ink = p.Cmyk[0] + p.Cmyk[1] + p.Cmyk[2] + p.Cmyk[3];
    if (ink < paperInk || (ink == paperInk && p.Xyz[1] > paper.Y)) {
      paperInk = ink;
      paper = {p.Xyz[0], p.Xyz[1], p.Xyz[2]};
    }
  }
  TMeasurements m;
  for (const TPatch& p : set.Patches)
    m.Lab.push_back(MediaRelativeLab({p.Xyz[0], p.Xyz[1], p.Xyz[2]}, paper));
  return m;
}

// The colour units as `zezivo colour` sets them up for a profile.
class OurPipeline {
 public:
  explicit OurPipeline(const std::string& path) : path_(std::filesystem::absolute(path).string()) {
    boundary_.BuildRgbGamut(conversions_);
    profiles_.LoadProfile(path_, true, 0.0);
    TProfileSettings settings;
    profiles_.ApplyProfileInfo(settings, path_);
    curves_.SetUcrSettings(settings.UcrSettings);
  }
  void Select(const std::string& section) {
    transform_.ReadGmaSection(transform_.CurrentGma, section, path_);
    transform_.ActivateGma();
  }
  // The inks a job's table node of this display colour prints: K, C, M, Y 0..255.
  std::array<int, 4> Inks(int r, int g, int b) const {
    const TInspectResult x = Inspect(r, g, b);
    std::array<int, 4> out;
    for (int i = 0; i < 4; ++i) out[std::size_t(i)] = 255 - x.Planes[std::size_t(i)];
    return out;
  }
  TInspectResult Inspect(int r, int g, int b) const {
    return InspectColour(r, g, b, conversions_, transform_, table_, curves_);
  }
  const TMonitorModel& Monitor() const { return conversions_.Monitor(); }
  const TProfileTable& Table() const { return table_; }

 private:
  class Store : public TProfileTableStore {
   public:
    explicit Store(TProfileTable& t) : t_(t) {}
    void ClearProfileTable() override { t_.Clear(); }
    void LoadProfileTable(const std::string& f) override { t_.Load(f); }

   private:
    TProfileTable& t_;
  };
  std::string path_;
  Ciecam97s cam_;
  ColourConversions conversions_{cam_};
  GamutBoundary boundary_;
  GamutTransform transform_{boundary_, &conversions_};
  InkCurves curves_;
  TProfileTable table_;
  Store store_{table_};
  std::unique_ptr<TRegistry> registry_;
  std::unique_ptr<SystemPaths> paths_;
  ProfileInfo profiles_{[this]() -> const SystemPaths& {
                          if (!paths_) {
                            registry_ = std::make_unique<TRegistry>();
                            paths_ = std::make_unique<SystemPaths>(*registry_);
                          }
                          return *paths_;
                        },
                        transform_, curves_, &store_};
};

struct TPeer {
  cmsHPROFILE display, printer, lab;
  cmsHTRANSFORM inksToLab, displayToLab, perceptual, relative, labToInks;
  TPeer(const TMonitorModel& monitor, const std::string& iccPath) {
    display = DisplayProfile(monitor);
    printer = cmsOpenProfileFromFile(iccPath.c_str(), "r");
    if (printer == nullptr) throw std::runtime_error("cannot read peer profile " + iccPath);
    lab = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    inksToLab = cmsCreateTransform(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                   INTENT_RELATIVE_COLORIMETRIC, flags);
    displayToLab = cmsCreateTransform(display, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                      INTENT_RELATIVE_COLORIMETRIC, flags);
    perceptual =
        cmsCreateTransform(display, TYPE_RGB_DBL, printer, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, flags);
    relative = cmsCreateTransform(display, TYPE_RGB_DBL, printer, TYPE_CMYK_DBL,
                                  INTENT_RELATIVE_COLORIMETRIC, flags);
    labToInks = cmsCreateTransform(lab, TYPE_Lab_DBL, printer, TYPE_CMYK_DBL,
                                   INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!inksToLab || !displayToLab || !perceptual || !relative || !labToInks)
      throw std::runtime_error("Little CMS cannot make the transforms");
  }
  ~TPeer() {
    for (cmsHTRANSFORM t : {inksToLab, displayToLab, perceptual, relative, labToInks})
      cmsDeleteTransform(t);
    for (cmsHPROFILE p : {display, printer, lab}) cmsCloseProfile(p);
  }
  // Inks 0..255 in our order K, C, M, Y.
  cmsCIELab Print(const std::array<int, 4>& kcmy) const {
    const double cmyk[4] = {kcmy[1] * 100.0 / 255.0, kcmy[2] * 100.0 / 255.0,
                            kcmy[3] * 100.0 / 255.0, kcmy[0] * 100.0 / 255.0};
    cmsCIELab lab;
    cmsDoTransform(inksToLab, cmyk, &lab, 1);
    return lab;
  }
  cmsCIELab PrintCmyk(const double cmyk[4]) const {
    cmsCIELab lab;
    cmsDoTransform(inksToLab, cmyk, &lab, 1);
    return lab;
  }
  cmsCIELab Display(int r, int g, int b) const {
    const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
    cmsCIELab lab;
    cmsDoTransform(displayToLab, rgb, &lab, 1);
    return lab;
  }
  cmsCIELab Through(cmsHTRANSFORM t, int r, int g, int b) const {
    const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
    double cmyk[4];
    cmsDoTransform(t, rgb, cmyk, 1);
    return PrintCmyk(cmyk);
  }
  // The peer's own round trip of a colour: relative colorimetric into the inks and back.
  cmsCIELab RoundTrip(const cmsCIELab& lab) const {
    double cmyk[4];
    cmsDoTransform(labToInks, &lab, cmyk, 1);
    return PrintCmyk(cmyk);
  }
};

struct TStats {
  double median = 0, p95 = 0;
  int count = 0;
};
TStats Summarise(std::vector<double> v) {
  TStats s;
  s.count = int(v.size());
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const auto rank = [&](double p) {
    return v[std::min(v.size() - 1, std::size_t(std::ceil(p * double(v.size()))) - 1)];
  };
  s.median = rank(0.5);
  s.p95 = rank(0.95);
  return s;
}

int Run(const std::string& ours, const std::string& peerPath, const std::string& ti3,
        bool showNodes) {
  OurPipeline pipeline(ours);
  const TPeer peer(pipeline.Monitor(), peerPath);
  const TMeasurements measured = ReadTi3(ti3);
  // Our own model of the same measurements, set up as the profile maker sets it up; only to
  // show where the chroma goes, never for the figures.
  const TMeasurementSet set = ReadCgatsFile(ti3);
  const PrinterModel ourModel = PrinterModel::Fit(set.Patches);
  const TVector3 paperXyz = ourModel.PaperXyz();
  const TPatch* darkest = &set.Patches.front();
  for (const TPatch& p : set.Patches)
    if (p.Xyz[1] < darkest->Xyz[1]) darkest = &p;
  Ciecam97s ourCam;
  ColourConversions ourConversions(ourCam);
  ourConversions.SetPrinterPoints({paperXyz[0] / paperXyz[1], 1.0, paperXyz[2] / paperXyz[1]},
                                  {darkest->Xyz[0] / paperXyz[1], darkest->Xyz[1] / paperXyz[1],
                                   darkest->Xyz[2] / paperXyz[1]});
  const PrinterAppearance ourPrinter(ourModel, ourCam.Viewing(kCamLab));
  std::vector<std::array<double, 2>> ab;
  for (const cmsCIELab& l : measured.Lab) ab.push_back({l.a, l.b});
  // The largest chroma the printer reaches at a hue: the edge of the measured colours' a*b* hull.
  const TChromaHull hull(std::move(ab));

  // Display colours the printer can print, by the peer's judgement.
  std::vector<std::array<int, 3>> inGamut;
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        const cmsCIELab d = peer.Display(r, g, b);
        const cmsCIELab back = peer.RoundTrip(d);
        if (cmsCIE2000DeltaE(&d, &back, 1, 1, 1) <= 1.0) inGamut.push_back({r, g, b});
      }

  const auto share = [&](const cmsCIELab& lab) {
    const double max = hull.ChromaAt(HueDegrees(lab));
    return max > 0 ? Chroma(lab) / max : 0.0;
  };
  std::printf("%s\n", ti3.c_str());
  const TBigIniFile ini(std::filesystem::absolute(ours).string());
  const auto accuracy = [&](const auto& print) {
    std::vector<double> e;
    for (const auto& c : inGamut) {
      const cmsCIELab d = peer.Display(c[0], c[1], c[2]);
      const cmsCIELab p = print(c[0], c[1], c[2]);
      e.push_back(cmsCIE2000DeltaE(&d, &p, 1, 1, 1));
    }
    return Summarise(std::move(e));
  };
  const auto row = [&](const char* what, const auto& print) {
    std::printf("  %-22s", what);
    std::string hues;
    for (const TPrimary& p : kPrimaries) {
      const cmsCIELab lab = print(p.r, p.g, p.b);
      std::printf(" %5.3f", share(lab));
      const double off = HueDifference(HueDegrees(lab), HueDegrees(peer.Display(p.r, p.g, p.b)));
      char text[16];
      std::snprintf(text, sizeof text, "%s%.1f", hues.empty() ? "" : "/", off);
      hues += text;
    }
    std::printf("   hue off (deg) %s", hues.c_str());
  };
  std::printf("  %-22s", "share of largest C*");
  for (const TPrimary& p : kPrimaries) std::printf(" %5.5s", p.name);
  std::printf("\n");
  for (int s = 0; s < 10; ++s) {
    const std::string section = "GMA_" + std::to_string(s);
    if (!ini.SectionExists(section)) continue;
    pipeline.Select(section);
    const std::string label = section + " " + ini.ReadString(section, "DESC", "");
    const auto print = [&](int r, int g, int b) { return peer.Print(pipeline.Inks(r, g, b)); };
    row(label.c_str(), print);
    const TStats a = accuracy(print);
    std::printf("   in gamut dE2000 median %.2f 95%% %.2f", a.median, a.p95);
    // The job table's smoothness: the largest step of one ink between RGB neighbours.
    constexpr int kStep = 5, kN = 52;
    std::vector<std::array<int, 4>> grid(std::size_t(kN * kN * kN));
    for (int r = 0; r < kN; ++r)
      for (int g = 0; g < kN; ++g)
        for (int b = 0; b < kN; ++b)
          grid[std::size_t((r * kN + g) * kN + b)] = pipeline.Inks(r * kStep, g * kStep, b * kStep);
    int largest = 0;
    std::array<int, 3> where{};
    for (int r = 0; r < kN; ++r)
      for (int g = 0; g < kN; ++g)
        for (int b = 0; b < kN; ++b) {
          const auto& x = grid[std::size_t((r * kN + g) * kN + b)];
          const int next[3] = {r + 1 < kN ? ((r + 1) * kN + g) * kN + b : -1,
                               g + 1 < kN ? (r * kN + g + 1) * kN + b : -1,
                               b + 1 < kN ? (r * kN + g) * kN + b + 1 : -1};
          for (int n : next) {
            if (n < 0) continue;
            for (int i = 0; i < 4; ++i) {
              const int step = std::abs(x[std::size_t(i)] - grid[std::size_t(n)][std::size_t(i)]);
              if (step > largest) {
                largest = step;
                where = {r * kStep, g * kStep, b * kStep};
              }
            }
          }
        }
    std::printf("   job table step max %d (at RGB %d,%d,%d)\n", largest, where[0], where[1],
                where[2]);
    if (s == 0)
      for (const TPrimary& p : kPrimaries) {
        const auto inks = pipeline.Inks(p.r, p.g, p.b);
        const cmsCIELab lab = peer.Print(inks);
        const cmsCIELab d = peer.Display(p.r, p.g, p.b);
        std::printf(
            "    %-8s display L*a*b* %5.1f %6.1f %6.1f (h %5.1f)  inks KCMY %3d %3d %3d %3d  "
            "printed %5.1f %6.1f %6.1f (h %5.1f, C* %5.1f of %5.1f)\n",
            p.name, d.L, d.a, d.b, HueDegrees(d), inks[0], inks[1], inks[2], inks[3], lab.L, lab.a,
            lab.b, HueDegrees(lab), Chroma(lab), hull.ChromaAt(HueDegrees(lab)));
        // Where the chroma goes, by our own model: the mapped colour itself, and what the
        // table's interpolated inks print.
        const TInspectResult x = pipeline.Inspect(p.r, p.g, p.b);
        const TVector3 mapped =
            zezivo::MediaRelativeLab(ourPrinter.XyzOfJab(x.MappedJab), ourModel.PaperXyz());
        const TCmyk tableInks = {x.Inks[1] / 255.0, x.Inks[2] / 255.0, x.Inks[3] / 255.0,
                                 x.Inks[0] / 255.0};
        const TVector3 viaTable =
            zezivo::MediaRelativeLab(ourModel.Xyz(tableInks), ourModel.PaperXyz());
        const auto c = [](const TVector3& v) { return std::hypot(v[1], v[2]); };
        if (showNodes) {
          const TVector3 g = JabToTableGrid(x.MappedJab);
          std::printf("      grid %.2f %.2f %.2f\n", g[0], g[1], g[2]);
          for (int corner = 0; corner < 8; ++corner) {
            const auto at = [&](int axis, int up) {
              return std::min(int(g[std::size_t(axis)]) + up, kTableAxis - 1);
            };
            const int pp = at(0, corner & 1), qq = at(1, corner >> 1 & 1),
                      rr = at(2, corner >> 2 & 1);
            const TInkAmounts a = pipeline.Table().Node(pp, qq, rr);
            const TCmyk k = {a[1] / 255.0, a[2] / 255.0, a[3] / 255.0, a[0] / 255.0};
            const TVector3 nj = TableNodeJab(pp, qq, rr);
            const TVector3 pj = ourPrinter.Jab(k);
            std::printf(
                "      node %d %d %d Jab %6.1f %6.1f %6.1f  KCMY %3d %3d %3d %3d prints %6.1f "
                "%6.1f %6.1f (off %.1f)\n",
                pp, qq, rr, nj[0], nj[1], nj[2], a[0], a[1], a[2], a[3], pj[0], pj[1], pj[2],
                std::hypot(nj[0] - pj[0], nj[1] - pj[1], nj[2] - pj[2]));
          }
        }
        const auto h = [](const TVector3& v) { return HueDegrees(cmsCIELab{v[0], v[1], v[2]}); };
        std::printf(
            "             our model: mapped %5.1f %6.1f %6.1f (C* %5.1f, share %.3f)  table's inks "
            "%5.1f %6.1f %6.1f (C* %5.1f, share %.3f)  peer of the table's inks share %.3f\n",
            mapped[0], mapped[1], mapped[2], c(mapped), c(mapped) / hull.ChromaAt(h(mapped)),
            viaTable[0], viaTable[1], viaTable[2], c(viaTable),
            c(viaTable) / hull.ChromaAt(h(viaTable)),
            share(peer.PrintCmyk(std::array<double, 4>{tableInks[0] * 100, tableInks[1] * 100,
                                                       tableInks[2] * 100, tableInks[3] * 100}
                                     .data())));
      }
  }
  const auto viaPeer = [&](cmsHTRANSFORM t) {
    return [&peer, t](int r, int g, int b) { return peer.Through(t, r, g, b); };
  };
  row("Little CMS perceptual", viaPeer(peer.perceptual));
  std::printf("\n");
  row("Little CMS relative", viaPeer(peer.relative));
  const TStats a = accuracy(viaPeer(peer.relative));
  std::printf("   in gamut dE2000 median %.2f 95%% %.2f (%d colours)\n", a.median, a.p95, a.count);
  return 0;
}

}  // namespace
}  // namespace zezivo

int main(int argc, char** argv) {
  const bool showNodes = argc == 5 && std::string(argv[4]) == "--nodes";
  if (argc != 4 && !showNodes) {
    std::fprintf(stderr, "usage: colour_reach OUR.icc PEER.icc MEASUREMENTS.ti3 [--nodes]\n");
    return 2;
  }
  try {
    return zezivo::Run(argv[1], argv[2], argv[3], showNodes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colour_reach: %s\n", e.what());
    return 1;
  }
}
