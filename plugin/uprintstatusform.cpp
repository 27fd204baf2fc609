#include "plugin/uprintstatusform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/shell/shell.h"

namespace zezivo {

namespace {

constexpr uint32_t kRefreshInterval = 250;
constexpr int kDetailsHeight = 530;
constexpr int kShortHeight = 131;

std::string Format(const char* format, auto... args) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Minutes and seconds as the window shows times.
std::string MinutesSeconds(int64_t minutes, int64_t seconds) {
  return Format("%d:%.2d", static_cast<int>(minutes), static_cast<int>(seconds));
}

// Whole number nearest to v, halves to even (the platform's Round).
int64_t RoundEven(double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

// a × b ÷ c rounded to the nearest whole number (halves away from zero), for a, b ≥ 0, c > 0.
int MulDiv(int a, int b, int c) {
  return static_cast<int>((int64_t{a} * b + c / 2) / c);
}

uint8_t PreviewChannel(int plane, int n) {
  return static_cast<uint8_t>(plane + MulDiv(255 - plane, n, 255) - n);
}

}  // namespace

std::string QueuePageUrl(const std::string& queueName) {
  // Queue names are plain words on CUPS; anything else is escaped so the name stays one
  // path segment.
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "http://localhost:631/printers/";
  for (unsigned char ch : queueName) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      url += static_cast<char>(ch);
    } else {
      url += '%';
      url += kHex[ch >> 4];
      url += kHex[ch & 15];
    }
  }
  return url;
}

std::string StatusSizeText(double bytes) {
  if (bytes <= 1048576.0) return Format("%.2f Kb", bytes / 1024.0);
  return Format("%.2f Mb", bytes / 1048576.0);
}

Tprintstatusform::Tprintstatusform(TComponent* owner) : TForm(owner) {
  SetName("printstatusform");
  SetCaption("Print Status");
  SetBorderStyle(bsToolWindow);
  SetBounds(0, 0, 526, kShortHeight);
  Clock = [] { return Application().Now(); };
  OpenQueuePage = [](const std::string& url) { return ShellOpen(url); };

  Panel1->SetBevelOuter(bvLowered);

  dpause->SetGroupIndex(1);
  dpause->SetAllowAllUp(true);
  SpeedButton2->SetGroupIndex(2);
  SpeedButton2->SetAllowAllUp(true);

  StatusBar1->AddPanel("", 500);
  gifani->SetFrames(BusyMarkFrames(32));
  gifani->SetActive(true);
  imageError->SetPicture(ErrorMark(32));
  // The gauges show the job's progress as ink filling a tank.
  Gauge1->SetGaugeKind(gkVerticalBar);
  Gauge1->SetForeColor(ColorFromRGB(40, 40, 48));
  Gauge2->SetGaugeKind(gkVerticalBar);
  Gauge2->SetForeColor(ColorFromRGB(0, 150, 215));
  for (TLabel* l : {labelGauge1, labelGauge2}) l->SetAlignment(taCenter);
  imagePreview->SetCenter(true);
  SetPreviewSize(210, 200);
  // The details show with "Details.." only.
  for (TControl* c : DetailControls()) c->SetVisible(false);
}

std::vector<TControl*> Tprintstatusform::DetailControls() const {
  return {GroupBox1, Panel1};
}

Tprintstatusform::~Tprintstatusform() {
  DestroyComponents();
}

uint32_t Tprintstatusform::Now() const {
  return Clock ? Clock() : Application().Now();
}

void Tprintstatusform::RefreshStatus(TJobSettings& job, int32_t pageCounter, bool engineAborted) {
  // Between refreshes a row pays for one clock read (the tick count wraps, hence the
  // signed difference).
  const uint32_t now = Now();
  if (!refreshDue_ && static_cast<int32_t>(now - nextRefresh_) < 0) return;
  refreshDue_ = false;
  nextRefresh_ = now + kRefreshInterval;

  const int64_t rowsPerPage = job.JobArg6;
  const int64_t done = std::max<int64_t>(rowsPerPage * (pageCounter - 1), 0) + job.CurrentRow;
  // The job holds here while the user keeps "Pause" down.
  while (dpause->Down()) ProcessMessages();

  label_stage->SetCaption(job.StatusText.str());
  label_jobname->SetCaption(job.JobName.str());
  label_pageno->SetCaption(std::to_string(job.PageNumber));

  const uint32_t elapsedMs = Now() - job.StartTicks;
  const std::string elapsed = MinutesSeconds(elapsedMs / 60000, (elapsedMs / 1000) % 60);
  label_elapsed->SetCaption(elapsed);

  const int64_t pages = 1;
  double f = rowsPerPage * pages == 0 ? 0.0 : static_cast<double>(done) / (rowsPerPage * pages);
  // With one page counted, the rows of a second page would take the fraction past the end.
  f = std::clamp(f, 0.0, 1.0);
  if (job.JobDone > 0) f = 1.0;

  const int64_t seconds = elapsedMs / 1000;
  const int64_t total = RoundEven(static_cast<double>(seconds) / (f + 0.001));
  label_totaltime->SetCaption(MinutesSeconds(total / 60, total % 60 / 10 * 10));
  const int64_t remaining = total - RoundEven(static_cast<double>(total) * f);
  const std::string remainingText = MinutesSeconds(remaining / 60, remaining % 60 / 10 * 10 + 5);
  label_remaining->SetCaption(remainingText);

  label_sent->SetCaption(StatusSizeText(job.BytesSent));
  const std::string totalSize =
      StatusSizeText(static_cast<double>(RoundEven(job.BytesSent / (f + 0.001))));
  label_totalsize->SetCaption(totalSize);
  label_scanline->SetCaption(Format("%d / %d", job.CurrentRow, job.JobArg6));

  // Length in inches, area in square inches; a job without resolutions has no throughput.
  const double s = static_cast<double>(std::max<int64_t>(seconds, 1));
  if (job.XResolution != 0 && job.YResolution != 0) {
    const double length = static_cast<double>(job.CurrentRow) / job.XResolution;
    const double area = static_cast<double>(job.JobArg6) * length / job.YResolution;
    label_throughput->SetCaption(Format("%.2f in/sec. %.2f m/hr.", length / s, length * 91.44 / s));
    label_speed->SetCaption(Format("%.2f sq.in/sec. %.2f sq.m/hr.", area / s, area * 2.32258 / s));
  } else {
    label_throughput->SetCaption("");
    label_speed->SetCaption("");
  }

  StatusBar1->SetPanelText(0, "Status:  Page " + std::to_string(job.PageNumber) +
                                  "   Time: " + elapsed + "   Remaining: " + remainingText +
                                  "   File Size: " + totalSize);

  const int percent = static_cast<int>(RoundEven(f * 100.0));
  ProgressBar1->SetPosition(percent);
  Gauge1->SetProgress(percent);
  Gauge2->SetProgress(percent);

  if (job.JobDone != 0 || engineAborted) {
    gifani->SetActive(false);
  } else {
    job.JobDone = static_cast<uint8_t>(dabort->Tag());
    gifani->SetActive(true);
    gifani->Advance();
  }
  imageError->SetVisible(engineAborted);
  ProcessMessages();
  Repaint();
}

