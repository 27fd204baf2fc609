#include "engine/ri2_130.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include "engine/packing.h"
#include "engine/row_pipeline.h"
#include "platform/core/errors.h"
#include "screen/screening.h"

namespace zezivo {

namespace {

// Channel flags per ink set and plane (OR the dot bits): 8 = screened in the first pass,
// 16 = in the second pass, 32 = not screened, filled by the level splitting.
struct TInkSetFlags {
  int32_t planes;
  std::array<int32_t, kMaxPlanes> flags;
};
constexpr std::array<TInkSetFlags, kMaxInkSet + 1> kInkSetFlags = {{
    {4, {8, 8, 8, 8, 0, 0, 0, 0}},
    {6, {8, 8, 8, 8, 8, 8, 0, 0}},
    {6, {8, 16, 16, 8, 32, 32, 0, 0}},
    {8, {8, 16, 16, 8, 8, 8, 32, 32}},
    {8, {8, 16, 16, 8, 32, 32, 32, 32}},
    {8, {8, 8, 8, 8, 8, 8, 8, 8}},
}};

// Printer colour number of planes 0..5 (black, cyan, magenta, yellow, light cyan, light
// magenta); planes 6 and 7 keep 0.
constexpr std::array<uint8_t, 6> kColourCodes = {0, 2, 1, 4, 5, 6};
constexpr std::array<int32_t, kMaxPlanes> kOutputOrder = {3, 2, 1, 0, 4, 5, 6, 7};

// Screen levels per dot: the ink sets with light inks screen cyan and magenta in a second
// pass with two (light, dark) or three (light, medium, dark) times the levels.
int32_t SecondPassFactor(int32_t inkSet) {
  switch (inkSet) {
    case 2:
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 1;
  }
}

uint8_t PassByte(int32_t passCount) {
  switch (passCount) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
      return static_cast<uint8_t>(passCount);
    default:
      return 4;
  }
}

}  // namespace

TPrintEngine_Generic::TPrintEngine_Generic(Screening& screening) : TPrintEngine(screening) {
  TPrintEngine_Generic::SetInkSet(0);
}

int32_t InkSetPlanes(int32_t inkSet) {
  if (inkSet < 0 || inkSet > kMaxInkSet) return 0;
  return kInkSetFlags[static_cast<std::size_t>(inkSet)].planes;
}

void TPrintEngine_Generic::SetInkSet(int32_t inkSet) {
  InkSet = inkSet;
  if (const int32_t planes = InkSetPlanes(inkSet)) Channels = planes;
}

void TPrintEngine_Generic::SetupChannels() {
  ZZ_ASSERT(Row != nullptr);
  const int32_t a = DotBits == 2 ? 3 : 1;
  screening_.PrepareQuantizers(DitherMode == 0, a, a * SecondPassFactor(InkSet));
  if (InkSet < 0 || InkSet >= static_cast<int32_t>(kInkSetFlags.size())) return;
  const TInkSetFlags& set = kInkSetFlags[static_cast<std::size_t>(InkSet)];
  for (int32_t i = 0; i < set.planes; ++i) Row->ChannelFlags[i] = set.flags[i] | DotBits;
}

TPrintEngine_Generic::~TPrintEngine_Generic() {
  // The workers use the engine: they stop before any of it goes.
  StopRows();
}

void TPrintEngine_Generic::StopRows() {
  pipeline_.reset();
}

void TPrintEngine_Generic::SetRowThreads(int32_t threads) {
  if (pipeline_) pipeline_->Drain();
  pipeline_.reset();
  if (threads > 1) pipeline_ = std::make_unique<TRowPipeline>(*this, threads);
}

int32_t TPrintEngine_Generic::RowThreads() const {
  return pipeline_ ? pipeline_->Threads() : 1;
}

void TPrintEngine_Generic::PrintRow(TRasterRow& row) {
  if (pipeline_) {
    pipeline_->PrintRow(row);
    return;
  }
  TRowScreenPlan plan;
  PlanRow(row, plan);
  ScreenPlanned(plan, row, screening_.Scratch());
  rowBytes_.clear();
  EncodeRow(row, rowBytes_);
  if (!rowBytes_.empty()) Write(rowBytes_.data(), rowBytes_.size());
}

void TPrintEngine_Generic::PrintRow(TRasterRow& row, const TRowSource& source) {
  ZZ_ASSERT(source.Conversion != nullptr);
  if (pipeline_) {
    pipeline_->PrintRow(row, &source);
    return;
  }
  FillRowPlanes(row, *source.Conversion, source.Components, source.Count);
  PrintRow(row);
}

void FillRowPlanes(TRasterRow& row, const TRowConversion& conversion,
                   const uint8_t* const* components, int32_t count) {
  uint8_t* planes[kMaxPlanes] = {};
  const int n = std::clamp(row.ChannelCount, 0, kMaxPlanes);
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t>& plane = row.Planes[std::size_t(i)];
    ZZ_ASSERT(plane.size() >= std::size_t(std::max(row.Width, 0)));
    std::fill(plane.begin(), plane.begin() + row.Width, uint8_t{255});
    planes[i] = plane.data();
  }
  conversion.Convert(components, count, planes);
}

void TPrintEngine_Generic::PlanRow(TRasterRow& row, TRowScreenPlan& plan) {
  // Planes marked for the first pass (8), then those for the second (16): each switches to
  // its own screen in the multi-screen mode, advances its screen position and takes its
  // random start.
  screening_.PlanPass(row, TScreenPass::First, DitherMode, plan);
  screening_.PlanPass(row, TScreenPass::Second, DitherMode, plan);
}

