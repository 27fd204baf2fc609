#include "engine/row_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <sched.h>

#include "engine/packing.h"
#include "engine/ri2_130.h"
#include "platform/core/errors.h"
#include "screen/screening.h"

namespace zezivo {

// One row in the pipeline: its own copy of the planes, its plan, its commands. On cache
// lines of its own, so that the job's thread filling one row does not take lines from the
// worker screening the next.
struct alignas(64) TRowPipeline::Slot {
  TRasterRow row;  // planes and pack buffer of its own; no error rows
  TRowScreenPlan plan;
  int32_t* errorRows[kMaxPlanes] = {};  // the engine's, for the diffusion chains
  std::vector<uint8_t> bytes;
  // A row handed in unconverted: its component rows (the job's kept set, or a copy) and the
  // job's conversion.
  const TRowConversion* conversion = nullptr;
  std::shared_ptr<const TKeptRows> kept;
  std::array<std::vector<uint8_t>, TRowSource::kComponents> components;
  int32_t count = 0;
  bool converted = true;  // the planes hold the row's ink values (lock held)
  int pendingParts = 0;   // diffusion: chain links and conversion not yet run
  // Bytes hold the row's commands. The job's thread polls it while the worker writes the
  // fields above: a line of its own.
  alignas(64) std::atomic<bool> encoded{false};

