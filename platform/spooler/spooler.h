// The print spooler as the engine sees it: the list of print queues, a queue opened by
// name, a RAW document on that queue, and a document that goes straight into a file.
//
// On this platform the queues are CUPS destinations (libcups); a document is one job with
// one RAW document in it. A printer file bypasses the scheduler: it is written under a
// temporary name in its folder and renamed when the document finishes cleanly, so an aborted
// job never leaves a complete-looking file behind; a pipe or device is written directly.
//
// Every failing call returns false (or null) and leaves a TSpoolerError with the system's
// code and text, the way the Windows spooler leaves a last-error code for FormatMessage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zezivo {

// A failed spooler call: the system's error number (an IPP status for the print queue, an
// errno value for files) and its human text. Code 0 = no error.
struct TSpoolerError {
  int32_t Code = 0;
  std::string Text;
};

// One print queue of the system's printer list.
struct TSpoolerPrinterInfo {
  std::string DeviceName;  // the queue name used to open it
  std::string DriverName;  // make and model of the queue, empty when unknown
  std::string PortName;    // the device the queue sends to, empty when unknown
  bool IsDefault = false;
};

// The system's printers in index order (the order the printer index of the driver state
// refers to). On failure an empty list and `error` is set; an empty list with Code 0 means
// there are no printers.
std::vector<TSpoolerPrinterInfo> SpoolerPrinters(TSpoolerError& error);

// The printer with that index in SpoolerPrinters(); index -1 is the default destination.
// False with `error` set when there is no such printer.
bool SpoolerPrinterByIndex(int32_t index, TSpoolerPrinterInfo& printer, TSpoolerError& error);

// An open document: the bytes written go to the printer (or file) unchanged.
class TSpoolerDocument {
 public:
  virtual ~TSpoolerDocument() = default;  // a document destroyed unfinished is cancelled
  TSpoolerDocument(const TSpoolerDocument&) = delete;
  TSpoolerDocument& operator=(const TSpoolerDocument&) = delete;

  // Sends `size` bytes; `written` receives the number the spooler accepted. False on failure
  // (the connection to the scheduler is gone, the disk is full …).
  virtual bool Write(const void* data, std::size_t size, std::size_t& written) = 0;
  // Hands on whatever the document still holds back (a printer file keeps its bytes in
  // blocks); false when that fails. Finish flushes too.
  virtual bool Flush() { return true; }
  // Ends the document cleanly: the job is handed to the printer, the file takes its name.
  virtual bool Finish() = 0;
  // Abandons the document: the queued job is cancelled, the temporary file removed.
  virtual void Cancel() = 0;

  const TSpoolerError& LastError() const { return error_; }

 protected:
  TSpoolerDocument() = default;
  TSpoolerError error_;
};

// An open print queue (the spooler's printer handle).
class TSpoolerPrinter {
 public:
  // Opens the queue with that name; null with `error` set when it does not exist or the
  // scheduler cannot be reached.
  static std::unique_ptr<TSpoolerPrinter> Open(const std::string& name, TSpoolerError& error);
  ~TSpoolerPrinter();
  TSpoolerPrinter(const TSpoolerPrinter&) = delete;
  TSpoolerPrinter& operator=(const TSpoolerPrinter&) = delete;

  // Starts a job with one RAW document titled `documentName`; null with `error` set on
  // failure. The printer must outlive the document.
  std::unique_ptr<TSpoolerDocument> StartRawDocument(const std::string& documentName,
                                                     TSpoolerError& error);
  // Closes the queue; false when the connection ended in an error.
  bool Close(TSpoolerError& error);

  const std::string& Name() const { return name_; }

  struct TConnection;  // the scheduler connection, shared with the open document

 private:
  TSpoolerPrinter(std::string name, std::shared_ptr<TConnection> connection);
  std::string name_;
  std::shared_ptr<TConnection> connection_;
};

// A document written into the printer file `path`, without a print queue. Null with `error`
// set when the file cannot be created. A path that names a pipe or a device (/dev/stdout)
// is written straight through, without the temporary name; through a symbolic link the
// file it points at is written, and the link stays.
std::unique_ptr<TSpoolerDocument> StartFileDocument(const std::string& path, TSpoolerError& error);

}  // namespace zezivo
