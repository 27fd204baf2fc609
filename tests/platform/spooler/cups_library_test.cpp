// Binding the print system's client library when a queue is first used: the real library
// serves every function the spooler calls; a missing or foreign library is a named error.
#include "platform/spooler/cups_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zezivo {
namespace {

TEST(CupsLibraryTest, TheSystemLibraryServesTheFunctionsTheSpoolerCalls) {
  TCupsLibrary cups;
  TSpoolerError error;
  ASSERT_TRUE(LoadCupsLibrary(kCupsLibraryFile, cups, error)) << error.Text;
  EXPECT_EQ(error.Code, 0);
#define ZZ_EXPECT_BOUND(name) EXPECT_NE(cups.name, nullptr) << #name;
  ZZ_CUPS_FUNCTIONS(ZZ_EXPECT_BOUND)
#undef ZZ_EXPECT_BOUND
  // Called through the table, the functions are the library's own.
  cups_option_t option{const_cast<char*>("media"), const_cast<char*>("a4")};
  ASSERT_NE(cups.cupsGetOption("media", 1, &option), nullptr);
  EXPECT_STREQ(cups.cupsGetOption("media", 1, &option), "a4");
  EXPECT_STREQ(cups.ippErrorString(IPP_STATUS_ERROR_NOT_FOUND), "client-error-not-found");
  // The process's library is the same one, loaded once.
  TSpoolerError again;
  const TCupsLibrary* shared = CupsLibrary(again);
  ASSERT_NE(shared, nullptr) << again.Text;
  EXPECT_EQ(shared, CupsLibrary(again));
  EXPECT_EQ(shared->cupsGetOption, cups.cupsGetOption);
}

TEST(CupsLibraryTest, AMissingOrForeignLibraryIsANamedErrorAndBindsNothing) {
  struct Case {
    const char* file;
    std::vector<std::string> named;  // what the error text must name
  };
  const Case cases[] = {
      {"libzezivo-no-such-library.so.2", {"libzezivo-no-such-library.so.2", "cannot be loaded"}},
      // A real library without the print system's functions: every missing one is named.
      {"libm.so.6", {"libm.so.6", "lacks", "cupsLastError", "httpConnect2", "cupsCancelJob2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TCupsLibrary cups;
    TSpoolerError error;
    EXPECT_FALSE(LoadCupsLibrary(c.file, cups, error));
    EXPECT_EQ(error.Code, static_cast<int32_t>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE));
    for (const std::string& part : c.named)
      EXPECT_NE(error.Text.find(part), std::string::npos) << error.Text;
#define ZZ_EXPECT_UNBOUND(name) EXPECT_EQ(cups.name, nullptr) << #name;
    ZZ_CUPS_FUNCTIONS(ZZ_EXPECT_UNBOUND)
#undef ZZ_EXPECT_UNBOUND
  }
}

}  // namespace
}  // namespace zezivo
