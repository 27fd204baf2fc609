/*
 * Owns one job's output channel and the row record that a derived device encoder fills and
 * encodes. Open picks either a print queue or a plain file, and both end up behind the same
 * document object, so Write, Flush, Close and Cancel need not tell them apart. A failed Write or
 * Flush sets the shared Aborted flag, which Close reads to choose between finishing the document
 * and cancelling it. The row record has a life of its own: AllocRow must run before
 * SetScreenAngles, and opening or closing a job leaves it alone.
 */
#include "engine/uprinterbaseclass.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "platform/core/errors.h"
#include "screen/screening.h"

namespace zezivo {

TPrintEngine::TPrintEngine(Screening& screening)
    : ShowMessage([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }),
      screening_(screening) {}

// A document still held here never went through Close, the one place that finishes it, so it is
// cancelled.
TPrintEngine::~TPrintEngine() {
  if (document_) document_->Cancel();
}

uint8_t* TPrintEngine::AllocRow(int32_t channels, int32_t dotBits, bool withErrorRows,
                                int32_t width) {
  if (channels < 1 || channels > kMaxPlanes)
    throw ZInputError("The row record needs 1 to 8 channels, not " + std::to_string(channels) +
                      ".");
  if (width < 0) throw ZInputError("The row width " + std::to_string(width) + " is negative.");
  // Freed only after both checks, so a rejected call leaves the old record usable.
  FreeRow();
  auto row = std::make_unique<TRasterRow>();
  row->ChannelCount = channels;
  row->Width = width;
  row->Direction = 1;
  const std::size_t planeSize = static_cast<std::size_t>(width) + 8;
  for (int32_t i = 0; i < channels; ++i) {
    row->Order[i] = i;
    row->ScreenAngles[i].Cos = 65536;
    row->Planes[i].assign(planeSize, 255);
    if (withErrorRows) row->ErrorRows[i].assign(planeSize, 0);
  }
  // Room for the packed plane and the worst-case growth of the run-length coding: one
  // count byte per 128 literal bytes.
  const int64_t packed = dotBits == 2 ? (int64_t{width} + 3) / 4 : (int64_t{width} + 7) / 8;
  // Example: 1000 pixels at 1 bit pack into 125 bytes, and 125 * 128 / 127 + 1 = 126 leaves room
  // for the one count byte; at 2 bits, 250 bytes get 252.
  row->PackBuffer.assign(static_cast<std::size_t>(packed * 128 / 127 + 1), 0);
  Row = std::move(row);
  // The buffer belongs to Row, so the pointer dies with the next AllocRow or FreeRow.
  return Row->PackBuffer.data();
}

bool TPrintEngine::Open(int32_t printerIndex, const std::string& documentName,
                        const std::string& outputFile) {
  Cancel();
  // Stays 1 through the early returns below, so a failed open counts as aborted; only the end of
  // this method clears it.
  Aborted = 1;
  BytesWritten = 0;
  LastError = {};
  if (outputFile.empty()) {
    TSpoolerPrinterInfo printer;
    if (!SpoolerPrinterByIndex(printerIndex, printer, LastError)) return false;
    DeviceName = printer.DeviceName;
    DriverName = printer.DriverName;
    PortName = printer.PortName;
    PrinterHandle = TSpoolerPrinter::Open(DeviceName, LastError);
    if (!PrinterHandle) return false;
  }
  DocInfo = {documentName, outputFile, "RAW"};
  document_ = outputFile.empty() ? PrinterHandle->StartRawDocument(documentName, LastError)
                                 : StartFileDocument(outputFile, LastError);
  if (!document_) {
    ShowMessage(std::to_string(LastError.Code));
    if (PrinterHandle) {
      // The close gets its own error variable so that LastError keeps the reason the document did
      // not start.
      TSpoolerError ignored;
      PrinterHandle->Close(ignored);
      PrinterHandle.reset();
    }
    return false;
  }
  IsOpen = 1;
  Aborted = 0;
  return true;
}

bool TPrintEngine::Close() {
  bool ok = false;
  if (document_) {
    // Moved out first, so document_ is empty from here on whichever way the job ends.
    std::unique_ptr<TSpoolerDocument> document = std::move(document_);
    if (Aborted != 0) {
      // The printer must not receive, and the folder must not show, a job with holes in it.
      document->Cancel();
      LastError = {EIO, "The job was aborted after a write error."};
    } else {
      ok = document->Finish();
      if (!ok) LastError = document->LastError();
    }
  }
  if (PrinterHandle) {
    TSpoolerError error;
    // A close error counts only if all went well so far; otherwise LastError keeps the earlier
    // cause.
    if (!PrinterHandle->Close(error) && ok) {
      ok = false;
      LastError = error;
    }
    PrinterHandle.reset();
  }
  IsOpen = 0;
  return ok;
}

bool TPrintEngine::Write(const void* buffer, std::size_t count) {
  std::size_t written = 0;
  bool ok = false;
  if (document_) {
    ok = document_->Write(buffer, count, written);
    if (!ok) LastError = document_->LastError();
  } else {
    LastError = {EBADF, "The printer is not open."};
  }
  if (!ok) Aborted = 1;
  // The count wraps like the 32-bit field it is; a job of gigabytes must not overflow it.
  BytesWritten =
      static_cast<int32_t>(static_cast<uint32_t>(BytesWritten) + static_cast<uint32_t>(written));
  return ok;
}

bool TPrintEngine::Flush() {
  // With no document there is nothing to hand on, so the answer is just whether the job is still
  // unspoiled.
  if (!document_) return Aborted == 0;
  if (document_->Flush()) return true;
  LastError = document_->LastError();
  Aborted = 1;
  return false;
}

void TPrintEngine::SetScreenAngles(const std::array<double, kMaxPlanes>& degrees) {
  ZZ_ASSERT(Row != nullptr);
  for (int i = 0; i < kMaxPlanes; ++i) {
    double angle = degrees[i];
    if (!(angle >= 0.0)) angle = 0.0;  // below 0 or not a number
    if (angle > 90.0) angle = 90.0;
    const double r = angle * std::numbers::pi / 180.0;
    TScreenAngle& entry = Row->ScreenAngles[i];
    entry.OffsetX = 0;
    entry.OffsetY = 0;
    // Fixed point with 65536 as 1.0: 30 degrees gives Cos 56756 and Sin 32768.
    entry.Cos = static_cast<int32_t>(std::nearbyint(std::cos(r) * 65536.0));
    entry.Sin = static_cast<int32_t>(std::nearbyint(std::sin(r) * 65536.0));
  }
}

void TPrintEngine::FreeRow() {
  Row.reset();
}

void TPrintEngine::ClearPlanes() {
  if (!Row) return;
  for (int32_t i = 0; i < Row->ChannelCount; ++i) {
    std::vector<uint8_t>& plane = Row->Planes[i];
    // Only the Width pixels are reset, not the 8 spare bytes AllocRow puts behind them.
    std::fill(plane.begin(), plane.begin() + Row->Width, uint8_t{255});
  }
}

void TPrintEngine::SetDitherMode(int32_t method) {
  DitherMode = method;
}

void TPrintEngine::Cancel() {
  if (document_) {
    document_->Cancel();
    document_.reset();
  }
  if (PrinterHandle) {
    TSpoolerError ignored;
    PrinterHandle->Close(ignored);
    PrinterHandle.reset();
  }
  IsOpen = 0;
}

}  // namespace zezivo
