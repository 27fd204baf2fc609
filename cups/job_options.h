// A print job's PPD options as the filter applies them: the queue's PPD with its defaults,
// the job's options marked over them, read back as the settings of the driver state, and the
// queue keywords that say where the module and the queue's settings are.
#pragma once

#include <cstdint>
#include <string>

#include "cups/ppd_names.h"
#include "plugin/host_contract.h"

typedef struct ppd_file_s ppd_file_t;

namespace zezivo::cupsdriver {

// The settings the PPD carries, in the driver state's terms.
struct TJobOptions {
  std::string printMode = kPrintModeManual;  // Manual, DRAFT, NORMAL or HIRES
  int32_t inkSet = 0;
  int32_t dotStyle = 0;
  int32_t passes = 4;
  bool unidirectional = false;
  int32_t dither = 0;
  int32_t noise = 5;
  std::string profile = kProfileNone;  // the ZZProfile choice
  std::string profilePath;             // its file; empty for None
};

// Where the queue's files are (the queue keywords, or their defaults).
struct TQueueFiles {
  std::string module;          // the plug-in module the filter loads
  std::string hostFolder;      // the host folder the module sees, with a trailing '/'
  std::string settingsFolder;  // the queue's settings folder, with a trailing '/'
};

class TJobPpd {
 public:
  // Opens the PPD, marks its defaults and then `jobOptions` (the filter's fifth argument,
  // "name=value ..."). Throws std::runtime_error with the PPD library's reason.
  TJobPpd(const std::string& path, const std::string& jobOptions);
  ~TJobPpd();
  TJobPpd(const TJobPpd&) = delete;
  TJobPpd& operator=(const TJobPpd&) = delete;

  // The marked choices. Throws std::runtime_error naming an option whose marked choice has
  // no meaning here (a PPD of another version), or a profile choice without its file.
  TJobOptions Options() const;
  // The queue keywords; missing ones default to `defaultModule`, the module's folder and
  // kQueueSettingsRoot + `queue`. Throws for a queue name that is no single folder name.
  TQueueFiles QueueFiles(const std::string& queue, const std::string& defaultModule) const;

  // The marked choice of `option`, or empty when the PPD has no such option.
  std::string Marked(const char* option) const;

 private:
  ppd_file_t* ppd_ = nullptr;
};

// Writes the options into the driver data block as the host does: a preset mode sets passes
// and dot style the way the module's print modes do (its resolution came with the raster);
// Manual takes passes and dot style as chosen.
void ApplyToDriverData(const TJobOptions& options, TDriverData& d);

// A folder text with exactly one trailing '/'.
std::string WithTrailingSlash(std::string folder);

}  // namespace zezivo::cupsdriver
