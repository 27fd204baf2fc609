// Screening: turns each ink plane of a raster row (one value per pixel, 255 = no ink) into
// printer dot levels, in place, just before the row is packed and sent.
//
// Six methods: 0 error diffusion (Floyd–Steinberg with alternating direction), 1 ordered
// dither (the built-in Bayer screen), 2 the fine dispersed screen FINEDITHER, 3 the clustered
// dot screen FINEDITHER2, 4 a custom `.dmx` screen (else FINEDITHER1), 5 one `.dmx` screen
// per plane (else FINEDITHER1). Every threshold method samples its screen along the plane's
// screen angle; both routines add random noise from a table.
//
// How the engine uses it, per job:
//   LoadScreens(method, dataDir, xres, yres)   selects the screens, restarts the generator
//   SetNoise(n)                                 the job's noise amount
//   PrepareQuantizers(method == 0, a, b)        whenever the dither mode or channels are set
//   per row: ScreenPass(row, First, mode); ScreenPass(row, Second, mode)
// ScreenPass does the whole screening step of a row for one pass: it makes that pass's level
// tables current, and for every plane its channel flags mark it switches to the plane's own
// screen (method 5), advances the plane's screen position and runs the method's routine.
// DiffusePlane/ScreenPlane (and the pointer-level DiffuseRow/ScreenRow) are the single-plane
// routines, for callers that drive planes one by one; they give the same dots, but the
// error diffusion of ScreenPass runs the planes of a row side by side and is faster.
//
// Error rows start as zeros (the engine allocates them so) and afterwards hold what the
// routine left in them; entries beyond what it can write (larger than 9 x 255) are cut to
// that bound before use, so no error row can lead outside the tables.
//
// Screen position: every plane keeps its own position in the two offsets of its
// TScreenAngle entry (16.16 fixed point, wrapping), advanced before each row by the plane's
// sine (X) and cosine (Y). Within a row the screen is walked by -cos in x and +sin in y from
// the start x = X + width * cos, so consecutive rows use consecutive screen rows and the
// pattern turns with the screen angle.
//
// Determinism: all randomness (the noise table, the random start of every routine call)
// comes from one seeded generator. LoadScreens restarts it from the job seed, so the same
// input and settings give the same dots in every job of the process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "raster/printer_declarations.h"
#include "screen/screen_record.h"

namespace zezivo {

// PCG32 (O'Neill 2014, XSH-RR output): a small generator whose sequence is fixed by its
// seed on every platform, unlike the distributions of the standard library.
class TScreenRandom {
 public:
  explicit TScreenRandom(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t Next();
  // Uniform in 0..n-1 (n >= 1), without bias (Lemire's multiply-and-reject).
  uint32_t Below(uint32_t n);

 private:
  uint64_t state_ = 0;
};

enum class TScreenPass : int { First = 0, Second = 1 };

struct TRowScreenPlan;

// Working memory of the error diffusion; one per thread that runs planned steps.
struct TScreenScratch {
  std::vector<int32_t> errors;  // the pixels' own errors of a row, per chain
};

// The two tables of one quantizer set.
struct TQuantizerTables {
  std::array<int32_t, 256> LevelOf{};  // dot level for input v
  std::array<int32_t, 256> ValueOf{};  // value the level stands for, or the screen fraction
};

class Screening {
 public:
  static constexpr uint64_t kDefaultSeed = 0x5A455A49564F3133ull;
  static constexpr int32_t kMaxNoise = 256;   // larger amounts would leave the clamp table
  static constexpr int32_t kMaxLevels = 255;  // dot levels are stored in bytes
  static constexpr int kClampLow = -256;
  static constexpr int kClampHigh = 513;

  Screening();
  ~Screening();
  Screening(const Screening&) = delete;
  Screening& operator=(const Screening&) = delete;

  // The seed of every job from now on; also restarts the generator.
  void SetSeed(uint64_t seed);
  uint64_t Seed() const { return seed_; }

