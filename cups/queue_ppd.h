// A queue's own PPD: the RI2-130's PPD (compiled by ppdc from cups/ri2_130.drv) with the
// profiles of the queue's profile folder added to the ZZProfile option and the queue
// keywords (module, host folder, settings folder) appended, as `zezivo cups-setup` hands it
// to lpadmin.
#pragma once

#include <string>
#include <vector>

#include "cups/job_options.h"

namespace zezivo::cupsdriver {

// One profile as a choice of ZZProfile.
struct TProfileChoice {
  std::string keyword;  // the choice keyword, made from the file name
  std::string text;     // what dialogs show: the file name
  std::string path;     // the profile file
};

// Choices for the profile files `paths`, in their order. A keyword keeps the letters,
// digits, '.', '-' and '_' of the file name without its extension (others become '_'), at
// most 40 of them, and is made unique; a file whose path cannot be written into a PPD (a
// quote, a control character, too long for a PPD line) is left out and named in `skipped`.
std::vector<TProfileChoice> ProfileChoices(const std::vector<std::string>& paths,
                                           std::vector<std::string>* skipped);

// The queue's PPD text. Throws std::runtime_error when `basePpd` is not the RI2-130's PPD
// (no ZZProfile option) or a folder cannot be written into a PPD.
std::string MakeQueuePpd(const std::string& basePpd, const TQueueFiles& files,
                         const std::vector<TProfileChoice>& profiles);

}  // namespace zezivo::cupsdriver
