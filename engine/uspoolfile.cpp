/*
 * Sends a finished print file to a print queue block by block, while a modal window shows the
 * progress and lets the user pause, abort or retry. SendSpoolFile shows the window, and its first
 * paint starts the copy, which runs inside that paint handler. The copy therefore pumps the
 * window's messages itself, and the button handlers steer it in mid-loop through aborted_ and the
 * pause button's state. The bytes pass through a TSpoolQueue, whose calls must come in order:
 * printer, document, page, writes, then the same closed in reverse.
 */
#include "engine/uspoolfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zezivo {

namespace {

constexpr char kUnableToPrint[] = "Unable to Print!\r\r";
constexpr char kWriteQuestion[] =
    "There was a problem with the current print job.\rDo you wish to continue?";

// Counts 1048576 bytes to the Mb, so 1572864 becomes "1.50 Mb".
std::string MbText(int64_t bytes) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f Mb", static_cast<double>(bytes) / 1048576.0);
  return buffer;
}

// The spooler leaves its own text with its code; a code without text is looked up.
std::string ErrorText(const TSpoolerError& error) {
  return error.Text.empty() ? SystemErrorText(error.Code) : error.Text;
}

// The queue over the real spooler. Each step checks that the one before it succeeded and otherwise
// returns false with error left as it was.
class SystemSpoolQueue : public TSpoolQueue {
 public:
  bool OpenPrinter(const std::string& deviceName, TSpoolerError& error) override {
    printer_ = TSpoolerPrinter::Open(deviceName, error);
    return printer_ != nullptr;
  }
  bool StartDoc(const std::string& documentName, TSpoolerError& error) override {
    if (!printer_) return false;
    document_ = printer_->StartRawDocument(documentName, error);
    return document_ != nullptr;
  }
  // A CUPS job has no pages of its own; the document carries the printer's bytes.
  bool StartPage(TSpoolerError&) override { return document_ != nullptr; }
  bool Write(const void* data, std::size_t size, std::size_t& written,
             TSpoolerError& error) override {
    written = 0;
    if (!document_) return false;
    if (document_->Write(data, size, written)) return true;
    error = document_->LastError();
    return false;
  }
  bool EndPage(TSpoolerError&) override { return document_ != nullptr; }
  // The document is dropped whether it was cancelled, finished or failed to finish, so a second
  // call returns false.
  bool EndDoc(bool cancel, TSpoolerError& error) override {
    if (!document_) return false;
    bool ok = true;
    if (cancel) {
      document_->Cancel();
    } else if (!document_->Finish()) {
      error = document_->LastError();
      ok = false;
    }
    document_.reset();
    return ok;
  }
  bool ClosePrinter(TSpoolerError& error) override {
    if (!printer_) return false;
    // A document still open goes before the printer it was started on is closed.
    document_.reset();
    const bool ok = printer_->Close(error);
    printer_.reset();
    return ok;
  }

 private:
  std::unique_ptr<TSpoolerPrinter> printer_;
  std::unique_ptr<TSpoolerDocument> document_;
};

}  // namespace

std::string SystemErrorText(int32_t code) {
  // glibc answers "Unknown error N" for a code it has no text for: the lookup failed with
  // EINVAL, as the XSI form of the call reports.
  char buffer[256] = {};
  // This form of the call may return a text of its own instead of filling buffer, so only the
  // returned pointer is read.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  if (!text || std::strncmp(text, "Unknown error", 13) == 0)
    return "Error in FormatMessage: " + std::to_string(EINVAL);
  return text;
}

std::unique_ptr<TSpoolQueue> NewSystemSpoolQueue() {
  return std::make_unique<SystemSpoolQueue>();
}

