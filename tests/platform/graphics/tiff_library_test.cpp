// Binding the TIFF library when a TIFF picture is first read: the library the build found
// serves every function the reader calls; a missing or foreign library is a named error.
#include "platform/graphics/tiff_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zezivo {
namespace {

TEST(TiffLibraryTest, TheLibraryOfTheBuildServesTheFunctionsTheReaderCalls) {
  TTiffLibrary tiff;
  std::string error;
  ASSERT_TRUE(LoadTiffLibrary(TiffLibraryFile(), tiff, error)) << error;
  EXPECT_TRUE(error.empty());
#define ZZ_EXPECT_BOUND(name) EXPECT_NE(tiff.name, nullptr) << #name;
  ZZ_TIFF_FUNCTIONS(ZZ_EXPECT_BOUND)
#undef ZZ_EXPECT_BOUND
  // Called through the table, the functions are the library's own: options made and freed.
  TIFFOpenOptions* options = tiff.TIFFOpenOptionsAlloc();
  ASSERT_NE(options, nullptr);
  tiff.TIFFOpenOptionsFree(options);
  EXPECT_EQ(&TiffLibrary(), &TiffLibrary());
  EXPECT_EQ(TiffLibrary().TIFFOpenExt, tiff.TIFFOpenExt);
}

TEST(TiffLibraryTest, AMissingOrForeignLibraryIsANamedErrorAndBindsNothing) {
  struct Case {
    const char* file;
    std::vector<std::string> named;  // what the error text must name
  };
  const Case cases[] = {
      {"libzezivo-no-such-library.so.6", {"libzezivo-no-such-library.so.6", "cannot be loaded"}},
      // A real library without TIFF's functions: every missing one is named.
      {"libm.so.6", {"libm.so.6", "lacks", "TIFFClose", "TIFFOpenExt", "TIFFTileSize64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TTiffLibrary tiff;
    std::string error;
    EXPECT_FALSE(LoadTiffLibrary(c.file, tiff, error));
    for (const std::string& part : c.named) EXPECT_NE(error.find(part), std::string::npos) << error;
#define ZZ_EXPECT_UNBOUND(name) EXPECT_EQ(tiff.name, nullptr) << #name;
    ZZ_TIFF_FUNCTIONS(ZZ_EXPECT_UNBOUND)
#undef ZZ_EXPECT_UNBOUND
  }
}

}  // namespace
}  // namespace zezivo
