// The row pipeline: the engine's row step (colour conversion of rows the job hands in
// unconverted, screening, level split, packing, run-length coding) on worker threads, the
// rows written in order on the job's thread.
//
// How the engine uses it, per job (TPrintEngine_Generic::SetRowThreads, PrintRow):
//   TRowPipeline pipeline(engine, threads);
//   per row: pipeline.PrintRow(engine.Row)   plans the row, hands it to the workers, and
//                                            writes every row that is ready, in order
//         or pipeline.PrintRow(engine.Row, &source)   the same for a row still to be
//                                            converted: the workers fill its planes first
//   before the trailer and at close: pipeline.Drain()
//
// What it guarantees:
// - The same bytes as the engine's own row step, for any number of threads. Everything that
//   carries from row to row except the error rows (screen positions, per-plane screens,
//   random starts) is fixed on the job's thread in row order (TPrintEngine_Generic::PlanRow);
//   each row is screened from its own copy of the planes. Error diffusion's planes are
//   chains of their own: plane p of a row runs after plane p of the row before, on any
//   thread (with fewer threads than planes, a chain carries several planes side by side). Threshold
//   screens have no chain; a row is one task. A row handed in unconverted is converted from
//   its own copy of the component rows (or the job's kept set, held): by its row task, or
//   for error diffusion by a task of its own that the row's chain links wait for.
// - A job's threshold rows, while it has had no error diffusion row, go past the lock: the
//   job's thread hands them in and writes them, and the workers take them, through a few
//   counters and each row's own flag. Only a thread going to sleep or being woken takes the
//   lock. The first diffusion row ends this for the rest of the job. A job's thread that
//   would wait for the oldest row screens an open row no worker has taken yet itself.
// - Rows are written only by the job's thread, in order, through the engine's Write, so the
//   abort flag and the byte count change where the host can see them. A failed write is seen
//   by the job at its next row, as without threads.
// - Memory is bounded: at most Capacity() rows are in the pipeline; PrintRow waits for the
//   oldest one when it is full.
// - A failure in a worker (an exception) stops the pipeline: the next PrintRow or Drain
//   rethrows it on the job's thread. Destroying the pipeline stops and joins the workers; rows
//   not yet written are dropped, as a job that is cancelled drops them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/printer_declarations.h"

namespace zezivo {

class TPrintEngine_Generic;
struct TRowSource;
struct TScreenScratch;

class TRowPipeline {
 public:
  // `engine` must outlive the pipeline; `threads` workers (at least 1; no more than the
  // processors this process may use, less one for the job's thread) start at once.
  TRowPipeline(TPrintEngine_Generic& engine, int threads);
  ~TRowPipeline();
  TRowPipeline(const TRowPipeline&) = delete;
  TRowPipeline& operator=(const TRowPipeline&) = delete;

  // The row step for `row`, the engine's row record with the row's ink values and direction;
  // with a `source`, the row's planes are filled from it first (FillRowPlanes) and `row`'s
  // own planes are not read. The source's rows are copied, or its Kept set held: the source
  // need not outlive the call.
  void PrintRow(TRasterRow& row, const TRowSource* source = nullptr);
  // Writes every row handed in so far, in order, waiting for the workers; true when there
  // were rows left to write.
  bool Drain();

  // The thread count the job asked for, and the workers that run.
  int Threads() const { return threads_; }
  int Workers() const { return static_cast<int>(workers_.size()); }
  int Capacity() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot;
  enum class TaskKind { Row, Convert, Chain, Finish };
  struct Task {
    TaskKind kind;
    int64_t seq;
    int plane;
  };

  Slot& SlotOf(int64_t seq) { return *slots_[static_cast<std::size_t>(seq % Capacity())]; }
  void Work();
  // With the lock held: the chain link of plane p may go on from row seq. Links of rows
  // without a step for the plane are done at once; the first real one is queued, or given
  // to the caller through runHere (true).
  bool StartLink(int64_t seq, int plane, Task* runHere);
  void Run(const Task& task, Slot& slot, TScreenScratch& scratch);
  void LinkDone(int64_t seq, int plane);
  // With the lock held: one of the row's parts before its Finish (chain links, conversion)
  // is done.
  void PartDone(Slot& slot, int64_t seq);
  void Push(const Task& task);
  // Job's thread: writes the encoded rows at the head; with `wait`, until row `until`.
  void WriteReady(bool wait, int64_t until);
  void RethrowFailure();
  // Rows handed in past the lock (open rows): one waits for a worker.
  bool OpenRowWaiting() const {
    return claimed_.load(std::memory_order_seq_cst) < open_.load(std::memory_order_seq_cst);
  }
  bool ClaimOpenRow(int64_t& seq);
  // Worker, without the lock: runs open rows while there are any, and spins a moment for
  // the next; returns when there is none, or a task is queued, or the pipeline stops.
  void RunOpenRows(TScreenScratch& scratch);
  // After an open row is handed in (job's thread) or taken (worker): may wake a sleeping
  // worker for the rows waiting.
  void WakeForOpenRows(bool byWorker);
  // Runs open row seq and marks it encoded; false when it failed (Fail).
  bool RunOpenRow(int64_t seq, TScreenScratch& scratch);
  // A worker's failure, for the job's thread; without the locks held.
  void Fail(std::exception_ptr failure);

  TPrintEngine_Generic& engine_;
  int threads_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable work_;   // a task is ready, or the pipeline stops
  std::condition_variable ready_;  // a row is encoded, or a worker failed
  // The tasks that may run, the oldest row's first (a heap): the row the job's thread waits
  // for is never stuck behind younger ones.
  std::vector<Task> tasks_;
  // Mirrors of what the waits look for, read without the lock while a thread spins for a
  // moment before it sleeps: most waits are shorter than putting a thread to sleep and waking
  // it again.
  std::atomic<int> queued_{0};
  std::atomic<int> spinners_{0};  // idle workers spinning
  std::atomic<int> sleepers_{0};  // idle workers waiting for work_ (changed with the lock)
  std::atomic<int> inChains_{0};  // workers following a diffusion chain (with the lock)
  // The job's thread alone changes these two; workers read tail_ with the lock, and only
  // once a diffusion row has been handed in (with the lock).
  int64_t head_ = 0;  // the oldest row not yet written
  int64_t tail_ = 0;  // the next row handed in
  // Open rows: rows [0, open_) went past the lock, and [0, claimed_) of them have a worker.
  // Each counter on a cache line of its own: the job's thread moves the one, the workers the
  // other, and neither should make the other's processors reload theirs.
  alignas(64) std::atomic<int64_t> open_{0};
  alignas(64) std::atomic<int64_t> claimed_{0};
  // The job's thread sleeps on jobReady_ for an open row at the head: a worker that encodes
  // an open row then takes jobMutex_ to wake it.
  alignas(64) std::atomic<bool> jobWaiting_{false};
  std::mutex jobMutex_;
  std::condition_variable jobReady_;
  std::atomic<bool> failed_{false};  // failure_ is set
  // Error diffusion's chains: plane p belongs to chain p mod chains_; per chain, the rows
  // whose link has run.
  int chains_ = 1;
  int busyChains_ = 0;  // the most chains with work in one row so far
  int64_t chainDone_[kMaxPlanes] = {};
  std::atomic<bool> stopping_{false};           // set with the lock
  std::unique_ptr<TScreenScratch> jobScratch_;  // for open rows the job's thread runs
  std::exception_ptr failure_;
};

}  // namespace zezivo
