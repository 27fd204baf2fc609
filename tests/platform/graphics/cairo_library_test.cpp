// Binding the drawing libraries when text or a wide stroke is first drawn: the libraries the
// build found serve every function the drawing calls; a missing or foreign library is a
// named error.
#include "platform/graphics/cairo_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zezivo {
namespace {

TEST(CairoLibraryTest, TheLibrariesOfTheBuildServeTheFunctionsTheDrawingCalls) {
  TCairoLibrary drawing;
  std::string error;
  ASSERT_TRUE(LoadCairoLibrary(CairoLibraryFile(), FontconfigLibraryFile(), drawing, error))
      << error;
  EXPECT_TRUE(error.empty());
#define ZZ_EXPECT_BOUND(name) EXPECT_NE(drawing.name, nullptr) << #name;
  ZZ_CAIRO_FUNCTIONS(ZZ_EXPECT_BOUND)
  ZZ_FONTCONFIG_FUNCTIONS(ZZ_EXPECT_BOUND)
#undef ZZ_EXPECT_BOUND
  // Called through the table, the functions are the libraries' own.
  cairo_surface_t* surface = drawing.cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 4);
  EXPECT_EQ(drawing.cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  EXPECT_GE(drawing.cairo_image_surface_get_stride(surface), 8);
  drawing.cairo_surface_destroy(surface);
  EXPECT_STREQ(drawing.cairo_status_to_string(CAIRO_STATUS_NO_MEMORY), "out of memory");
  FcPattern* pattern = drawing.FcPatternCreate();
  ASSERT_NE(pattern, nullptr);
  drawing.FcPatternDestroy(pattern);
  EXPECT_EQ(&CairoLibrary(), &CairoLibrary());
  EXPECT_EQ(CairoLibrary().cairo_create, drawing.cairo_create);
}

TEST(CairoLibraryTest, AMissingOrForeignLibraryIsANamedErrorAndBindsNothing) {
  struct Case {
    std::string cairo, fontconfig;
    std::vector<std::string> named;  // what the error text must name
  };
  const Case cases[] = {
      {"libzezivo-no-such-cairo.so.2",
       FontconfigLibraryFile(),
       {"libzezivo-no-such-cairo.so.2", "cannot be loaded"}},
      {CairoLibraryFile(),
       "libzezivo-no-such-fontconfig.so.1",
       {"libzezivo-no-such-fontconfig.so.1", "cannot be loaded"}},
      // Real libraries without the functions: every missing one is named.
      {"libm.so.6", FontconfigLibraryFile(), {"lack", "cairo_create", "cairo_show_text"}},
      {CairoLibraryFile(), "libm.so.6", {"lack", "FcFontMatch", "FcPatternCreate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cairo + " " + c.fontconfig);
    TCairoLibrary drawing;
    std::string error;
    EXPECT_FALSE(LoadCairoLibrary(c.cairo, c.fontconfig, drawing, error));
    for (const std::string& part : c.named) EXPECT_NE(error.find(part), std::string::npos) << error;
#define ZZ_EXPECT_UNBOUND(name) EXPECT_EQ(drawing.name, nullptr) << #name;
    ZZ_CAIRO_FUNCTIONS(ZZ_EXPECT_UNBOUND)
    ZZ_FONTCONFIG_FUNCTIONS(ZZ_EXPECT_UNBOUND)
#undef ZZ_EXPECT_UNBOUND
  }
}

}  // namespace
}  // namespace zezivo