  void Convert() {
    const uint8_t* rows[TRowSource::kComponents] = {};
    const auto& from = kept ? kept->Rows : components;
    for (int i = 0; i < TRowSource::kComponents; ++i)
      rows[i] = from[std::size_t(i)].empty() ? nullptr : from[std::size_t(i)].data();
    FillRowPlanes(row, *conversion, rows, count);
  }
};

namespace {

// Rows in the pipeline: a few per worker, so that no worker idles while the job's thread
// converts the next row, and enough that a worker the system stops for a while (a time slice
// of a few milliseconds on a busy machine) does not stop the job's thread at once. At 37 417
// pixels and eight planes a row takes about 0.35 MB; at most 80 rows keep a job of any
// thread count well under 100 MB.
int CapacityFor(int threads) {
  return std::min(4 * threads + 16, 80);
}

// Processors this process may run on (its affinity, as a container or `taskset` sets it).
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool HasStep(const TRowScreenPlan& plan, int chain, int chains) {
  for (int i = 0; i < plan.Count; ++i)
    if (plan.Steps[std::size_t(i)].Plane % chains == chain) return true;
  return false;
}

}  // namespace

TRowPipeline::TRowPipeline(TPrintEngine_Generic& engine, int threads)
    : engine_(engine),
      threads_(std::max(threads, 1)),
      jobScratch_(std::make_unique<TScreenScratch>()) {
  // The job's thread plans, copies and writes every row: the pipeline goes no faster than it.
  // Workers beyond the processors left beside it only take turns with it and with each other,
  // and a worker pushed off its processor for a time slice with an older row holds up every
  // row behind it (with 16 workers on 4 processors a job ran at a third to a half of its speed
  // with 3). So a job has at most one worker per processor but one.
  threads = std::min(threads_, std::max(UsableProcessors() - 1, 1));
  // With fewer threads than planes a chain carries several planes, run side by side as on
  // one thread, so that no thread is left with one slow chain while others idle.
  chains_ = std::min(threads, kMaxPlanes);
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

namespace {

// Heap order: the oldest row first.
bool Younger(const auto& a, const auto& b) {
  return a.seq > b.seq;
}

// Spins for a few microseconds until `ready` holds; false when it does not.
template <class F>
bool SpinUntil(F ready) {
  for (int i = 0; i < 2000; ++i) {
    if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return ready();
}

}  // namespace

void TRowPipeline::Push(const Task& task) {
  tasks_.push_back(task);
  std::push_heap(tasks_.begin(), tasks_.end(), Younger<Task, Task>);
  queued_.store(int(tasks_.size()), std::memory_order_release);
  // Every worker neither asleep nor following a chain takes a task before it sleeps: one
  // spinning at once, one busy when it is done. A sleeper is woken only for tasks beyond
  // those, so the workers awake follow the work: waking one costs the job's thread, on which
  // every row waits, a few microseconds, and with workers to spare it was woken for nearly
  // every row.
  if (sleepers_ > 0 && int(tasks_.size()) > Workers() - sleepers_ - inChains_) work_.notify_one();
}

void TRowPipeline::PrintRow(TRasterRow& row, const TRowSource* source) {
  WriteReady(false, 0);
  while (tail_ - head_ >= Capacity()) WriteReady(true, head_ + 1);
  Slot& slot = SlotOf(tail_);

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
    const std::vector<uint8_t>& plane = row.Planes[std::size_t(i)];
    // A row to be converted gets its ink values from the worker, not from `row`.
    if (source)
      copy.Planes[std::size_t(i)].resize(plane.size());
    else
      copy.Planes[std::size_t(i)].assign(plane.begin(), plane.end());
    slot.errorRows[i] =
        row.ErrorRows[std::size_t(i)].empty() ? nullptr : row.ErrorRows[std::size_t(i)].data();
  }
  slot.conversion = source ? source->Conversion : nullptr;
  slot.count = source ? std::max(source->Count, 0) : 0;
  // The job's kept set is held, not copied: a copy cost the job's thread, which every row
  // waits for, a fifth of its time per row.
  slot.kept = source ? source->Kept : nullptr;
  if (slot.kept)
    for (int i = 0; i < TRowSource::kComponents; ++i) {
      const std::vector<uint8_t>& kept = slot.kept->Rows[std::size_t(i)];
      ZZ_ASSERT((kept.empty() ? nullptr : kept.data()) == source->Components[i]);
    }
  for (int i = 0; i < TRowSource::kComponents && !slot.kept; ++i) {
    std::vector<uint8_t>& to = slot.components[std::size_t(i)];
    const uint8_t* from = source ? source->Components[i] : nullptr;
    if (from)
      to.assign(from, from + slot.count);
    else
      to.clear();
  }
  if (copy.PackBuffer.size() != row.PackBuffer.size())
    copy.PackBuffer.resize(row.PackBuffer.size());
  // A plan as new, but for the steps past Count: planning sets every field of each step it
  // adds, and rewriting all of them (screen references included) on a slot a worker had
  // last cost the job's thread as much as planning the row.
  slot.plan.Diffusion = false;
  slot.plan.Backward = false;
  slot.plan.Width = 0;
  slot.plan.Count = 0;
  engine_.PlanRow(row, slot.plan);
  slot.bytes.clear();
  slot.encoded = false;
  copy.ScreenAngles = row.ScreenAngles;

  const int64_t seq = tail_;
  if (!slot.plan.Diffusion && open_.load(std::memory_order_relaxed) == seq) {
    // Every row so far went past the lock, and so does this one.
    ++tail_;
    open_.store(tail_, std::memory_order_seq_cst);
    WakeForOpenRows(false);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The first row through the lock: the rows before it went past the lock, they were all
  // threshold rows and every chain passed through them.
  if (open_.load(std::memory_order_relaxed) == seq)
    std::fill(chainDone_, chainDone_ + chains_, seq);
  ++tail_;
  slot.converted = slot.conversion == nullptr;
  if (!slot.plan.Diffusion) {
    slot.pendingParts = 0;
    Push({TaskKind::Row, seq, 0});
  } else {
    slot.pendingParts = chains_ + (slot.converted ? 0 : 1);
    int busy = 0;
    for (int c = 0; c < chains_; ++c) busy += HasStep(slot.plan, c, chains_) ? 1 : 0;
    busyChains_ = std::max(busyChains_, busy);
    if (!slot.converted) Push({TaskKind::Convert, seq, 0});
  }
  // Every plane's chain passes through every row, so a chain never waits for a row that has
  // nothing for it.
  for (int c = 0; c < chains_; ++c)
    if (chainDone_[c] == seq) StartLink(seq, c, nullptr);
}

bool TRowPipeline::Drain() {
  const int64_t before = head_;
  WriteReady(true, tail_);
  return head_ != before;
}

void TRowPipeline::WriteReady(bool wait, int64_t until) {
  for (;;) {
    if (failed_.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(mutex_);
      RethrowFailure();
    }
    if (head_ < tail_ && SlotOf(head_).encoded.load(std::memory_order_acquire)) {
      // The job's thread alone writes, without the lock: the workers are done with the slot.
      const Slot& slot = SlotOf(head_);
      if (!slot.bytes.empty()) engine_.Write(slot.bytes.data(), slot.bytes.size());
      ++head_;
      continue;
    }
    if (!wait || head_ >= until) return;
    // Rather than wait idle, the job's thread screens an open row no worker has taken yet:
    // with few workers it is then one more.
    if (int64_t seq = 0; !failed_.load(std::memory_order_relaxed) && ClaimOpenRow(seq)) {
      RunOpenRow(seq, *jobScratch_);
      continue;
    }
    const Slot& next = SlotOf(head_);
    if (SpinUntil([&] {
          return next.encoded.load(std::memory_order_acquire) ||
                 failed_.load(std::memory_order_relaxed);
        }))
      continue;
    if (head_ < open_.load(std::memory_order_relaxed)) {
      // An open row: the job's thread sleeps on a lock of its own, which a worker takes only
      // to wake it. Behind the pipeline's lock it waited for idle workers going to sleep.
      std::unique_lock<std::mutex> lock(jobMutex_);
      jobWaiting_.store(true, std::memory_order_seq_cst);
      jobReady_.wait(lock, [&] {
        return next.encoded.load(std::memory_order_seq_cst) ||
               failed_.load(std::memory_order_seq_cst);
      });
      jobWaiting_.store(false, std::memory_order_relaxed);
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return next.encoded.load(std::memory_order_seq_cst) || failure_; });
  }
}

void TRowPipeline::WakeForOpenRows(bool byWorker) {
  const int sleeping = sleepers_.load(std::memory_order_seq_cst);
  if (sleeping == 0) return;
  const int awake = Workers() - sleeping - inChains_.load(std::memory_order_relaxed);
  if (byWorker) {
    // As for queued tasks (Push): the workers awake take the rows waiting before they sleep.
    const int64_t waiting =
        open_.load(std::memory_order_relaxed) - claimed_.load(std::memory_order_seq_cst);
    if (waiting <= awake) return;
  } else if (awake > 0) {
    // Waking a thread costs the job's thread, which every row waits for, microseconds: it
    // wakes one only when none is awake, and a worker that takes a row wakes the next.
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  work_.notify_one();
}

bool TRowPipeline::ClaimOpenRow(int64_t& seq) {
  int64_t claimed = claimed_.load(std::memory_order_relaxed);
  while (claimed < open_.load(std::memory_order_acquire))
    if (claimed_.compare_exchange_weak(claimed, claimed + 1, std::memory_order_acq_rel)) {
      seq = claimed;
      return true;
    }
  return false;
}

void TRowPipeline::RunOpenRows(TScreenScratch& scratch) {
  for (;;) {
    int64_t seq = 0;
    if (!failed_.load(std::memory_order_relaxed) && !stopping_.load(std::memory_order_relaxed) &&
        ClaimOpenRow(seq)) {
      if (!RunOpenRow(seq, scratch)) return;
      // Only now, with its row done: a wake-up costs the waker microseconds, and its row may
      // be the one the job's thread waits for.
      WakeForOpenRows(true);
      continue;
    }
    const auto leave = [this] {
      return queued_.load(std::memory_order_acquire) > 0 ||
             stopping_.load(std::memory_order_relaxed) || failed_.load(std::memory_order_relaxed);
    };
    if (leave()) return;
    // Two idle workers at most spin; the others sleep, so that idle threads neither take
    // the processors of busy ones nor crowd the lock.
    if (spinners_.fetch_add(1, std::memory_order_relaxed) >= 2) {
      spinners_.fetch_sub(1, std::memory_order_relaxed);
      return;
    }
    const bool more = SpinUntil([&] { return OpenRowWaiting() || leave(); });
    spinners_.fetch_sub(1, std::memory_order_relaxed);
    if (!more || leave()) return;
  }
}

bool TRowPipeline::RunOpenRow(int64_t seq, TScreenScratch& scratch) {
  Slot& slot = SlotOf(seq);
  try {
    Run({TaskKind::Row, seq, 0}, slot, scratch);
  } catch (...) {
    Fail(std::current_exception());
    return false;
  }
  slot.encoded.store(true, std::memory_order_seq_cst);
  if (jobWaiting_.load(std::memory_order_seq_cst)) {
    std::lock_guard<std::mutex> lock(jobMutex_);
    jobReady_.notify_one();
  }
  return true;
}

void TRowPipeline::Fail(std::exception_ptr failure) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = failure;
    failed_.store(true, std::memory_order_seq_cst);
    ready_.notify_all();
  }
  std::lock_guard<std::mutex> lock(jobMutex_);
  jobReady_.notify_all();
}

bool TRowPipeline::StartLink(int64_t seq, int plane, Task* runHere) {
  // Links without work are done at once; the chain moves on to the next row handed in.
  while (seq < tail_) {
    Slot& slot = SlotOf(seq);
    if (slot.plan.Diffusion && HasStep(slot.plan, plane, chains_)) {
      // A row still being converted resumes the chain when its conversion is done.
      if (!slot.converted) return false;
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
  if (slot.plan.Diffusion) PartDone(slot, seq);
}

void TRowPipeline::PartDone(Slot& slot, int64_t seq) {
  if (--slot.pendingParts == 0) Push({TaskKind::Finish, seq, 0});
}

void TRowPipeline::Work() {
  TScreenScratch scratch;
  std::unique_lock<std::mutex> lock(mutex_);
  Task task{};
  bool have = false;  // a task this worker goes on with, without the queue
  for (;;) {
    if (!have) {
      if (tasks_.empty() || OpenRowWaiting()) {
        lock.unlock();
        RunOpenRows(scratch);
        lock.lock();
      }
      // Counted as sleeping before it looks for open rows a last time: the job's thread,
      // which hands them in without the lock, either sees it sleeping or it sees the row.
      ++sleepers_;
      work_.wait(lock, [this] {
        return stopping_ || (!failure_ && (!tasks_.empty() || OpenRowWaiting()));
      });
      --sleepers_;
      if (stopping_) return;
      if (tasks_.empty()) continue;
      std::pop_heap(tasks_.begin(), tasks_.end(), Younger<Task, Task>);
      task = tasks_.back();
      tasks_.pop_back();
      queued_.store(int(tasks_.size()), std::memory_order_release);
      if (task.kind == TaskKind::Chain) ++inChains_;
    }
    have = false;
    if (stopping_) return;
    Slot& slot = SlotOf(task.seq);
    lock.unlock();
    try {
      Run(task, slot, scratch);
    } catch (...) {
      Fail(std::current_exception());
      lock.lock();
      if (task.kind == TaskKind::Chain) --inChains_;
      continue;
    }
    lock.lock();
    if (task.kind == TaskKind::Chain) {
      // The worker follows its plane's chain to the next row while it can: the error row
      // stays in its cache and no other thread has to be woken.
      LinkDone(task.seq, task.plane);
      Task next{};
      if (StartLink(task.seq + 1, task.plane, &next)) {
        // The worker follows its plane's chain: each chain is a serial path through the
        // rows, and handing it to another thread costs a wake-up. With no worker to spare
        // for the other tasks it yields to an older row's.
        if (Workers() > busyChains_ || tasks_.empty() || !Younger(next, tasks_.front())) {
          task = next;
          have = true;
        } else {
          Push(next);
        }
      }
      if (!have) --inChains_;
    } else if (task.kind == TaskKind::Convert) {
      slot.converted = true;
      PartDone(slot, task.seq);
      // The chains that reached the row go on; the worker follows the first itself.
      Task next{};
      bool follow = false;
      for (int c = 0; c < chains_; ++c) {
        if (chainDone_[c] != task.seq) continue;
        if (!follow)
          follow = StartLink(task.seq, c, &next);
        else
          StartLink(task.seq, c, nullptr);
      }
      if (follow) {
        if (tasks_.empty() || !Younger(next, tasks_.front())) {
          task = next;
          have = true;
          ++inChains_;
        } else {
          Push(next);
        }
      }
    } else {
      slot.encoded.store(true, std::memory_order_release);
      ready_.notify_all();
    }
  }
}

void TRowPipeline::Run(const Task& task, Slot& slot, TScreenScratch& scratch) {
  switch (task.kind) {
    case TaskKind::Row:
      if (slot.conversion) slot.Convert();
      engine_.ScreenPlanned(slot.plan, slot.row, scratch);
      engine_.EncodeRow(slot.row, slot.bytes);
      break;
    case TaskKind::Convert:
      slot.Convert();
      break;
    case TaskKind::Chain: {
      uint8_t* planes[kMaxPlanes] = {};
      for (int i = 0; i < kMaxPlanes; ++i)
        planes[i] = slot.row.Planes[std::size_t(i)].empty()
                        ? nullptr
                        : slot.row.Planes[std::size_t(i)].data();
      // The chain's steps in plan order, run side by side.
      const TRowScreenPlan& plan = slot.plan;
      TRowScreenPlan chain;
      chain.Diffusion = plan.Diffusion;
      chain.Backward = plan.Backward;
      chain.Width = plan.Width;
      for (int i = 0; i < plan.Count; ++i)
        if (plan.Steps[std::size_t(i)].Plane % chains_ == task.plane)
          chain.Steps[std::size_t(chain.Count++)] = plan.Steps[std::size_t(i)];
      engine_.Screens().RunSteps(chain, 0, chain.Count, planes, slot.errorRows, scratch);
      break;
    }
    case TaskKind::Finish:
      SplitDotLevels(slot.row, engine_.InkSet, engine_.DotBits);
      engine_.EncodeRow(slot.row, slot.bytes);
      break;
  }
}

}  // namespace zezivo
