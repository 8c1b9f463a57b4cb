#include "services/queries.h"

#include <cstdint>
#include <optional>

#include "fixture.h"
#include "sim/runtime/faults.h"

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

// An environment value the platform never hands over: whatever it answers, the caller gets the
// empty text and one report, never a cut or padded value.
TEST_F(SimTest, AnEnvironmentValueThatNeverFitsIsReportedWithTheEmptyText) {
  struct Case {
    const char* what;
    std::optional<int64_t> answer;  // nothing: one more than the room given, every time
  };
  const Case cases[] = {{"a size that grows with every call", std::nullopt},
                        {"a count of -1", -1},
                        {"the lowest negative count", int64_t{INT32_MIN}},
                        {"a size the caller cannot make room for", int64_t{INT32_MAX}}};
  host_.setEnvironment(u"TEMP", u"C:\\Temp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.journal().clear();
    host_.forgetRecords();
    host_.faults().clear();
    sim::Fault fault;
    fault.kind = sim::FaultKind::EnvironmentSize;
    fault.target = u"Temp";
    fault.answer = c.answer;
    host_.faults().add(fault);
    EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Temp"), u"");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].procedure, u"GetDOSEnvironmentVariable");
    EXPECT_EQ(reports()[0].number, 5.0);
  }
  // The last answer is no size of a value: the room it names is never made.
  EXPECT_EQ(host_.journal().starting("env Temp").size(), 1u);
  // A value that grew once between the two calls fits the room asked for the second time.
  host_.forgetRecords();
  host_.faults().clear();
  sim::Fault once;
  once.kind = sim::FaultKind::EnvironmentSize;
  once.once = true;
  host_.faults().add(once);
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Temp"), u"C:\\Temp");
  EXPECT_TRUE(reports().empty());
}

TEST_F(SimTest, ALibraryNameThatCannotBeHadIsReportedWithTheEmptyName) {
  sim::Fault fault;
  fault.kind = sim::FaultKind::Library;
  fault.number = 53;
  host_.faults().add(fault);
  EXPECT_EQ(HoleOCXNamen(library_), u"");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].procedure, u"HoleOCXNamen");
  EXPECT_EQ(reports()[0].number, 53.0);
}

}  // namespace
}  // namespace vestrano
