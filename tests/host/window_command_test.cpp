// Reading the module's window report: the string members the host takes from it.
#include "host/window_command.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"

namespace zezivo::host {
namespace {

TEST(WindowReport, StringMembersComeBackAsTheModuleWroteThem) {
  const std::string tricky = "the window \"Noise\"\r\nhas no 'x' \\ \t\x01 é";
  const std::string json =
      "{\"result\": 2, \"error\": " + JsonText(tricky) + ", \"controls\": " + JsonText("a") + "}";
  struct Case {
    const char* key;
    std::string expected;
  };
  const Case cases[] = {{"error", tricky}, {"controls", "a"}, {"result", ""}, {"missing", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(JsonStringMember(json, c.key), c.expected);
  }
}

}  // namespace
}  // namespace zezivo::host