Tfspoolfile::Tfspoolfile(TComponent* owner) : TForm(owner) {
  SetName("fspoolfile");
  SetCaption("Spooling Print File");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 392, 120);
  OnPaint = Handler(this, &Tfspoolfile::FormPaint);
  OnCloseQuery = Handler(this, &Tfspoolfile::FormCloseQuery);
  Queue = NewSystemSpoolQueue();

  // A group of one that may be all up makes the button a toggle: it stays down until clicked
  // again, and the copy loop polls that state.
  dpause->SetGroupIndex(1);
  dpause->SetAllowAllUp(true);
  gifani->SetFrames(BusyMarkFrames(32));
  imageError->SetPicture(ErrorMark(32));
}

Tfspoolfile::~Tfspoolfile() {
  DestroyComponents();
}

// Leaves the queue alone: callers first cancel the document and close the printer they opened,
// then report.
void Tfspoolfile::Fail(const std::string& text, const TSpoolerError& error) {
  MessageDlg(text + ErrorText(error), mtError, mbOK);
  Result = 0;
}

void Tfspoolfile::CopyToQueue(const std::string& file, int32_t printerIndex) {
  sent_ = 0;
  aborted_ = false;
  // While this button is hidden FormCloseQuery lets a close pass without asking, so it shows only
  // once there is a copy to abort.
  dabort->Hide();
  TSpoolerPrinterInfo printer;
  TSpoolerError error;
  const bool known = SpoolerPrinterByIndex(printerIndex, printer, error);
  labelQueue->SetCaption(printer.DeviceName);
  labelFile->SetCaption(std::filesystem::path(file).filename().string());
  LetMessagesRun();
  if (!known) return Fail(kUnableToPrint, error);

  if (!Queue->OpenPrinter(printer.DeviceName, error)) return Fail(kUnableToPrint, error);
  // Cleanup errors land here, so that error still holds the first cause when Fail shows it.
  TSpoolerError ignored;
  if (!Queue->StartDoc("Quillmont", error)) {
    Queue->ClosePrinter(ignored);
    return Fail(kUnableToPrint, error);
  }
  if (!Queue->StartPage(error)) {
    Queue->EndDoc(true, ignored);
    Queue->ClosePrinter(ignored);
    return Fail(kUnableToPrint, error);
  }

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // Nothing can be sent: the started document is abandoned rather than printed empty.
    const TSpoolerError openError{errno, ""};
    Queue->EndDoc(true, ignored);
    Queue->ClosePrinter(ignored);
    return Fail(kUnableToPrint, openError);
  }
  std::error_code sizeError;
  const auto fileSize = std::filesystem::file_size(file, sizeError);
  // An unknown size becomes 0; the copy still runs, but the bar stays at 0.
  const int64_t size = sizeError ? 0 : static_cast<int64_t>(fileSize);
  labelSize->SetCaption(MbText(size));
  labelSent->SetCaption(MbText(0));
  gifani->SetActive(true);
  dabort->Show();

  bool writeFailed = false;
  std::vector<char> block(kSpoolBlockSize);
  // A block that comes back short is the last one. A file of exactly two blocks takes a third
  // read, which yields 0 bytes and ends the loop.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::size_t count = static_cast<std::size_t>(in.gcount());
    LetMessagesRun();
    std::size_t done = 0;
    while (done < count) {
      std::size_t written = 0;
      // Success with nothing taken is handled like a failure; otherwise a stalled queue would keep
      // this loop spinning without ever asking the user.
      if (Queue->Write(block.data() + done, count - done, written, error) && written > 0) {
        // A spooler may take part of a block; the rest follows at once.
        done += written;
        gifani->SetActive(true);
        imageError->SetVisible(false);
        continue;
      }
      gifani->SetActive(false);
      imageError->SetVisible(true);
      // Retry goes round again with done unchanged, so it resumes at the first byte not yet
      // counted as taken.
      if (MessageDlg(kWriteQuestion, mtWarning, mbAbort | mbRetry) == mrRetry) continue;
      MessageDlg("Printing Error:" + ErrorText(error), mtError, mbOK);
      writeFailed = true;
      break;
    }
    sent_ += static_cast<int64_t>(done);
    labelSent->SetCaption(MbText(sent_));
    // Multiplied before dividing, in 64 bits, so whole percents survive: 1572864 of 6291456 bytes
    // gives 25.
    ProgressBar1->SetPosition(size > 0 ? static_cast<int>(sent_ * 100 / size) : 0);
    while (dpause->Down()) LetMessagesRun();
    // Tested after the pause loop, so an abort confirmed during a pause ends the copy before
    // another block is read.
    if (aborted_ || writeFailed || count < block.size()) break;
  }
  in.close();
  dabort->Hide();
  gifani->SetActive(false);
  // A copy that stopped early is abandoned: a printer must not get half a raster stream.
  Queue->EndPage(ignored);
  Queue->EndDoc(aborted_ || writeFailed, ignored);
  Queue->ClosePrinter(ignored);
  Result = 1;
}