void Tprintstatusform::StopAnimation() {
  gifani->SetActive(false);
}

void Tprintstatusform::SetPreviewSize(int width, int height) {
  imagePreview->SetPicture(TBitmap(std::max(width, 0), std::max(height, 0), pf24bit));
  imagePreview->Invalidate();
}

void Tprintstatusform::ClearPreview() {
  TBitmap& picture = imagePreview->Picture();
  SetPreviewSize(picture.Width(), picture.Height());
}

void Tprintstatusform::DrawPreviewRow(int p, const std::vector<std::vector<uint8_t>>& buffers) {
  TBitmap& picture = imagePreview->Picture();
  const int width = picture.Width();
  if (p < 0 || p >= picture.Height() || buffers.size() < 4) return;
  const std::size_t start = static_cast<std::size_t>(p) * static_cast<std::size_t>(width);
  for (int c = 0; c < 4; ++c)
    if (buffers[c].size() < start + static_cast<std::size_t>(width)) return;
  const uint8_t* black = buffers[0].data() + start;
  const uint8_t* cyan = buffers[1].data() + start;
  const uint8_t* magenta = buffers[2].data() + start;
  const uint8_t* yellow = buffers[3].data() + start;
  uint8_t* out = picture.ScanLine(p);
  for (int i = 0; i < width; ++i) {
    const int n = 255 - black[i];
    out[3 * i + 0] = PreviewChannel(yellow[i], n);   // blue
    out[3 * i + 1] = PreviewChannel(magenta[i], n);  // green
    out[3 * i + 2] = PreviewChannel(cyan[i], n);     // red
  }
  imagePreview->Invalidate();
}

std::string Tprintstatusform::ConsoleLine() const {
  std::string line = label_stage->Caption();
  // The progress bar's percentage leads, so a console shows how far the job is at a glance.
  if (!StatusBar1->PanelText(0).empty())
    line += "  " + std::to_string(ProgressBar1->Position()) + " %  " + StatusBar1->PanelText(0);
  if (!label_throughput->Caption().empty()) line += "  " + label_throughput->Caption();
  return line;
}

void Tprintstatusform::dabortClick(TComponent*) {
  gifani->SetActive(false);
  if (MessageDlg("Abort Printing?", mtConfirmation, mbYesNo) == mrYes) {
    dpause->SetDown(false);
    dabort->SetTag(1);
  } else {
    gifani->SetActive(true);
  }
}

void Tprintstatusform::dpauseClick(TComponent*) {
  // The hold itself happens in the refresh; the mark shows whether the job runs.
  gifani->SetActive(!dpause->Down());
}

void Tprintstatusform::SpeedButton2Click(TComponent*) {
  const bool details = SpeedButton2->Down();
  SetHeight(details ? kDetailsHeight : kShortHeight);
  // The details are shown only while the window is tall enough for them.
  for (TControl* c : DetailControls()) c->SetVisible(details);
  PlaceWindow();
}

void Tprintstatusform::PlaceWindow() {
  const TRect screen = Application().ScreenRect();
  const TRect work = Application().WorkArea();
  SetBounds(screen.Right - Width(), work.Bottom - Height() - 8, Width(), Height());
}

void Tprintstatusform::SpeedButton3Click(TComponent*) {
  std::string name = QueueName;
  bool known = !name.empty();
  if (!known && SelectedQueue) known = SelectedQueue(name);
  if (!known || !OpenQueuePage || !OpenQueuePage(QueuePageUrl(name)))
    ShowMessage("Queue for Printer " + name + " is not available");
}

}  // namespace zezivo
