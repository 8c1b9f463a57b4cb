/*
 * Checks reading text and boolean entries from INI files through the simulated host. A test writes
 * a file below the project folder or the simulated drive, reads an entry through the library, then
 * looks at the result, the message boxes and the error reports. A missing entry is an ordinary
 * outcome: the caller gets an empty text or false, and a message box if it asked for one.
 */
#include "fixture.h"
#include "ini/mservice.h"

namespace vestrano {
namespace {

using testing::SimTest;
using testing::writeFile;

class Ini : public SimTest {
 protected:
  // Replaces the whole file, so entries from an earlier call are gone.
  void program(const std::string& contents) { writeFile(project("Parameter/Program.ini"), contents); }
  Text version(bool showMessage = false) {
    return LoadIniString(library_, u"Project", u"Version", u"Parameter\\Program.ini", true, showMessage);
  }
  bool studio(bool showMessage) {
    return LoadIniBoolean(library_, u"Project", u"VWStudio", u"Parameter\\Program.ini", true, showMessage);
  }
  static constexpr char16_t kMessage[] =
      u"File 'Parameter\\Program.ini' or Section [Project] or Entry 'Version' not found";
};

TEST_F(Ini, ReadsAnEntryOfAProjectFile) {
  program("[Project]\r\nVersion=3.1\r\n");
  EXPECT_EQ(version(true), u"3.1");
  EXPECT_TRUE(host_.messageBoxes().empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(Ini, EmptyValueCountsAsNotFound) {
  program("[Project]\r\nVersion=\r\n");
  EXPECT_EQ(version(true), u"");
  ASSERT_EQ(host_.messageBoxes().size(), 1u);
  EXPECT_EQ(host_.messageBoxes()[0], kMessage);  // the file as passed, not the mapped path
}

TEST_F(Ini, MissingFileSectionOrEntryGiveEmptyAndAMessageOnlyWhenAsked) {
  // Nothing has been written yet, so the file itself is missing here.
  EXPECT_EQ(version(false), u"");
  EXPECT_TRUE(host_.messageBoxes().empty());
  program("[Other]\r\nVersion=1\r\n");
  EXPECT_EQ(version(true), u"");
  // The longer name "Versions" must not match "Version": entry names are compared whole.
  program("[Project]\r\nVersions=1\r\n");
  EXPECT_EQ(version(true), u"");
  EXPECT_EQ(host_.messageBoxes().size(), 2u);
  EXPECT_TRUE(reports().empty());
}

// 254 characters and the terminating null fill a buffer of 255.
TEST_F(Ini, LongValueIsCutAfter254Characters) {
  program("[Project]\r\nVersion=" + std::string(300, 'x') + "\r\n");
  EXPECT_EQ(version(), Text(254, u'x'));
}

TEST_F(Ini, ValuesAreReadInTheAnsiCodePage) {
  program("[Project]\r\nVersion=3.1 \xe4\x80\r\n");  // a-umlaut and the euro sign in Windows-1252
  EXPECT_EQ(version(), u"3.1 ä€");
}

// With the project flag false the path goes to the host as given. The drive's folder "c" stands
// for C:, and there is none for D:, so the second read finds nothing and still reports no error.
TEST_F(Ini, FileRelativeToNothingIsUsedAsNamed) {
  writeFile(drive("c/ServicePacks/InstallSP.ini"), "[ServicePack]\r\nSPIndex=4\r\n");
  EXPECT_EQ(
      LoadIniString(library_, u"ServicePack", u"SPIndex", u"C:\\ServicePacks\\InstallSP.ini", false, false),
      u"4");
  EXPECT_EQ(LoadIniString(library_, u"ServicePack", u"SPIndex", u"D:\\Setup\\InstallSP.ini", false, false),
            u"");
  EXPECT_TRUE(reports().empty());
}

// FALSE is a recognised value and gives no message. Anything else, such as 0, 1 or yes, is treated
// like a missing entry: the result is false and the message appears.
TEST_F(Ini, BooleanIsTrueOnlyForTrueInAnyLetterCase) {
  struct Case {
    const char* line;
    bool expected;
    bool message;
  };
  const Case cases[] = {
      {"VWStudio=TRUE", true, false},   {"VWStudio=true", true, false},   {"VWStudio=True", true, false},
      {"VWStudio=FALSE", false, false}, {"VWStudio=false", false, false}, {"VWStudio=0", false, true},
      {"VWStudio=1", false, true},      {"VWStudio=yes", false, true},    {"Other=TRUE", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    program(std::string("[Project]\r\n") + c.line + "\r\n");
    // Message boxes add up over the cases, so each case compares against its own starting count.
    const size_t before = host_.messageBoxes().size();
    EXPECT_EQ(studio(true), c.expected);
    EXPECT_EQ(host_.messageBoxes().size() - before, c.message ? 1u : 0u);
    EXPECT_EQ(studio(false), c.expected);
    // The count has not moved since the first check: the silent read gives the same result without
    // a second box.
    EXPECT_EQ(host_.messageBoxes().size() - before, c.message ? 1u : 0u);
  }
  EXPECT_EQ(host_.messageBoxes().back(),
            u"File 'Parameter\\Program.ini' or Section [Project] or Entry 'VWStudio' not found");
}

// The first read fails because there is no file yet. Had that miss been remembered, the second
// read would not see the new file.
TEST_F(Ini, NothingIsCached) {
  EXPECT_EQ(version(), u"");
  program("[Project]\r\nVersion=3.2\r\n");
  EXPECT_EQ(version(), u"3.2");
}

}  // namespace
}  // namespace vestrano
