/*
 * Writes a mail with one attachment into the temporary folder and hands it to the desktop's mail
 * program. ParseOptions insists on the attachment before the registry is opened; the opener and
 * both streams are parameters, which the short overload fills with the real ones.
 */
#include "host/tools/mail_command.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "calibration/mail_settings.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "profiles/upaths.h"

namespace zezivo::host {

namespace {

struct Options {
  // Optional, so that a missing --attach differs from one given an empty value; a missing body is
  // simply empty text.
  std::optional<std::string> attachment;
  std::string body;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " wants a value");
      return args[++i];
    };
    if (arg == "--attach") {
      // A second attachment is refused, whereas a repeated --body replaces the earlier one.
      if (o.attachment) throw std::invalid_argument("mail takes one --attach FILE");
      o.attachment = value();
    } else if (arg == "--body") {
      o.body = value();
    } else {
      throw std::invalid_argument("mail does not know " + arg);
    }
  }
  if (!o.attachment) throw std::invalid_argument("mail wants --attach FILE");
  return o;
}

}  // namespace

int MailCommand(const std::vector<std::string>& args, const TShellOpener& open, std::ostream& out,
                std::ostream& err) {
  const Options o = ParseOptions(args);
  // The folder the module uses for the mail: the stored "TempDir" when it exists.
  TRegistry registry;
  const SystemPaths paths(registry);
  const TProfileMailResult r =
      WriteProfileMail(paths.GetTempDir(), kProfileMailSender, o.body, *o.attachment, open);
  // Printed before the handover is checked, so the caller learns the path in both cases.
  out << r.mailPath << '\n';
  if (!r.handedOver) {
    err << "zezivo: no mail program could be started (xdg-open was not found or could not "
           "run); the mail is kept in "
        << r.mailPath << '\n';
    return kMailNotHandedOver;
  }
  return 0;
}

int MailCommand(const std::vector<std::string>& args) {
  return MailCommand(args, ShellOpen, std::cout, std::cerr);
}

}  // namespace zezivo::host