  // Fills the noise table with values uniformly random in -n..n (and rebuilds the clamp
  // table). n below 0 counts as 0; n above kMaxNoise counts as kMaxNoise. n = 0 draws
  // nothing from the generator.
  void SetNoise(int32_t n);
  int32_t NoiseAmount() const { return noise_; }

  // Builds both quantizer sets: the first for firstLevels, the second for secondLevels,
  // for error diffusion or for the threshold screens. Levels above kMaxLevels are refused
  // (ZAssertError): dot levels are stored in bytes.
  void PrepareQuantizers(bool errorDiffusion, int32_t firstLevels, int32_t secondLevels);
  // Makes one quantizer set current for the routines.
  void UsePass(TScreenPass pass);
  TScreenPass CurrentPass() const { return pass_; }

  // Selects the screens of a method. Methods below 6 first reset to the built-in Bayer
  // screen and drop the per-plane screens. 0, 1: Bayer; 3: FINEDITHER2; 4: the first usable
  // of dataDir + "VU2_130<x>x<y>.dmx", "VU2_130.dmx", "CustomScreen.dmx", else FINEDITHER1;
  // 5: per plane i the first usable of "VU2_130<x>x<y>_<i>.dmx", "VU2_130_<i>.dmx",
  // "MultiScreen_<i>.dmx", else FINEDITHER1, plane 0's screen current; every other method:
  // FINEDITHER. dataDir is used as given (with its trailing delimiter). A file that is
  // missing, unreadable, short or of an impossible size counts as missing.
  // Also restarts the generator from the job seed.
  void LoadScreens(int32_t method, const std::string& dataDir, int32_t xResolution,
                   int32_t yResolution);
  // Makes plane i's own screen current when it has one (method 5); false otherwise.
  bool SelectPlaneScreen(int plane);

  // The screening step of a row for one pass (see the top of this file). ditherMode 0 runs
  // error diffusion, every other mode the threshold screen; 5 switches per-plane screens.
  void ScreenPass(TRasterRow& row, TScreenPass pass, int32_t ditherMode);

  // The screening step of a row in two halves, for a row pipeline that screens planes on
  // other threads. PlanPass does on the calling thread, in row order, everything that
  // carries from row to row except the error rows — the pass's level tables, the screen
  // positions, the per-plane screens and the random starts — and appends one step per plane
  // to `plan`; it must run for every row in order, exactly where ScreenPass would. RunSteps
  // then screens steps [first, first + count) of the plan in place on `planes` (indexed by
  // plane number) with `errorRows` (error diffusion), and gives the dots ScreenPass gives.
  // RunSteps only reads the screening's tables: threads may run steps of different planes
  // at once, each with its own scratch, as long as the diffusion of a plane runs its rows
  // in order and no table is changed meanwhile (PrepareQuantizers, SetNoise, LoadScreens).
  void PlanPass(TRasterRow& row, TScreenPass pass, int32_t ditherMode, TRowScreenPlan& plan);
  void RunSteps(const TRowScreenPlan& plan, int first, int count, uint8_t* const* planes,
                int32_t* const* errorRows, TScreenScratch& scratch) const;
  // The scratch of the calling thread, for RunSteps there.
  TScreenScratch& Scratch() { return scratch_; }

  // Single-plane routines on the row record, in place; the caller has already advanced the
  // plane's screen position. Both have the same shape, so an engine can hold either.
  void DiffusePlane(TRasterRow& row, int plane);
  void ScreenPlane(TRasterRow& row, int plane);

  // Pointer-level routines. `dots` may be `plane` (in place).
  // DiffuseRow: `errors` holds at least width + 2 entries; no error row (nullptr): nothing.
  // direction -1 runs right to left, anything else left to right.
  void DiffuseRow(const uint8_t* plane, uint8_t* dots, int32_t* errors, int32_t width,
                  int32_t direction);
  // ScreenRow: cos and sin are the plane's screen-angle values x 65536; x and y its screen
  // position (16.16).
  void ScreenRow(const uint8_t* plane, uint8_t* dots, int32_t width, int32_t cos, int32_t sin,
                 uint32_t x, uint32_t y);

