// `zezivo mail`: the mail file it writes in the system's temporary folder, the path it
// prints, the exit code and message when no mail program can be started, and the refusal
// of bad arguments and unreadable attachments without leaving a mail file.
#include "host/tools/mail_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/mail_settings.h"
#include "calibration/profile_mail.h"
#include "platform/core/errors.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "profiles/upaths.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command is called in the test's own process, with an opener that notes the path and starts
// nothing, so tests see its streams, exit code and exceptions directly.
class MailCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attachment = env.root().file("sheet 2.txt");
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // test reads it. Binary mode keeps the CRLF that the mail is later compared with.
    std::ofstream(attachment, std::ios::binary) << "L*a*b* 50 10 -20\r\n";
  }
  int Mail(const std::vector<std::string>& args, bool openerStarts = true) {
    // Clears what an earlier call left, so a table of cases can check exact text after each one.
    // An exception from the command passes through to the caller, with these already emptied.
    out.str("");
    err.str("");
    opened.clear();
    return host::MailCommand(
        args,
        [&, openerStarts](const std::string& path) {
          opened.push_back(path);
          return openerStarts;
        },
        out, err);
  }
  // Joined without a separator, so the folder must end in a slash. The name is fixed, and a later
  // mail in the same folder replaces the earlier one.
  std::string MailIn(const std::string& folder) const { return folder + "mimedata.eml"; }

  test::IsolatedEnvironment env;
  std::string attachment;
  std::ostringstream out, err;
  std::vector<std::string> opened;
};

TEST_F(MailCommandTest, WritesTheMailPrintsItsPathAndHandsItOver) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string body;
  };
  const Case cases[] = {
      {"no body", {"--attach", attachment}, ""},
      {"a body with its own line breaks",
       {"--attach", attachment, "--body", "Sheet 2\r\nmeasured today"},
       "Sheet 2\r\nmeasured today"},
      {"body first", {"--body", "x", "--attach", attachment}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Mail(c.args), 0) << err.str();
    const std::string mail = MailIn(env.tmp());
    EXPECT_EQ(out.str(), mail + "\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(opened, std::vector<std::string>{mail});
    // The expected mail is made by BuildProfileMail itself, so this pins the arguments, such as
    // the attachment's name without its folder, and the bytes written, but not the mail format.
    EXPECT_EQ(ReadText(mail), BuildProfileMail(kProfileMailSender, kProfileUploadAddress, c.body,
                                               "sheet 2.txt", ReadText(attachment)));
  }
}

TEST_F(MailCommandTest, UsesTheStoredTemporaryFolder) {
  const std::string folder = env.root().file("stored-temp") + "/";
  {
    TRegistry registry;  // the settings folder's database, as the command opens it
    // The registry goes out of scope before the command runs, so the two do not hold the database
    // at once.
    SystemPaths(registry).WritePathValue("TempDir", folder);
  }
  EXPECT_EQ(Mail({"--attach", attachment}), 0) << err.str();
  EXPECT_EQ(out.str(), MailIn(folder) + "\n");
  EXPECT_TRUE(fs::exists(MailIn(folder)));
  // The stored folder takes the place of the system one; the mail is not written to both.
  EXPECT_FALSE(fs::exists(MailIn(env.tmp())));
}

TEST_F(MailCommandTest, NoMailProgramKeepsTheMailAndFails) {
  EXPECT_EQ(Mail({"--attach", attachment}, false), host::kMailNotHandedOver);
  const std::string mail = MailIn(env.tmp());
  EXPECT_EQ(out.str(), mail + "\n") << "the path is printed all the same";
  EXPECT_NE(err.str().find("no mail program could be started"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(mail), std::string::npos) << "names where the mail is kept";
  EXPECT_TRUE(fs::exists(mail));
}

TEST_F(MailCommandTest, NoXdgOpenOnThePathIsReported) {
  // The real desktop hand-off with nothing on the path to start.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::create_directories(env.root().file("empty-bin"));
  setenv("PATH", env.root().file("empty-bin").c_str(), 1);
  std::ostringstream realOut, realErr;
  // Called directly because Mail() always passes its own opener. PATH is put back before the
  // checks, so they and later tests have it again.
  const int rc = host::MailCommand({"--attach", attachment}, ShellOpen, realOut, realErr);
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(rc, host::kMailNotHandedOver);
  EXPECT_EQ(realOut.str(), MailIn(env.tmp()) + "\n");
  EXPECT_NE(realErr.str().find("xdg-open"), std::string::npos) << realErr.str();
  EXPECT_TRUE(fs::exists(MailIn(env.tmp())));
}

TEST_F(MailCommandTest, BadArgumentsAndUnreadableAttachmentsLeaveNoMail) {
  // Has to exist, or its case would only repeat the one for a missing file.
  fs::create_directories(env.root().file("a-folder"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool inputError;  // std::invalid_argument, else ZSystemError naming the attachment
    std::string named;
  };
  const Case cases[] = {
      {"no arguments", {}, true, "--attach FILE"},
      {"only a body", {"--body", "x"}, true, "--attach FILE"},
      {"attach without a value", {"--attach"}, true, "--attach wants a value"},
      {"body without a value", {"--attach", attachment, "--body"}, true, "--body wants a value"},
      {"two attachments", {"--attach", attachment, "--attach", attachment}, true, "one --attach"},
      {"unknown option", {"--attach", attachment, "--to", "x"}, true, "--to"},
      {"missing attachment",
       {"--attach", env.root().file("missing.txt")},
       false,
       env.root().file("missing.txt")},
      {"attachment is a folder",
       {"--attach", env.root().file("a-folder")},
       false,
       env.root().file("a-folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Mail(c.args);
      // Reached only when the command returned without throwing. It records a failure and goes on,
      // so the checks after the handlers still run.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(c.inputError) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    } catch (const ZSystemError& e) {
      EXPECT_FALSE(c.inputError) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    // Neither kind of error may leave a call to the opener, a printed path or a mail. One
    // environment serves the whole table, so a mail left by an earlier case would show up here
    // too.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(MailIn(env.tmp())));
  }
}

}  // namespace
}  // namespace zezivo
