// The print status window: what a running job is doing, how far it got, a small preview of
// the printed image built row by row, and the only way for the user to hold or stop a job.
//
// The job refreshes the window after every printed row; the refresh does its work at most
// every 250 ms, so printing a row pays only for a clock read between refreshes. "Pause"
// holds the job inside the refresh (window messages keep running, so the user can release
// it or abort); "Abort" marks the window, and the next refresh sets the job's JobDone, which
// the host reads through Plugin_Status and stops sending rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "plugin/host_contract.h"

namespace zezivo {

// The web page of a CUPS queue: the system window of a print queue on this platform.
std::string QueuePageUrl(const std::string& queueName);

// Sizes as the window shows them: "%.2f Kb" up to 1 048 576 bytes, "%.2f Mb" above.
std::string StatusSizeText(double bytes);

class Tprintstatusform : public TForm {
 public:
  explicit Tprintstatusform(TComponent* owner = nullptr);
  ~Tprintstatusform() override;

  // Milliseconds of the clock the refresh throttle and the elapsed time read; the job's
  // StartTicks must come from the same clock. The application's clock by default.
  std::function<uint32_t()> Clock;
  // Opens the queue's page; the desktop's handler by default.
  std::function<bool(const std::string&)> OpenQueuePage;
  // The print queue of the job (empty when the job goes into a file).
  std::string QueueName;
  // Names the selected print queue of a job that goes into a file, false when the system has
  // no such queue; asked only when the queue button is pressed, so such a job never waits for
  // the spooler otherwise.
  std::function<bool(std::string& name)> SelectedQueue;

  // Updates every text, bar and mark from the job (see the window's description above);
  // nothing happens before the next refresh is due. May set job.JobDone.
  void RefreshStatus(TJobSettings& job, int32_t pageCounter, bool engineAborted);
  // The next refresh does its work whatever the time.
  void RefreshNow() { refreshDue_ = true; }
  // The busy mark stops (the job is over).
  void StopAnimation();

  // The preview: a 24-bit picture of that size, white.
  void SetPreviewSize(int width, int height);
  void ClearPreview();
  // Draws preview row p from the preview buffers (plane values of black, cyan, magenta and
  // yellow, `width` pixels per row); a row outside the preview is ignored.
  void DrawPreviewRow(int p, const std::vector<std::vector<uint8_t>>& buffers);

