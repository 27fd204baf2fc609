// Print spooler over CUPS (libcups, bound on first use) and printer files over the atomic
// file writer.
#include "platform/spooler/spooler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/spooler/cups_library.h"

namespace zezivo {

namespace {

constexpr int kConnectTimeoutMs = 30000;

bool IsIppFailure(ipp_status_t status) {
  return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// The scheduler's last status as a spooler error; `fallback` stands in when the library
// did not record a failure of its own (a connection that never came up, for example).
TSpoolerError LastCupsError(const TCupsLibrary& cups, ipp_status_t fallback) {
  ipp_status_t status = cups.cupsLastError();
  const char* text = cups.cupsLastErrorString();
  if (!IsIppFailure(status)) status = fallback;
  TSpoolerError error;
  error.Code = static_cast<int32_t>(status);
  error.Text = text != nullptr && *text != '\0' ? text : cups.ippErrorString(status);
  return error;
}

TSpoolerError ErrnoError(int code, const std::string& text) {
  TSpoolerError error;
  error.Code = code != 0 ? code : EIO;
  error.Text = text;
  return error;
}

// A fresh connection to the scheduler named by the client configuration (CUPS_SERVER, a
// private socket in the tests).
http_t* ConnectScheduler(const TCupsLibrary& cups, TSpoolerError& error) {
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                   cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
  if (http == nullptr) {
    int code = errno;
    error = LastCupsError(cups, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    if (code != 0)
      error.Text = std::string("Unable to connect to the scheduler: ") + strerror(code);
  }
  return http;
}

std::string DestOption(const TCupsLibrary& cups, const cups_dest_t& dest, const char* name) {
  const char* value = cups.cupsGetOption(name, dest.num_options, dest.options);
  return value != nullptr ? value : "";
}

TSpoolerPrinterInfo InfoOf(const TCupsLibrary& cups, const cups_dest_t& dest) {
  TSpoolerPrinterInfo info;
  info.DeviceName = dest.name;
  info.DriverName = DestOption(cups, dest, "printer-make-and-model");
  info.PortName = DestOption(cups, dest, "device-uri");
  info.IsDefault = dest.is_default != 0;
  return info;
}

}  // namespace

// The connection of an open queue; a document in progress owns the request on it.
struct TSpoolerPrinter::TConnection {
  explicit TConnection(const TCupsLibrary& library) : cups(library) {}
  const TCupsLibrary& cups;
  http_t* http = nullptr;
  ~TConnection() { Drop(); }
  void Drop() {
    if (http != nullptr) cups.httpClose(http);
    http = nullptr;
  }
};

std::vector<TSpoolerPrinterInfo> SpoolerPrinters(TSpoolerError& error) {
  error = {};
  std::vector<TSpoolerPrinterInfo> printers;
  const TCupsLibrary* library = CupsLibrary(error);
  if (library == nullptr) return printers;
  const TCupsLibrary& cups = *library;
  http_t* http = ConnectScheduler(cups, error);
  if (http == nullptr) return printers;
  cups_dest_t* dests = nullptr;
  int count = cups.cupsGetDests2(http, &dests);
  if (count == 0 && IsIppFailure(cups.cupsLastError()) &&
      cups.cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
    error = LastCupsError(cups, IPP_STATUS_ERROR_INTERNAL);
  // Instances of one queue are one printer for the driver: only the plain entries count.
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) printers.push_back(InfoOf(cups, dests[i]));
  cups.cupsFreeDests(count, dests);
  cups.httpClose(http);
  return printers;
}

bool SpoolerPrinterByIndex(int32_t index, TSpoolerPrinterInfo& printer, TSpoolerError& error) {
  std::vector<TSpoolerPrinterInfo> printers = SpoolerPrinters(error);
  if (error.Code != 0) return false;
  if (index == -1) {
    for (const TSpoolerPrinterInfo& p : printers) {
      if (p.IsDefault) {
        printer = p;
        return true;
      }
    }
    error = {static_cast<int32_t>(IPP_STATUS_ERROR_NOT_FOUND), "No default printer."};
    return false;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= printers.size()) {
    error = {static_cast<int32_t>(IPP_STATUS_ERROR_NOT_FOUND),
             "There is no printer number " + std::to_string(index) + "."};
    return false;
  }
  printer = printers[static_cast<std::size_t>(index)];
  return true;
}

namespace {

// One job with one RAW document, streamed to the scheduler as it is written.
class TQueueDocument final : public TSpoolerDocument {
 public:
  TQueueDocument(std::shared_ptr<TSpoolerPrinter::TConnection> connection, std::string printer,
                 int jobId)
      : connection_(std::move(connection)), printer_(std::move(printer)), jobId_(jobId) {}
  ~TQueueDocument() override {
    if (!done_) Cancel();
  }

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    written = 0;
    if (done_ || connection_->http == nullptr) {
      error_ = {static_cast<int32_t>(IPP_STATUS_ERROR_INTERNAL), "The document is not open."};
      return false;
    }
    // A zero-length write would send the closing chunk of the request and end the document.
    if (size == 0) return true;
    http_status_t status =
        cups().cupsWriteRequestData(connection_->http, static_cast<const char*>(data), size);
    if (status != HTTP_STATUS_CONTINUE) {
      error_ = LastCupsError(cups(), IPP_STATUS_ERROR_INTERNAL);
      return false;
    }
    written = size;
    return true;
  }

  bool Finish() override {
    if (done_) return false;
    done_ = true;
    if (connection_->http == nullptr) return false;
    ipp_status_t status = cups().cupsFinishDocument(connection_->http, printer_.c_str());
    if (IsIppFailure(status)) {
      error_ = LastCupsError(cups(), status);
      CancelJob();
      return false;
    }
    return true;
  }

  void Cancel() override {
    if (done_) return;
    done_ = true;
    CancelJob();
  }

 private:
  // The request of the document may be half sent: drop the connection, then cancel the
  // job on a fresh one (the scheduler may already be gone; nothing more can be done then).
  void CancelJob() {
    connection_->Drop();
    TSpoolerError ignored;
    connection_->http = ConnectScheduler(cups(), ignored);
    if (connection_->http != nullptr)
      cups().cupsCancelJob2(connection_->http, printer_.c_str(), jobId_, 0);
  }

  const TCupsLibrary& cups() const { return connection_->cups; }

  std::shared_ptr<TSpoolerPrinter::TConnection> connection_;
  std::string printer_;
  int jobId_;
  bool done_ = false;
};

// A printer file: bytes go to a temporary file beside the target, renamed on Finish. The
// rows of a job arrive as thousands of small commands, so they are gathered into blocks and
// the file is written one block at a time; a failed block fails the write that filled it.
class TFileDocument final : public TSpoolerDocument {
 public:
  static constexpr std::size_t kBlock = 256 * 1024;

  explicit TFileDocument(std::unique_ptr<TAtomicFile> file) : file_(std::move(file)) {
    block_.reserve(kBlock);
  }

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    written = 0;
    if (!file_) {
      error_ = ErrnoError(EBADF, "The printer file is not open.");
      return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    if (block_.size() + size > kBlock && !Flush()) return false;
    if (size >= kBlock) {
      if (!WriteThrough(p, size)) return false;
    } else {
      block_.insert(block_.end(), p, p + size);
    }
    written = size;
    return true;
  }

  bool Flush() override {
    if (!file_) return false;
    if (block_.empty()) return true;
    const bool ok = WriteThrough(block_.data(), block_.size());
    block_.clear();
    return ok;
  }

  bool Finish() override {
    if (!file_) return false;
    if (!Flush()) {
      Cancel();
      return false;
    }
    std::unique_ptr<TAtomicFile> file = std::move(file_);
    try {
      file->Commit();
    } catch (const std::exception& e) {
      error_ = ErrnoError(errno, e.what());
      return false;
    }
    return true;
  }

  void Cancel() override {
    block_.clear();
    if (!file_) return;
    std::unique_ptr<TAtomicFile> file = std::move(file_);
    try {
      file->Discard();
    } catch (const std::exception&) {
      // The temporary file could not be removed; the final name was never written.
    }
  }

 private:
  bool WriteThrough(const uint8_t* data, std::size_t size) {
    try {
      file_->Write(data, size);
    } catch (const std::exception& e) {
      error_ = ErrnoError(errno, e.what());
      return false;
    }
    return true;
  }

  std::unique_ptr<TAtomicFile> file_;
  std::vector<uint8_t> block_;  // bytes not yet in the file
};

// A printer "file" that is a pipe, a terminal or a device (/dev/stdout of a print filter,
// a FIFO a backend reads): the bytes go straight through. There is no final name to protect
// and renaming a temporary file over a device would replace the device itself.
class TStreamDocument final : public TSpoolerDocument {
 public:
  explicit TStreamDocument(int fd) : fd_(fd) {}
  ~TStreamDocument() override { Cancel(); }

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    written = 0;
    if (fd_ < 0) {
      error_ = ErrnoError(EBADF, "The printer file is not open.");
      return false;
    }
    const auto* p = static_cast<const char*>(data);
    while (written < size) {
      const ssize_t n = ::write(fd_, p + written, size - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = ErrnoError(errno,
                            std::string("Cannot write the printer data: ") + std::strerror(errno));
        return false;
      }
      written += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Finish() override {
    if (fd_ < 0) return false;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
      error_ =
          ErrnoError(errno, std::string("Cannot close the printer data: ") + std::strerror(errno));
      return false;
    }
    return true;
  }

  void Cancel() override {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The names of a descriptor the program already holds: /dev/stdout, /dev/fd/N,
// /proc/self/fd/N. Such a descriptor is duplicated, not opened again, since a pipe that
// another user created (a print scheduler's pipe to its filter) cannot be reopened by name.
int HeldDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string p = prefix;
    if (path.compare(0, p.size(), p) != 0 || path.size() == p.size()) continue;
    int fd = 0;
    for (std::size_t i = p.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9' || fd > 100000) return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

// True when `path` names something that exists and is not a regular file (stat follows
// symbolic links, so /dev/stdout is judged by what it points at).
bool IsStreamTarget(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

TSpoolerPrinter::TSpoolerPrinter(std::string name, std::shared_ptr<TConnection> connection)
    : name_(std::move(name)), connection_(std::move(connection)) {}

TSpoolerPrinter::~TSpoolerPrinter() = default;

std::unique_ptr<TSpoolerPrinter> TSpoolerPrinter::Open(const std::string& name,
                                                       TSpoolerError& error) {
  error = {};
  const TCupsLibrary* library = CupsLibrary(error);
  if (library == nullptr) return nullptr;
  const TCupsLibrary& cups = *library;
  auto connection = std::make_shared<TConnection>(cups);
  connection->http = ConnectScheduler(cups, error);
  if (connection->http == nullptr) return nullptr;
  cups_dest_t* dest = cups.cupsGetNamedDest(connection->http, name.c_str(), nullptr);
  if (dest == nullptr) {
    error = LastCupsError(cups, IPP_STATUS_ERROR_NOT_FOUND);
    return nullptr;
  }
  cups.cupsFreeDests(1, dest);
  return std::unique_ptr<TSpoolerPrinter>(new TSpoolerPrinter(name, std::move(connection)));
}

std::unique_ptr<TSpoolerDocument> TSpoolerPrinter::StartRawDocument(const std::string& documentName,
                                                                    TSpoolerError& error) {
  error = {};
  const TCupsLibrary& cups = connection_->cups;
  if (connection_->http == nullptr) connection_->http = ConnectScheduler(cups, error);
  if (connection_->http == nullptr) return nullptr;
  int jobId =
      cups.cupsCreateJob(connection_->http, name_.c_str(), documentName.c_str(), 0, nullptr);
  if (jobId <= 0) {
    error = LastCupsError(cups, IPP_STATUS_ERROR_INTERNAL);
    return nullptr;
  }
  // From here the document owns the job: destroying it unfinished cancels the job.
  auto document = std::make_unique<TQueueDocument>(connection_, name_, jobId);
  http_status_t status = cups.cupsStartDocument(connection_->http, name_.c_str(), jobId,
                                                documentName.c_str(), CUPS_FORMAT_RAW, 1);
  if (status != HTTP_STATUS_CONTINUE) {
    error = LastCupsError(cups, IPP_STATUS_ERROR_INTERNAL);
    document->Cancel();
    return nullptr;
  }
  return document;
}

bool TSpoolerPrinter::Close(TSpoolerError& error) {
  error = {};
  if (connection_->http == nullptr) {
    error = {static_cast<int32_t>(IPP_STATUS_ERROR_INTERNAL), "The printer is not open."};
    return false;
  }
  connection_->Drop();
  return true;
}

std::unique_ptr<TSpoolerDocument> StartFileDocument(const std::string& path, TSpoolerError& error) {
  error = {};
  if (path.empty()) {
    error = ErrnoError(ENOENT, "No printer file name.");
    return nullptr;
  }
  const int held = HeldDescriptor(path);
  struct stat heldStat;
  const bool heldStream = held >= 0 && ::fstat(held, &heldStat) == 0 &&
                          !S_ISREG(heldStat.st_mode) && !S_ISDIR(heldStat.st_mode);
  if (heldStream || (held < 0 && IsStreamTarget(path))) {
    const int fd =
        heldStream ? ::fcntl(held, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      error = ErrnoError(err, "Cannot open " + path + ": " + std::strerror(err));
      return nullptr;
    }
    return std::make_unique<TStreamDocument>(fd);
  }
  // Through a symbolic link the file it points at is written (and replaced when the
  // document finishes); the link stays. /dev/stdout of a program whose output goes into a
  // file is such a link.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      const int err = errno;
      error = ErrnoError(err, "Cannot follow the link " + path + ": " + std::strerror(err));
      return nullptr;
    }
    target = real;
    std::free(real);
  }
  try {
    return std::make_unique<TFileDocument>(std::make_unique<TAtomicFile>(target));
  } catch (const std::exception& e) {
    error = ErrnoError(errno, e.what());
    return nullptr;
  }
}

}  // namespace zezivo
