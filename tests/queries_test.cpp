/*
 * Checks two queries against the simulated host: the library's own name, taken from its file path
 * with either kind of slash, and environment values, which must come back unpadded and at full
 * length.
 */
#include "services/queries.h"

#include "fixture.h"

namespace vestrano {
namespace {

using testing::SimTest;

TEST_F(SimTest, LibraryNameIsTheFileNameWithoutDirectoryAndExtension) {
  host_.settings().libraryFileName = u"C:\\Program Files\\HMI\\Vestrano.ocx";
  EXPECT_EQ(HoleOCXNamen(library_), u"Vestrano");
  host_.settings().libraryFileName = u"/opt/hmi/vestrano.so";
  EXPECT_EQ(HoleOCXNamen(library_), u"vestrano");
}

TEST_F(SimTest, EnvironmentValuesWithoutLetterCaseAndWithoutPadding) {
  host_.setEnvironment(u"TEMP", u"C:\\Temp");
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Temp"), u"C:\\Temp");
  // An unset variable and an empty one give the same empty text, without a report.
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"SERVICEPACKDIR"), u"");
  host_.setEnvironment(u"EMPTY", u"");
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"EMPTY"), u"");
  EXPECT_TRUE(reports().empty());
}

TEST_F(SimTest, EnvironmentValuesTooLongForTheBufferComeBackWhole) {
  for (size_t length : {4095u, 4096u, 10000u}) {
    // The drive prefix takes three characters, so the whole value has exactly the wanted length.
    const Text value = u"D:\\" + Text(length - 3, u'x');
    host_.setEnvironment(u"Temp", value);
    EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Temp"), value) << length;
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace vestrano