  // Inspection.
  const std::array<int32_t, 256>& NoiseTable() const { return noiseTable_; }
  int32_t ClampTable(int index) const;  // index kClampLow..kClampHigh
  const TQuantizerTables& Quantizer(TScreenPass pass) const;
  const TScreen& CurrentScreen() const;
  const TScreen* PlaneScreen(int plane) const;  // nullptr when the plane has none

  // The derived tables of a quantizer set and of a screen, and the state of the error
  // diffusion of a row (defined with the routines).
  struct Tables;
  struct ScreenTables;
  struct DiffusionChain;
  struct DiffusionChainSet;

 private:
  void Restart() { random_.Seed(seed_); }
  void SetCurrent(std::shared_ptr<const ScreenTables> screen);
  std::shared_ptr<const ScreenTables> LoadFirst(const std::string* names, int count,
                                                const std::shared_ptr<const ScreenTables>& dflt);
  void PlanDiffusion(TRasterRow& row, const int* planes, int count, TRowScreenPlan& plan);
  void RunPlan(const TRowScreenPlan& plan, TRasterRow& row);
  void AddChain(DiffusionChainSet& set, uint8_t* plane, int32_t* errors, int32_t width,
                bool backward, uint32_t start, int chains, TScreenScratch& scratch) const;
  void RunDiffusion(const Tables& tables, DiffusionChainSet& set, int32_t width,
                    bool backward) const;
  template <bool kNoise>
  static void DiffuseChains(const Tables& tables, const DiffusionChain* chains, int count,
                            int32_t width, bool backward);
  void ScreenWith(const Tables& tables, const ScreenTables& screen, uint8_t* dots, int32_t width,
                  int32_t cos, int32_t sin, uint32_t x, uint32_t y, uint32_t start) const;
  void BuildNoiseRuns(int32_t length);

  uint64_t seed_ = kDefaultSeed;
  TScreenRandom random_;
  int32_t noise_ = 0;
  std::array<int32_t, 256> noiseTable_{};
  std::vector<int32_t> noiseRun_;  // the noise table repeated along a row
  std::vector<int32_t> noiseRunReversed_;
  TScreenScratch scratch_;  // of the routines that run on the calling thread
  std::array<int32_t, kClampHigh - kClampLow + 1> clampTable_{};
  std::unique_ptr<Tables> sets_[2];
  const Tables* current_ = nullptr;
  TScreenPass pass_ = TScreenPass::First;

  // The built-in screens; the resource ones are made when a job first asks for them (the
  // module's start-up needs none of them).
  const std::shared_ptr<const ScreenTables>& BuiltIn(std::shared_ptr<const ScreenTables>& screen,
                                                     std::string_view resource);
  std::shared_ptr<const ScreenTables> bayer_, fineDither_, fineDither1_, fineDither2_;
  std::shared_ptr<const ScreenTables> screen_;
  std::array<std::shared_ptr<const ScreenTables>, kMaxPlanes> planeScreens_;
};

// The planned screening of one row (Screening::PlanPass): one step per plane and pass, the
// first pass's steps before the second's.
struct TRowScreenPlan {
  struct Step {
    int32_t Plane = 0;
    TScreenPass Pass = TScreenPass::First;
    uint32_t Start = 0;  // the random start in the noise table
    // Threshold screens: the screen-angle values and the plane's screen position (16.16),
    // and the screen of the plane.
    int32_t Cos = 65536;
    int32_t Sin = 0;
    uint32_t X = 0;
    uint32_t Y = 0;
    std::shared_ptr<const Screening::ScreenTables> Screen;
  };
  bool Diffusion = false;  // error diffusion, else threshold screens
  bool Backward = false;   // the row runs right to left (error diffusion)
  int32_t Width = 0;
  int Count = 0;
  std::array<Step, 2 * kMaxPlanes> Steps;
};

// Puts every plane's screen position back to 0 (after a screen load within a job).
void ResetScreenPositions(TRasterRow& row);

}  // namespace zezivo
