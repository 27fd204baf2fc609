#include "platform/ui/application.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/headless_renderer.h"

namespace zezivo {

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

namespace {

// The application of the code that loaded this copy of the toolkit, when it was handed over.
TApplication* adoptedApplication = nullptr;

}  // namespace

TApplication& Application() {
  if (adoptedApplication) return *adoptedApplication;
  // Never destroyed: forms and timers of other process-wide objects may outlive any order
  // of static destruction and still tell the application they are gone.
  static TApplication* application = new TApplication;
  return *application;
}

void AdoptApplication(TApplication& application) {
  adoptedApplication = &application;
}

TRenderer& TApplication::Renderer() {
  if (!renderer_) renderer_ = std::make_unique<THeadlessRenderer>();
  return *renderer_;
}

std::unique_ptr<TRenderer> TApplication::InstallRenderer(std::unique_ptr<TRenderer> renderer) {
  std::swap(renderer, renderer_);
  return renderer;
}

void TApplication::ProcessMessages() {
  Renderer().ProcessMessages();
  FireDueTimers();
}

int TApplication::FireDueTimers() {
  const uint32_t now = Now();
  const std::vector<TTimer*> timers = timers_;
  int fired = 0;
  for (TTimer* t : timers) {
    // A handler may have stopped or deleted a timer that comes later in the list.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    if (t->FireIfDue(now)) ++fired;
  }
  return fired;
}

uint32_t TApplication::Now() const {
  return clock_ ? clock_() : TickCount();
}

void TApplication::SetClock(std::function<uint32_t()> clock) {
  clock_ = std::move(clock);
}

std::optional<uint32_t> TApplication::NextTimerDue() const {
  if (timers_.empty()) return std::nullopt;
  const uint32_t now = Now();
  uint32_t best = UINT32_MAX;
  for (const TTimer* t : timers_) {
    const int32_t wait = static_cast<int32_t>(t->DueAt() - now);
    best = std::min(best, wait <= 0 ? 0u : static_cast<uint32_t>(wait));
  }
  return best;
}

void TApplication::SetScreenCursor(TCursor c) {
  cursor_ = c;
  Renderer().CursorChanged(c);
}

void TApplication::DisableHostWindows() {
  if (hostDisabled_++ == 0) Renderer().SetHostWindowsEnabled(false);
}

void TApplication::EnableHostWindows() {
  if (hostDisabled_ == 0) return;
  if (--hostDisabled_ == 0) Renderer().SetHostWindowsEnabled(true);
}

void TApplication::SetHostWindow(uint32_t handle) {
  if (handle == hostWindow_) return;
  hostWindow_ = handle;
  if (renderer_) renderer_->HostWindowChanged();
}

void TApplication::TimerStarted(TTimer& timer) {
  if (std::find(timers_.begin(), timers_.end(), &timer) == timers_.end()) timers_.push_back(&timer);
}

void TApplication::TimerStopped(TTimer& timer) {
  std::erase(timers_, &timer);
}

void TApplication::FormCreated(TForm& form) {
  forms_.push_back(&form);
}

void TApplication::FormDestroyed(TForm& form) {
  std::erase(forms_, &form);
}

}  // namespace zezivo