  std::string ConsoleLine() const override;

  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 8, 60, 13, {.Caption = "Status:"});
  TLabel* label_stage = Add<TLabel>(this, "label_stage", 72, 8, 250, 13);
  TSpeedButton* dabort = Add<TSpeedButton>(
      this, "dabort", 330, 4, 60, 22,
      {.Caption = "Abort", .OnClick = Handler(this, &Tprintstatusform::dabortClick)});
  TSpeedButton* dpause = Add<TSpeedButton>(
      this, "dpause", 394, 4, 60, 22,
      {.Caption = "Pause", .OnClick = Handler(this, &Tprintstatusform::dpauseClick)});
  TSpeedButton* SpeedButton2 = Add<TSpeedButton>(
      this, "SpeedButton2", 458, 4, 60, 22,
      {.Caption = "Details..", .OnClick = Handler(this, &Tprintstatusform::SpeedButton2Click)});
  TAnimatedImage* gifani = Add<TAnimatedImage>(this, "gifani", 8, 30, 32, 32);
  TImage* imageError = Add<TImage>(this, "imageError", 8, 30, 32, 32,
                                   {.Hint = "Print Error Detected!", .Visible = false});
  TProgressBar* ProgressBar1 = Add<TProgressBar>(this, "ProgressBar1", 48, 36, 470, 16);
  TStatusBar* StatusBar1 = Add<TStatusBar>(this, "StatusBar1", 0, 62, 526, 19);
  TGroupBox* GroupBox1 = Add<TGroupBox>(this, "GroupBox1", 8, 88, 290, 434, {.Caption = "Details"});
  TLabel* Label2 = Add<TLabel>(GroupBox1, "Label2", 8, 18, 90, 13, {.Caption = "Job Name:"});
  TLabel* label_jobname = Add<TLabel>(GroupBox1, "label_jobname", 104, 18, 180, 13);
  TLabel* Label3 = Add<TLabel>(GroupBox1, "Label3", 8, 36, 90, 13, {.Caption = "Page:"});
  TLabel* label_pageno = Add<TLabel>(GroupBox1, "label_pageno", 104, 36, 180, 13);
  TLabel* Label4 = Add<TLabel>(GroupBox1, "Label4", 8, 54, 90, 13, {.Caption = "Elapsed:"});
  TLabel* label_elapsed = Add<TLabel>(GroupBox1, "label_elapsed", 104, 54, 180, 13);
  TLabel* Label5 = Add<TLabel>(GroupBox1, "Label5", 8, 72, 90, 13, {.Caption = "Total Time:"});
  TLabel* label_totaltime = Add<TLabel>(GroupBox1, "label_totaltime", 104, 72, 180, 13);
  TLabel* Label6 = Add<TLabel>(GroupBox1, "Label6", 8, 90, 90, 13, {.Caption = "Remaining:"});
  TLabel* label_remaining = Add<TLabel>(GroupBox1, "label_remaining", 104, 90, 180, 13);
  TLabel* Label7 = Add<TLabel>(GroupBox1, "Label7", 8, 108, 90, 13, {.Caption = "Sent:"});
  TLabel* label_sent = Add<TLabel>(GroupBox1, "label_sent", 104, 108, 180, 13);
  TLabel* Label8 = Add<TLabel>(GroupBox1, "Label8", 8, 126, 90, 13, {.Caption = "Total Size:"});
  TLabel* label_totalsize = Add<TLabel>(GroupBox1, "label_totalsize", 104, 126, 180, 13);
  TLabel* Label9 = Add<TLabel>(GroupBox1, "Label9", 8, 144, 90, 13, {.Caption = "Scan Line:"});
  TLabel* label_scanline = Add<TLabel>(GroupBox1, "label_scanline", 104, 144, 180, 13);
  TLabel* Label10 = Add<TLabel>(GroupBox1, "Label10", 8, 162, 90, 13, {.Caption = "Throughput:"});
  TLabel* label_throughput = Add<TLabel>(GroupBox1, "label_throughput", 104, 162, 180, 13);
  TLabel* label_speed = Add<TLabel>(GroupBox1, "label_speed", 104, 180, 180, 13);
  TGauge* Gauge1 = Add<TGauge>(GroupBox1, "Gauge1", 40, 222, 80, 200);
  TGauge* Gauge2 = Add<TGauge>(GroupBox1, "Gauge2", 170, 222, 80, 200);
  TLabel* labelGauge1 = Add<TLabel>(GroupBox1, "labelGauge1", 40, 204, 80, 13, {.Caption = "Page"});
  TLabel* labelGauge2 = Add<TLabel>(GroupBox1, "labelGauge2", 170, 204, 80, 13, {.Caption = "Job"});
  TPanel* Panel1 = Add<TPanel>(this, "Panel1", 306, 118, 214, 404);
  TImage* imagePreview = Add<TImage>(Panel1, "imagePreview", 2, 2, 210, 400);
  TSpeedButton* SpeedButton3 = Add<TSpeedButton>(
      this, "SpeedButton3", 306, 88, 214, 24,
      {.Caption = "Printer Queue", .OnClick = Handler(this, &Tprintstatusform::SpeedButton3Click)});

  void dabortClick(TComponent* Sender);
  void dpauseClick(TComponent* Sender);
  void SpeedButton2Click(TComponent* Sender);
  void SpeedButton3Click(TComponent* Sender);

 private:
  // The controls below the progress bar, shown with the details.
  std::vector<TControl*> DetailControls() const;
  uint32_t Now() const;
  void PlaceWindow();

  uint32_t nextRefresh_ = 0;
  bool refreshDue_ = true;  // the next refresh works at once
};

}  // namespace zezivo
