// The Rezevu RI2-130 engine: ink sets and channel flags, the per-row screening step and the
// splitting of dot levels onto light-ink planes (TPrintEngine_Generic), and the printer's
// Epson-code command stream — job header, one compressed raster command per ink plane and
// row, job trailer (TPrintEngine_Multi).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/uprinterbaseclass.h"

namespace zezivo {

// Ink sets 0..kMaxInkSet have planes and channel flags; the engine leaves any other number's
// set-up as it was, so a job must not ask for one.
inline constexpr int32_t kMaxInkSet = 5;
// The widest row a raster command can carry: its dot count is a 16-bit field that counts
// whole packed bytes of eight dots.
inline constexpr int32_t kMaxRowDots = 0xFFFF / 8 * 8;

// The ink planes of ink set 0..kMaxInkSet (4, 6 or 8); 0 for any other number.
int32_t InkSetPlanes(int32_t inkSet);

class TRowPipeline;
struct TRowScreenPlan;
struct TScreenScratch;

// The colour conversion of a job's rows, for rows the job hands to the row threads
// unconverted: `count` pixels of the component rows (null where the colour mode has none)
// into the first planes. Called on worker threads, several rows at once: it reads only
// what the job keeps unchanged until the rows are written.
class TRowConversion {
 public:
  virtual ~TRowConversion() = default;
  virtual void Convert(const uint8_t* const* components, int32_t count,
                       uint8_t* const* planes) const = 0;
};

// A set of component rows a job keeps; see TRowSource::Kept.
struct TKeptRows;

// A row as the host delivered it: its component rows, valid for the call only.
struct TRowSource {
  static constexpr int kComponents = 4;
  const TRowConversion* Conversion = nullptr;
  const uint8_t* Components[kComponents] = {};
  int32_t Count = 0;
  // The job's own set holding the same component rows, if it keeps them in one: a row
  // pipeline then holds on to the set instead of copying the rows. The job changes a set
  // only while no one else holds it (use_count() 1): every holder is on the job's thread.
  std::shared_ptr<const TKeptRows> Kept;
};

// On a cache line of its own: a set made with make_shared has its counts, which the job's
// thread changes per row, just before it, and workers read the rows' addresses.
struct alignas(64) TKeptRows {
  std::array<std::vector<uint8_t>, TRowSource::kComponents> Rows;
};

// The planes of `row` back to no ink (255) over its width, then `count` pixels of the
// component rows converted into them.
void FillRowPlanes(TRasterRow& row, const TRowConversion& conversion,
                   const uint8_t* const* components, int32_t count);

class TPrintEngine_Generic : public TPrintEngine {
 public:
  explicit TPrintEngine_Generic(Screening& screening);
  ~TPrintEngine_Generic() override;

  // Ink set 0..5: 4, 6 or 8 planes; any other number leaves the plane count as it is.
  void SetInkSet(int32_t inkSet) override;
  // Prepares the screen levels for the dither mode and ink set, then sets the channel
  // flags of the row record. Needs the row record (AllocRow first).
  void SetupChannels() override;
  // Screens every marked plane (first pass, then second pass), splits the dot levels and
  // writes the row's commands (EncodeRow). With row threads the screening and encoding run
  // on worker threads and the rows are written in order by later calls (see
  // engine/row_pipeline.h); the bytes are the same.
  void PrintRow(TRasterRow& row) override;
  // The same for a row whose planes are still to be filled: every plane back to no ink
  // (255) and `source` converted into the first planes, then the row step. With row threads
  // the conversion also runs on a worker.
  void PrintRow(TRasterRow& row, const TRowSource& source);
  void WriteHeader() override {}
  // Both first write every row still in the workers; a row that failed there sets Aborted.
  int32_t WriteTrailer() override;
  bool Close() override;

  // Threads for the row step: 1 (or less) runs it on the calling thread, more starts that
  // many workers. Rows already handed in are written first.
  void SetRowThreads(int32_t threads);
  int32_t RowThreads() const;

  // The row step in parts, for the row pipeline. PlanRow runs on the job's thread for every
  // row in order (screen positions, screens, random starts); ScreenPlanned screens `row`'s
  // planes by the plan (the error rows are the engine's own) and splits the dot levels;
  // EncodeRow packs and codes the screened planes of `row` and appends the row's commands
  // to `out`. ScreenPlanned and EncodeRow change nothing but `row`, `out`, `scratch` and
  // the error rows of the planes diffused.
  void PlanRow(TRasterRow& row, TRowScreenPlan& plan);
  void ScreenPlanned(const TRowScreenPlan& plan, TRasterRow& row, TScreenScratch& scratch) const;
  virtual void EncodeRow(TRasterRow& row, std::vector<uint8_t>& out) const;
  const Screening& Screens() const { return screening_; }
  // Writes every row handed to the workers, in order; rethrows a failure of theirs. True
  // when there were rows to write.
  bool DrainRows();
  // Stops the row threads (rows not yet written are dropped), before anything they use
  // goes: a job's conversion and tables, a derived engine's EncodeRow.
  void StopRows();
  // DrainRows, a failure turned into Aborted (the trailer and Close begin with it).
  bool FinishRows();

  int32_t InkSet = 0;
  int32_t DotStyle = 0;  // print-mode option of the driver state
  int32_t Channels = 4;  // ink planes: 4, 6 or 8
  int32_t DotBits = 1;   // 1, or 2 for variable dot sizes
  int32_t XResolution = 720;
  int32_t YResolution = 720;
  // Copies of the driver state that the job header carries; the job sets them before
  // WriteHeader.
  int32_t PassCount = 4;
  int32_t Unidirectional = 0;

 private:
  std::unique_ptr<TRowPipeline> pipeline_;
  std::vector<uint8_t> rowBytes_;  // the commands of the row on the calling thread
};

class TPrintEngine_Multi : public TPrintEngine_Generic {
 public:
  explicit TPrintEngine_Multi(Screening& screening);
  ~TPrintEngine_Multi() override;

  // Also chooses two bits per dot for the variable-dot print modes (dot styles 3, 4, 5).
  void SetInkSet(int32_t inkSet) override;
  // Also sets the printer colour number of every plane and the output order of the planes.
  void SetupChannels() override;
  void WriteHeader() override;
  // One raster command per inked plane, then the line advance.
  void EncodeRow(TRasterRow& row, std::vector<uint8_t>& out) const override;
  int32_t WriteTrailer() override;
};

// The class reference through which the job creates its engine: the printer unit registers
// its engine class at start-up (RegisterPrinterUnit), the job creates one engine per job.
using TPrintEngineClass = std::unique_ptr<TPrintEngine_Generic> (*)(Screening& screening);

template <class TEngine>
std::unique_ptr<TPrintEngine_Generic> CreatePrintEngine(Screening& screening) {
  return std::make_unique<TEngine>(screening);
}

class TPrintEngineRegistry {
 public:
  void Register(TPrintEngineClass engineClass) { class_ = engineClass; }
  bool HasClass() const { return class_ != nullptr; }
  // Throws ZError when no engine class has been registered.
  std::unique_ptr<TPrintEngine_Generic> Create(Screening& screening) const;

 private:
  TPrintEngineClass class_ = nullptr;
};

// The printer unit's start-up: registers TPrintEngine_Multi as the engine class.
void RegisterPrinterUnit(TPrintEngineRegistry& registry);

}  // namespace zezivo
