// `zezivo request`: the request text it prints for entries given on the command line, the
// details it brings back on the next run, the exit codes without a display and for an
// incomplete request, and the refusal of entries the wizard cannot take.
#include "host/tools/request_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/uprofilewiz.h"
#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// The command is called in this process, so its exceptions reach the test directly. The registry
// lives as long as the fixture, so a second Request in one test starts from what the first one
// stored.
class RequestCommandTest : public ::testing::Test {
 protected:
  // Both streams are emptied first, so out and err hold the text of the latest call only, even
  // when that call throws. The display is off unless a test asks for it.
  int Request(const std::vector<std::string>& args, bool display = false) {
    out.str("");
    err.str("");
    return host::RequestCommand(args, registry, display, out, err);
  }

  THeadlessSession session;
  // Must stay above registry, whose initialiser takes its path from dir; members are destroyed in
  // reverse order, so the registry also goes before its folder.
  test::TempDir dir;
  TRegistry registry{dir.file("registry.db")};
  std::ostringstream out, err;
};

// The least these tests give for a request to be accepted on a fresh registry: a business name and
// an email.
const std::vector<std::string> kRequired = {"--set", "editBusinessname=Harbour Sign Works Ltd",
                                            "--set", "editemail=ann@example.com"};

// args is taken by value, so kRequired itself stays unchanged. The extra entries come last, which
// lets a case set a field again that kRequired has already set.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(RequestCommandTest, EntriesFillTheWizardAndTheRequestTextIsPrinted) {
  const auto args =
      With(kRequired, {"--printer", "ZEZIVO DE2-130", "--ink-type", "Dye", "--media-type", "MATTE",
                       "--ink-set", "CcMmYK", "--click", "radioDraft", "--set",
                       "comboinkmaker=Rezevu", "--set", "combomediadesc=Vinyl - Gloss"});
  ASSERT_EQ(Request(args), 0) << err.str();
  // The whole text is compared, so order and padding count too: labels are filled to 14 characters
  // before the tab, and fields without an entry still get their line. PrnType follows from the
  // chosen printer, as no entry sets it.
  EXPECT_EQ(out.str(),
            "Name          \tHarbour Sign Works Ltd\n"
            "Contact       \t\n"
            "Address       \t\n"
            "Address       \t\n"
            "City,Zip      \t\n"
            "Phone         \t\n"
            "Fax           \t\n"
            "Email         \tann@example.com\n"
            "Printer       \tZEZIVO DE2-130\n"
            "PrnType       \tRezevu RI2-130\n"
            "Resolution    \tDRAFT\n"
            "InkType       \tDye\n"
            "MediaType     \tMATTE\n"
            "InkMaker      \tRezevu\n"
            "InkBrand      \t\n"
            "InkCode       \t\n"
            "MediaMaker    \t\n"
            "MediaDesc     \tVinyl - Gloss\n"
            "MediaBrand    \t\n"
            "MediaCode     \t\n");
  EXPECT_EQ(err.str(), "");

  // The next run starts from the accepted details; the print mode is the record's again.
  ASSERT_EQ(Request({"--set", "editphone=+44 23 9200 0000"}), 0) << err.str();
  const std::string text = out.str();
  // This run gives neither name nor email. Both come from the registry, which is also why the
  // request is accepted without kRequired.
  EXPECT_NE(text.find("Name          \tHarbour Sign Works Ltd\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Phone         \t+44 23 9200 0000\n"), std::string::npos);
  EXPECT_NE(text.find("InkMaker      \tRezevu\n"), std::string::npos);
  EXPECT_NE(text.find("Resolution    \tNORMAL\n"), std::string::npos);
  EXPECT_NE(text.find("Printer       \t\n"), std::string::npos) << "the model is the record's";
}

