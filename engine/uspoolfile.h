// The spool-file sender: a printer file ripped to disk earlier goes unchanged to a print
// queue in RAW mode, in blocks of 16 384 bytes, while the window "Spooling Print File" shows
// the queue, the file, the sizes and the progress, with "Abort" and "Pause".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/spooler/spooler.h"
#include "platform/ui/ui.h"

namespace zezivo {

inline constexpr std::size_t kSpoolBlockSize = 16384;

// The system's text for an error code; "Error in FormatMessage: " and the code of the
// lookup's own failure when the system has no text for it.
std::string SystemErrorText(int32_t code);

// The spooler steps of a copy, in the order they are taken. The real one talks to the
// system's print queues; each step fills `error` when it fails.
class TSpoolQueue {
 public:
  virtual ~TSpoolQueue() = default;
  virtual bool OpenPrinter(const std::string& deviceName, TSpoolerError& error) = 0;
  virtual bool StartDoc(const std::string& documentName, TSpoolerError& error) = 0;
  virtual bool StartPage(TSpoolerError& error) = 0;
  virtual bool Write(const void* data, std::size_t size, std::size_t& written,
                     TSpoolerError& error) = 0;
  virtual bool EndPage(TSpoolerError& error) = 0;
  // Ends the document: it goes to the printer; when `cancel` is set it is abandoned instead.
  virtual bool EndDoc(bool cancel, TSpoolerError& error) = 0;
  virtual bool ClosePrinter(TSpoolerError& error) = 0;
};

// The system's print queues through the spooler.
std::unique_ptr<TSpoolQueue> NewSystemSpoolQueue();

class Tfspoolfile : public TForm {
 public:
  explicit Tfspoolfile(TComponent* owner = nullptr);
  ~Tfspoolfile() override;

  // What SendSpoolFile hands the window.
  std::string FileName;
  int32_t PrinterIndex = -1;
  uint8_t Result = 0;
  // The spooler the copy goes through; the system's queues unless replaced.
  std::unique_ptr<TSpoolQueue> Queue;

  // Copies the file to the printer with that index; Result is 1 when the file was sent to
  // the end or the user aborted after the document had started, 0 when it did not start.
  void CopyToQueue(const std::string& file, int32_t printerIndex);
  // Bytes the spooler accepted in the last copy.
  int64_t BytesSent() const { return sent_; }
  bool AbortRequested() const { return aborted_; }
  std::string ConsoleLine() const override;

  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 8, 70, 13, {.Caption = "Queue:"});
  TLabel* labelQueue = Add<TLabel>(this, "labelQueue", 84, 8, 260, 13);
  TLabel* Label2 = Add<TLabel>(this, "Label2", 8, 26, 70, 13, {.Caption = "File:"});
  TLabel* labelFile = Add<TLabel>(this, "labelFile", 84, 26, 260, 13);
  TLabel* Label3 = Add<TLabel>(this, "Label3", 8, 44, 70, 13, {.Caption = "Size:"});
  TLabel* labelSize = Add<TLabel>(this, "labelSize", 84, 44, 100, 13);
  TLabel* Label4 = Add<TLabel>(this, "Label4", 188, 44, 50, 13, {.Caption = "Sent:"});
  TLabel* labelSent = Add<TLabel>(this, "labelSent", 244, 44, 100, 13);
  TAnimatedImage* gifani = Add<TAnimatedImage>(this, "gifani", 352, 8, 32, 32);
  TImage* imageError =
      Add<TImage>(this, "imageError", 352, 8, 32, 32,
                  {.Hint = "Crop area is larger than print meadia.", .Visible = false});
  TProgressBar* ProgressBar1 = Add<TProgressBar>(this, "ProgressBar1", 8, 64, 376, 16);
  TSpeedButton* dabort =
      Add<TSpeedButton>(this, "dabort", 228, 88, 75, 25,
                        {.Caption = "Abort", .OnClick = Handler(this, &Tfspoolfile::dabortClick)});
  TSpeedButton* dpause =
      Add<TSpeedButton>(this, "dpause", 309, 88, 75, 25,
                        {.Caption = "Pause", .OnClick = Handler(this, &Tfspoolfile::dpauseClick)});

  void FormPaint(TComponent* Sender);
  void FormCloseQuery(TComponent* Sender, bool& CanClose);
  void dabortClick(TComponent* Sender);
  void dpauseClick(TComponent* Sender);

 private:
  void Fail(const std::string& text, const TSpoolerError& error);
  void LetMessagesRun();
  bool started_ = false;
  bool aborted_ = false;
  int64_t sent_ = 0;
};

// Sends the file to the printer with that index through the window; 1 when the file was
// sent (or the user aborted after the document had started), 0 when it did not start.
uint8_t SendSpoolFile(const std::string& fileName, int32_t printerIndex);
// The same through another spooler (tests inject spooler faults with it).
uint8_t SendSpoolFile(const std::string& fileName, int32_t printerIndex,
                      std::unique_ptr<TSpoolQueue> queue);

}  // namespace zezivo