// Empty until CopyToQueue has opened the file and filled in the size, since there is no progress
// to tell before that.
std::string Tfspoolfile::ConsoleLine() const {
  if (labelSize->Caption().empty()) return {};
  return Caption() + "  " + labelFile->Caption() + " to " + labelQueue->Caption() + "  " +
         labelSent->Caption() + " of " + labelSize->Caption();
}

void Tfspoolfile::LetMessagesRun() {
  ProcessMessages();
  // A close asked for while the copy runs is answered here, since the copy holds the
  // window's modal loop: the close query refuses while "Abort" shows and asks to abort.
  if (ModalResult() != mrNone) {
    // Cleared first, so that one request is answered once and does not end the modal loop under
    // the running copy.
    SetModalResult(mrNone);
    bool canClose = true;
    FormCloseQuery(this, canClose);
  }
}

void Tfspoolfile::FormPaint(TComponent*) {
  // The copy runs when the window first shows itself, then the window closes.
  if (started_) return;
  // Set before the copy starts, because the copy pumps messages and a repaint among them would
  // otherwise start a second copy inside the first.
  started_ = true;
  CopyToQueue(FileName, PrinterIndex);
  SetModalResult(mrOk);
}

// While a copy can be aborted, a close is refused and turned into the abort question; the window
// then closes by itself when the copy returns to FormPaint.
void Tfspoolfile::FormCloseQuery(TComponent*, bool& CanClose) {
  if (!dabort->Visible()) return;
  ShowMessage("canclose");
  CanClose = false;
  dabortClick(this);
}

void Tfspoolfile::dabortClick(TComponent*) {
  gifani->SetActive(false);
  if (MessageDlg("Abort Printing?", mtConfirmation, mbYesNo) == mrYes) {
    // The copy loop waits for as long as this button is down, so it must be released for the loop
    // to get to aborted_.
    dpause->SetDown(false);
    aborted_ = true;
  } else if (!dpause->Down()) {
    // The user chose to go on: the animation resumes, unless the copy is paused and should look
    // idle.
    gifani->SetActive(true);
  }
}

void Tfspoolfile::dpauseClick(TComponent*) {
  gifani->SetActive(!dpause->Down());
}

uint8_t SendSpoolFile(const std::string& fileName, int32_t printerIndex) {
  return SendSpoolFile(fileName, printerIndex, NewSystemSpoolQueue());
}

// Blocks until the window closes. A null queue leaves the system queue that the constructor
// installed, and Result starts at 0 so that only a copy that ran through CopyToQueue to its end
// changes the answer.
uint8_t SendSpoolFile(const std::string& fileName, int32_t printerIndex,
                      std::unique_ptr<TSpoolQueue> queue) {
  Tfspoolfile window;
  window.FileName = fileName;
  window.PrinterIndex = printerIndex;
  window.Result = 0;
  if (queue) window.Queue = std::move(queue);
  window.ShowModal();
  return window.Result;
}

}  // namespace zezivo
