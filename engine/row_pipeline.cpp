#include "engine/row_pipeline.h"

#include <algorithm>
#include <cstring>

#include "engine/packing.h"
#include "engine/ri2_130.h"
#include "platform/core/errors.h"
#include "screen/screening.h"

namespace zezivo {

// One row in the pipeline: its own copy of the planes, its plan, its commands.
struct TRowPipeline::Slot {
  TRasterRow row;  // planes and pack buffer of its own; no error rows
  TRowScreenPlan plan;
  int32_t* errorRows[kMaxPlanes] = {};  // the engine's, for the diffusion chains
  std::vector<uint8_t> bytes;
  int pendingLinks = 0;  // diffusion: planes whose link has not run yet
  bool encoded = false;  // bytes hold the row's commands
};

namespace {

// Room for two rows per worker: one being screened, one waiting, so no worker idles while the
// job's thread converts the next row.
int CapacityFor(int threads) {
  return 2 * threads + 2;
}

bool HasStep(const TRowScreenPlan& plan, int plane) {
  for (int i = 0; i < plan.Count; ++i)
    if (plan.Steps[std::size_t(i)].Plane == plane) return true;
  return false;
}

}  // namespace

TRowPipeline::TRowPipeline(TPrintEngine_Generic& engine, int threads) : engine_(engine) {
  threads = std::max(threads, 1);
  for (int i = 0; i < CapacityFor(threads); ++i) slots_.push_back(std::make_unique<Slot>());
  workers_.reserve(std::size_t(threads));
  try {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

TRowPipeline::~TRowPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void TRowPipeline::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void TRowPipeline::Push(const Task& task) {
  tasks_.push_back(task);
  work_.notify_one();
}

void TRowPipeline::PrintRow(TRasterRow& row) {
  std::unique_lock<std::mutex> lock(mutex_);
  WriteReady(lock, false, 0);
  while (tail_ - head_ >= Capacity()) WriteReady(lock, true, head_ + 1);
  Slot& slot = SlotOf(tail_);
  lock.unlock();

  // The slot is free: no worker looks at it until it is handed in below.
  TRasterRow& copy = slot.row;
  copy.Width = row.Width;
  copy.Direction = row.Direction;
  copy.RowIndex = row.RowIndex;
  copy.ChannelCount = row.ChannelCount;
  copy.ColourCodes = row.ColourCodes;
  copy.Order = row.Order;
  copy.ChannelFlags = row.ChannelFlags;
  for (int i = 0; i < kMaxPlanes; ++i) {
    copy.Planes[std::size_t(i)].assign(row.Planes[std::size_t(i)].begin(),
                                       row.Planes[std::size_t(i)].end());
    slot.errorRows[i] =
        row.ErrorRows[std::size_t(i)].empty() ? nullptr : row.ErrorRows[std::size_t(i)].data();
  }
  if (copy.PackBuffer.size() != row.PackBuffer.size())
    copy.PackBuffer.resize(row.PackBuffer.size());
  slot.plan = TRowScreenPlan{};
  engine_.PlanRow(row, slot.plan);
  slot.bytes.clear();
  slot.encoded = false;
  copy.ScreenAngles = row.ScreenAngles;

  lock.lock();
  const int64_t seq = tail_++;
  if (!slot.plan.Diffusion) {
    slot.pendingLinks = 0;
    Push({TaskKind::Row, seq, 0});
  } else {
    slot.pendingLinks = kMaxPlanes;
  }
  // Every plane's chain passes through every row, so a chain never waits for a row that has
  // nothing for it.
  for (int p = 0; p < kMaxPlanes; ++p)
    if (chainDone_[p] == seq) StartLink(seq, p, nullptr);
}

bool TRowPipeline::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  const int64_t before = head_;
  WriteReady(lock, true, tail_);
  return head_ != before;
}

void TRowPipeline::WriteReady(std::unique_lock<std::mutex>& lock, bool wait, int64_t until) {
  for (;;) {
    RethrowFailure();
    if (head_ < tail_ && SlotOf(head_).encoded) {
      Slot& slot = SlotOf(head_);
      // The job's thread alone writes, outside the lock: the workers are done with the slot.
      lock.unlock();
      if (!slot.bytes.empty()) engine_.Write(slot.bytes.data(), slot.bytes.size());
      lock.lock();
      ++head_;
      continue;
    }
    if (!wait || head_ >= until) return;
    ready_.wait(lock);
  }
}

bool TRowPipeline::StartLink(int64_t seq, int plane, Task* runHere) {
  // Links without work are done at once; the chain moves on to the next row handed in.
  while (seq < tail_) {
    Slot& slot = SlotOf(seq);
    if (slot.plan.Diffusion && HasStep(slot.plan, plane)) {
      const Task task{TaskKind::Chain, seq, plane};
      if (runHere) {
        *runHere = task;
        return true;
      }
      Push(task);
      return false;
    }
    LinkDone(seq, plane);
    ++seq;
  }
  return false;
}

void TRowPipeline::LinkDone(int64_t seq, int plane) {
  chainDone_[plane] = seq + 1;
  Slot& slot = SlotOf(seq);
  if (slot.plan.Diffusion && --slot.pendingLinks == 0) Push({TaskKind::Finish, seq, 0});
}

void TRowPipeline::Work() {
  TScreenScratch scratch;
  std::unique_lock<std::mutex> lock(mutex_);
  Task task{};
  bool have = false;  // a task this worker goes on with, without the queue
  for (;;) {
    if (!have) {
      work_.wait(lock, [this] { return stopping_ || (!tasks_.empty() && !failure_); });
      if (stopping_) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    have = false;
    if (stopping_) return;
    Slot& slot = SlotOf(task.seq);
    lock.unlock();
    try {
      Run(task, slot, scratch);
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      ready_.notify_all();
      continue;
    }
    lock.lock();
    if (task.kind == TaskKind::Chain) {
      // The worker follows its plane's chain to the next row while it can: the error row
      // stays in its cache and no other thread has to be woken.
      LinkDone(task.seq, task.plane);
      have = StartLink(task.seq + 1, task.plane, &task);
    } else {
      slot.encoded = true;
      ready_.notify_all();
    }
  }
}

void TRowPipeline::Run(const Task& task, Slot& slot, TScreenScratch& scratch) {
  switch (task.kind) {
    case TaskKind::Row:
      engine_.ScreenPlanned(slot.plan, slot.row, scratch);
      engine_.EncodeRow(slot.row, slot.bytes);
      break;
    case TaskKind::Chain: {
      uint8_t* planes[kMaxPlanes] = {};
      for (int i = 0; i < kMaxPlanes; ++i)
        planes[i] = slot.row.Planes[std::size_t(i)].empty()
                        ? nullptr
                        : slot.row.Planes[std::size_t(i)].data();
      const TRowScreenPlan& plan = slot.plan;
      for (int i = 0; i < plan.Count; ++i)
        if (plan.Steps[std::size_t(i)].Plane == task.plane)
          engine_.Screens().RunSteps(plan, i, 1, planes, slot.errorRows, scratch);
      break;
    }
    case TaskKind::Finish:
      SplitDotLevels(slot.row, engine_.InkSet, engine_.DotBits);
      engine_.EncodeRow(slot.row, slot.bytes);
      break;
  }
}

}  // namespace zezivo
