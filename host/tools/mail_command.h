#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "calibration/profile_mail.h"

namespace zezivo::host {

// Exit code when the mail file was written but no mail program could be started for it.
inline constexpr int kMailNotHandedOver = 3;

// zezivo mail --attach FILE [--body TEXT]: writes the profile data mail with FILE attached
// and TEXT (unchanged, empty when not given) as its text into the system's temporary folder,
// prints the mail file's path and hands the file to the desktop's mail program.
//
// When no mail program can be started (no xdg-open on the path) the mail file is kept, its
// path is still printed, standard error says so and the exit code is kMailNotHandedOver, so
// the user can open or send the file by hand. A program that starts but finds no handler
// for mail files is the desktop's affair and is not seen here. Bad arguments throw
// std::invalid_argument; an attachment that cannot be read or a mail file that cannot be
// written throws ZSystemError, and then there is no mail file.
int MailCommand(const std::vector<std::string>& args);
int MailCommand(const std::vector<std::string>& args, const TShellOpener& open, std::ostream& out,
                std::ostream& err);

}  // namespace zezivo::host