void TPrintEngine_Generic::ScreenPlanned(const TRowScreenPlan& plan, TRasterRow& row,
                                         TScreenScratch& scratch) const {
  uint8_t* planes[kMaxPlanes] = {};
  int32_t* errors[kMaxPlanes] = {};
  for (int i = 0; i < kMaxPlanes; ++i) {
    planes[i] = row.Planes[i].empty() ? nullptr : row.Planes[i].data();
    errors[i] = Row && !Row->ErrorRows[i].empty() ? Row->ErrorRows[i].data() : nullptr;
  }
  screening_.RunSteps(plan, 0, plan.Count, planes, errors, scratch);
  SplitDotLevels(row, InkSet, DotBits);
}

void TPrintEngine_Generic::EncodeRow(TRasterRow&, std::vector<uint8_t>&) const {}

bool TPrintEngine_Generic::DrainRows() {
  return pipeline_ && pipeline_->Drain();
}

int32_t TPrintEngine_Generic::WriteTrailer() {
  FinishRows();
  return Aborted;
}

bool TPrintEngine_Generic::Close() {
  FinishRows();
  return TPrintEngine::Close();
}

bool TPrintEngine_Generic::FinishRows() {
  // Rows still in the workers are written before the trailer, as the calling thread would
  // have written them; a row that failed fails the job.
  try {
    return DrainRows();
  } catch (const std::exception& e) {
    Aborted = 1;
    LastError = {EIO, e.what()};
  }
  return false;
}

void TPrintEngine_Multi::EncodeRow(TRasterRow& row, std::vector<uint8_t>& out) const {
  const uint8_t v = XResolution == 360 ? 0x0A : 0x05;
  for (int32_t i = 0; i < row.ChannelCount; ++i) {
    const int32_t p = row.Order[i];
    ZZ_ASSERT(p >= 0 && p < row.ChannelCount);
    uint8_t* plane = row.Planes[p].data();
    const int32_t n = PackPlane(plane, row.Width - 1, 1, true);
    // The first two packed bytes are never sent on their own.
    if (n <= 1) continue;
    const int32_t m = PackBitsEncode(plane, n, row.PackBuffer.data());
    const uint32_t dots = static_cast<uint32_t>(n + 1) * 8;
    // A wider row would wrap the dot count; jobs are refused before they get here.
    ZZ_ASSERT(dots <= 0xFFFF);
    const uint8_t command[] = {0x1B,
                               0x24,
                               0x01,
                               0x01,
                               0x1B,
                               0x28,
                               0x72,
                               0x02,
                               0x00,
                               0x00,
                               row.ColourCodes[p],
                               0x1B,
                               0x2E,
                               0x01,
                               v,
                               v,
                               0x01,
                               static_cast<uint8_t>(dots & 0xFF),
                               static_cast<uint8_t>((dots >> 8) & 0xFF)};
    out.insert(out.end(), command, command + sizeof command);
    out.insert(out.end(), row.PackBuffer.data(), row.PackBuffer.data() + m);
  }
  static constexpr uint8_t kNextLine[] = {0x0D, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00};
  out.insert(out.end(), kNextLine, kNextLine + sizeof kNextLine);
}

TPrintEngine_Multi::TPrintEngine_Multi(Screening& screening) : TPrintEngine_Generic(screening) {
  TPrintEngine_Multi::SetInkSet(0);
}

TPrintEngine_Multi::~TPrintEngine_Multi() {
  // Before this engine's part goes: the workers call its EncodeRow.
  StopRows();
}

void TPrintEngine_Multi::SetInkSet(int32_t inkSet) {
  TPrintEngine_Generic::SetInkSet(inkSet);
  DotBits = DotStyle == 3 || DotStyle == 4 || DotStyle == 5 ? 2 : 1;
}

void TPrintEngine_Multi::SetupChannels() {
  TPrintEngine_Generic::SetupChannels();
  for (std::size_t i = 0; i < kColourCodes.size(); ++i) Row->ColourCodes[i] = kColourCodes[i];
  Row->Order = kOutputOrder;
}

void TPrintEngine_Multi::WriteHeader() {
  const bool low = XResolution == 360;
  const uint8_t header[] = {
      0x1B,
      0x40,  // reset
      0x1B,
      0x28,
      0x47,
      0x01,
      0x00,
      0x01,  // raster graphics mode
      0x1B,
      0x55,
      0x01,  // one-direction printing
      0x1B,
      0x28,
      0x69,
      0x01,
      0x00,
      0x01,  // microweave on
      0x4D,
      0x50,
      PassByte(PassCount),
      static_cast<uint8_t>(Unidirectional != 0 ? 1 : 0),
      0x01,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,  // passes and direction
      0x1B,
      0x28,
      0x55,
      0x01,
      0x00,
      static_cast<uint8_t>(low ? 0x0A : 0x05),  // unit
      0x1B,
      0x28,
      0x65,
      0x02,
      0x00,
      0x00,
      static_cast<uint8_t>(low ? 0x00 : 0x01),  // dot size
      0x1B,
      0x28,
      0x76,
      0x02,
      0x00,
      0x00,
      0x00,  // vertical advance of 0
  };
  Write(header, sizeof header);
}

int32_t TPrintEngine_Multi::WriteTrailer() {
  FinishRows();
  static constexpr uint8_t kTrailer[] = {0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00, 0x0C};
  Write(kTrailer, sizeof kTrailer);
  Flush();
  return Aborted;
}

std::unique_ptr<TPrintEngine_Generic> TPrintEngineRegistry::Create(Screening& screening) const {
  if (class_ == nullptr) throw ZError("No printer engine class is registered.");
  return class_(screening);
}

void RegisterPrinterUnit(TPrintEngineRegistry& registry) {
  registry.Register(&CreatePrintEngine<TPrintEngine_Multi>);
}

}  // namespace zezivo