TEST_F(RequestCommandTest, EntriesTakeTheCaptionsAPersonSeesAndListNamesThem) {
  // Each entry by the caption on or beside its control gives what its control's name gives.
  const struct {
    std::vector<std::string> byCaption, byName;
    std::string line;
  } cases[] = {
      {{"--set", "Business Name=Harbour"},
       {"--set", "editBusinessname=Harbour"},
       "Name          \tHarbour\n"},
      {{"--set", "email:=a@b.c"}, {"--set", "editemail=a@b.c"}, "Email         \ta@b.c\n"},
      {{"--click", "Hi-Res"}, {"--click", "radioHires"}, "Resolution    \tHIRES\n"},
      // A caption two pages share takes its page.
      {{"--set", "Media/Brand Name=Gloss 2"},
       {"--set", "editmediabrand=Gloss 2"},
       "MediaBrand    \tGloss 2\n"},
      {{"--set", "ink/ribbon/code=K7"}, {"--set", "editinkcode=K7"}, "InkCode       \tK7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byCaption.back());
    ASSERT_EQ(Request(With(kRequired, c.byCaption)), 0) << err.str();
    // Copied because the next Request empties out.
    const std::string byCaption = out.str();
    // Equal texts alone would not show that the entry was taken; the expected line does. In the
    // first case it also shows that the later entry wins, as kRequired has already set the
    // business name to Harbour Sign Works Ltd.
    EXPECT_NE(byCaption.find(c.line), std::string::npos) << byCaption;
    ASSERT_EQ(Request(With(kRequired, c.byName)), 0) << err.str();
    EXPECT_EQ(out.str(), byCaption);
  }
  // The list gives captions in lower case, while the cases above use capitals, so matching does
  // not depend on case: 'Hi-Res' and 'hi-res' name the same button.
  ASSERT_EQ(Request({"--list"}), 0);
  for (const char* named : {"--set 'business name=TEXT'  (editBusinessname)",
                            "--set 'media/brand name=TEXT'  (editmediabrand)",
                            "--click 'hi-res'  (radioHires)", "--click 'next'  (btnNext)"})
    EXPECT_NE(out.str().find(named), std::string::npos) << named << "\n" << out.str();
  // A caption nothing has is refused with where to look.
  try {
    // Must throw; the line after it is reached only if the entry was accepted. The exception is
    // caught by hand because its text is checked as well.
    Request({"--set", "Shoe size=44"});
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("no field 'Shoe size' ('zezivo request --list'"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(RequestCommandTest, IncompleteRequestOrNoDisplayEndsWithoutARequest) {
  // The name and email are missing, so the request ends with a return code and a message on err,
  // not with an exception as a bad entry does.
  EXPECT_EQ(Request({"--set", "editcontact=Ann Example"}), host::kRequestCancelled);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("Not all the required fields have been completed."), std::string::npos)
      << err.str();
  // Stored values are keyed by control name plus property, and nullopt means that the key is
  // absent, not that its text is empty.
  EXPECT_EQ(registry.ReadString(kProfileWizStorageKey, "editcontact.Text"), std::nullopt)
      << "nothing is kept of a request that was not accepted";

  // Without any entries the wizard would need a person at a display. The call above had an entry
  // and no display either, yet got as far as the check of required fields.
  EXPECT_EQ(Request({}), host::kRequestNoDisplay);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
}

TEST_F(RequestCommandTest, EntriesTheWizardCannotTakeAreRefused) {
  // The cases cover an unknown control, one that takes no text, an empty name, an entry without
  // '=', an option without its value and an unknown option. The last includes kRequired, so
  // missing fields cannot be what stops it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--set", "editnothing=1"},
           {"--set", "label_Res=HIRES"},  // display only
           {"--set", "=text"},
           {"--set", "editphone"},
           {"--click"},
           {"--colour", "red"},
           // The custom print mode is the only choice of a custom request.
           With(kRequired, {"--mode", "CUSTOM", "--click", "radioDraft"})}) {
    EXPECT_THROW(Request(args), std::invalid_argument) << args.front() << " " << args.back();
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace zezivo
