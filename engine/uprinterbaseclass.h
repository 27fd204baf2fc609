// The base of the printer engines: the raw output channel to a print queue or a printer
// file, the byte count and abort flag of the job, and the row record through which one
// raster row at a time reaches the device encoder.
//
// The virtual operations are declared in the order of the engine's operation slots; the
// device encoder (TPrintEngine_Multi) fills the ones left abstract here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/spooler/spooler.h"
#include "raster/printer_declarations.h"

namespace zezivo {

class Screening;

// The spooler's description of the document being printed.
struct TDocInfo {
  std::string DocName;
  std::string OutputFile;  // empty: the data goes to the print queue
  std::string DataType;    // "RAW"
};

class TPrintEngine {
 public:
  // Slot 0, the constructor: the fields below get their initial values. The engine screens
  // through the module's screening tables, which must outlive it.
  explicit TPrintEngine(Screening& screening);
  virtual ~TPrintEngine();  // an open document is cancelled, the row record freed
  TPrintEngine(const TPrintEngine&) = delete;
  TPrintEngine& operator=(const TPrintEngine&) = delete;

  // Slot 1 is never called and has no operation here.
  virtual void SetInkSet(int32_t inkSet) = 0;  // slot 2
  // Slot 3: a fresh row record for `channels` planes of `width` pixels; returns the pack
  // buffer. Throws ZInputError for a channel count outside 1..8 or a negative width.
  virtual uint8_t* AllocRow(int32_t channels, int32_t dotBits, bool withErrorRows, int32_t width);
  virtual void SetupChannels() = 0;  // slot 4
  // Slot 5: opens the output. With an output file the data goes straight into that file and
  // no print queue is involved; otherwise printer `printerIndex` of the system's list (-1 =
  // the default destination) receives a RAW document named `documentName`. On failure
  // LastError holds the system's code and text; a document that could not be started is
  // also reported through ShowMessage with the code as a decimal number.
  virtual bool Open(int32_t printerIndex, const std::string& documentName,
                    const std::string& outputFile);
  // Slot 6: ends the document and closes the printer; the printer file takes its name only
  // here. A job whose writes failed (Aborted) is cancelled instead, and the result is false.
  virtual bool Close();
  // Slot 7: sends bytes; a failure sets Aborted. BytesWritten counts what was accepted.
  virtual bool Write(const void* buffer, std::size_t count);
  // Hands on what the document still holds back (a printer file is written in blocks); a
  // failure sets Aborted. The job trailer ends with it.
  bool Flush();
  virtual void WriteHeader() = 0;              // slot 8
  virtual void PrintRow(TRasterRow& row) = 0;  // slot 9
  // Slot 10: the job trailer; returns the end-of-document result, the abort flag (0 = fine).
  virtual int32_t WriteTrailer() = 0;
  // Slot 11 has no operation.
  virtual int32_t StartPage() { return 0; }                      // slot 12
  virtual int32_t EndPage() { return 0; }                        // slot 13
  virtual int32_t StartCut() { return 0; }                       // slot 14
  virtual int32_t EndCut() { return 0; }                         // slot 15
  virtual int32_t Vector(int32_t, double, double) { return 0; }  // slot 16

  // Per plane: the screen angle in degrees, limited to 0..90; the plane's screen position
  // starts again at 0.
  void SetScreenAngles(const std::array<double, kMaxPlanes>& degrees);
  void FreeRow();
  void ClearPlanes();  // every plane back to "no ink" (255) before a row is filled
  // The screening method of the job (0 = error diffusion); SetupChannels prepares its levels.
  void SetDitherMode(int32_t method);
  // Abandons the job: the queued job is cancelled, a printer file never appears.
  void Cancel();

  int32_t IsOpen = 0;
  std::unique_ptr<TSpoolerPrinter> PrinterHandle;  // the open print queue, if any
  std::string DeviceName, DriverName, PortName;    // of the selected print queue
  TDocInfo DocInfo;
  uint8_t Aborted = 0;       // 1 after a failed open or write
  int32_t BytesWritten = 0;  // total bytes accepted by the spooler
  std::unique_ptr<TRasterRow> Row;
  int32_t DitherMode = 1;
  TSpoolerError LastError;  // the system's code and text of the last failed spooler call
  // The engine's message box; writes to stderr until the job wires it to the UI.
  std::function<void(const std::string&)> ShowMessage;

 protected:
  Screening& screening_;

 private:
  std::unique_ptr<TSpoolerDocument> document_;
};

}  // namespace zezivo
