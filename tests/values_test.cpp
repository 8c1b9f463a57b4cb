/*
 * Checks how text in the values format becomes named Variants, how errors are worded and how a
 * changed file is noticed. The table-driven cases hand parseValues one small document each and
 * trace its text, so a failing row can be told from its neighbours. A document that cannot be read
 * ends in an InputError, while parseValue on a single word answers with an empty result. The
 * watcher test works on a real file, and its steps depend on their order, since each poll() is
 * judged against what earlier ones saw.
 */
#include "sim/cli/values.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fixture.h"

namespace vestrano {
namespace {

using sim::InputError;
using sim::parseValues;

TEST(ValuesFile, ReadsEveryTypeFromNumbersTextsWordsAndTypedForms) {
  struct Case {
    std::string written;
    Variant expected;
  };
  // A whole number without a prefix takes the narrowest of Integer, Long and Double that holds it:
  // -32768 stays an Integer, 40000 becomes a Long, and 3000000000 lies above 2147483647 and
  // becomes a Double. An exponent makes a Double even of a whole value, as in 1e3. Quotes keep
  // "True" a text.
  const Case cases[] = {
      {"1", Variant::integer(1)},
      {"-32768", Variant::integer(-32768)},
      {"40000", Variant::longInt(40000)},
      {"-2147483648", Variant::longInt(-2147483647 - 1)},
      {"3000000000", Variant::dbl(3e9)},
      {"2.5", Variant::dbl(2.5)},
      {"+7", Variant::integer(7)},
      {"1e3", Variant::dbl(1000)},
      {"\"Version 3.1\"", Variant::text(u"Version 3.1")},
      {"\"\"", Variant::text(u"")},
      {R"("say \"hi\" \\ ok")", Variant::text(u"say \"hi\" \\ ok")},
      {"\"Fußzeile\"", Variant::text(u"Fußzeile")},
      {"\"True\"", Variant::text(u"True")},
      // The words and typed forms, for every type the page may meet.
      {"True", Variant::boolean(true)},
      {"false", Variant::boolean(false)},
      {"EMPTY", Variant()},
      {"Null", Variant::null()},
      {"byte:7", Variant::byte(7)},
      {"Byte:0", Variant::byte(0)},
      {"byte:255", Variant::byte(255)},
      {"single:1.5", Variant::single(1.5f)},
      {"single:0.1", Variant::single(0.1f)},
      {"single:-3", Variant::single(-3.0f)},
      {"integer:-32768", Variant::integer(-32768)},
      {"long:5", Variant::longInt(5)},
      {"double:2", Variant::dbl(2)},
      {"double:+1e3", Variant::dbl(1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const auto entries = parseValues("[Values]\nCh1.T_diagnose2<.mb_temp_ist>=" + c.written + "\n", "v.ini");
    // Fatal, because the checks below index entries[0].
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"Ch1.T_diagnose2<.mb_temp_ist>");
    EXPECT_EQ(entries[0].value, c.expected);
    EXPECT_EQ(entries[0].line, 2);
  }
}

TEST(ValuesFile, TakesCommentsBlankLinesCrLfAndBlanksAroundTheEqualsSign) {
  const auto entries = parseValues(
      "\xEF\xBB\xBF; the healthy panel\r\n\r\n[Values]\r\n# rows\r\n  parameter<.aufloesung> = 1024 \r\n"
      "Ch-1.intern<.passwort>=3",
      "v.ini");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"parameter<.aufloesung>");
  EXPECT_EQ(entries[0].value, Variant::integer(1024));
  // Comments, blank lines and the header count too: comment 1, blank 2, [Values] 3, # rows 4, the
  // value 5. The byte order mark in front adds no line.
  EXPECT_EQ(entries[0].line, 5);
  EXPECT_EQ(entries[1].value, Variant::integer(3)) << "a last line without a line end";
}

TEST(ValuesFile, AMalformedLineNamesFileLineAndWhatIsWrong) {
  const char* kExpected = "expected a number, a \"text\", True, False, Empty, Null or TYPE:NUMBER for";
  struct Case {
    std::string content;
    std::string message;
  };
  // The last two rows pin the quoting limit of 60 bytes. After 59 x the two-byte character would
  // end at byte 61, so it is dropped whole and 59 x remain; the 70 sevens are cut at exactly 60.
  const Case cases[] = {
      {"a=1\n", "v.ini:1: expected [Values] before the first value"},
      {"[Values]\n\n[Other]\n", "v.ini:3: unknown section [Other], expected [Values]"},
      {"[Values]\r\nCh1.x\r\n", "v.ini:2: expected name=value, got 'Ch1.x'"},
      {"[Values]\n=5\n", "v.ini:2: a value without a name"},
      {"[Values]\nCh1 x=5\n", "v.ini:2: blank inside the name 'Ch1 x'"},
      {"[Values]\nCh1.x=\n", "v.ini:2: no value for Ch1.x"},
      {"[Values]\n;ok\nCh1.x=abc\n", std::string("v.ini:3: ") + kExpected + " Ch1.x, got abc"},
      {"[Values]\nCh1.x=\"open\n", std::string("v.ini:2: ") + kExpected + " Ch1.x, got \"open"},
      {"[Values]\nCh1.x=1 ; late comment\n",
       std::string("v.ini:2: ") + kExpected + " Ch1.x, got 1 ; late comment"},
      {"[Values]\nCh1.x=nan\n", std::string("v.ini:2: ") + kExpected + " Ch1.x, got nan"},
      {"[Values]\nCh1.x=byte:256\n", std::string("v.ini:2: ") + kExpected + " Ch1.x, got byte:256"},
      // A long line is quoted in part, cut before a character that does not fit.
      {"[Values]\n" + std::string(59, 'x') + "\xC3\xA9" + std::string(5000, 'y') + "\n",
       "v.ini:2: expected name=value, got '" + std::string(59, 'x') + "...'"},
      {"[Values]\nCh1.x=" + std::string(70, '7') + "z\n",
       std::string("v.ini:2: ") + kExpected + " Ch1.x, got " + std::string(60, '7') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    try {
      parseValues(c.content, "v.ini");
      // Reached when nothing was thrown; it records the failure without leaving the test, so the
      // remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A typed form is not rounded or clamped into its type: integer:2.5 is refused although a Variant
// holding 2.5 converts to 2, and single:1e39 lies beyond the largest float, about 3.4e38. Words
// have to match whole.
TEST(ValuesFile, ATypedFormOutsideItsTypeOrAWordNearlyRightIsNoValue) {
  for (const char* word : {"byte:256", "byte:-1", "byte:1.5", "integer:32768", "integer:2.5",
                           "long:2147483648", "single:1e39", "single:nan", "double:inf", "short:5",
                           "byte:", ":5", "byte:x", "byte: 7", "Nul", "Truee", "byte:7:8"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(sim::parseValue(word));
  }
}

TEST(ValuesFile, TheSampleFilesLoadAndApply) {
  const std::filesystem::path dir = std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/values";
  // Declared ahead of the store built from them, so they are destroyed after it.
  sim::Journal journal;
  sim::Faults faults;
  sim::VariableStore store(journal, faults);
  sim::applyValues(store, sim::loadValues(dir / "warning.ini"));
  EXPECT_EQ(store.peek(u"Ch1.T_diagnose2<.mb_fan_ist>"), Variant::integer(3));
  EXPECT_EQ(store.peek(u"Ch1.T_diagnose<.mb_accu_capacity>"), Variant::integer(35));
  EXPECT_EQ(store.values().size(), 9u);
  EXPECT_THROW(sim::loadValues(dir / "missing.ini"), InputError);
}

TEST(ValuesWatcher, ReportsAChangedFileOnceAndABadEditOnce) {
  const auto dir = testing::freshDirectory("values");
  const auto file = dir / "v.ini";
  testing::writeFile(file, "[Values]\na=1\n");
  sim::ValuesWatcher watcher(file);
  // The state at construction counts as seen, so the first poll has nothing to report.
  EXPECT_FALSE(watcher.poll()) << "unchanged since it was first seen";

  // Moving the time on by hand: two writes within one tick of a coarse clock look alike.
  const auto touch = [&](const std::string& content) {
    // The old time is read before the write, which stamps the file itself; setting it a second
    // later afterwards guarantees a difference.
    const auto before = std::filesystem::last_write_time(file);
    testing::writeFile(file, content);
    std::filesystem::last_write_time(file, before + std::chrono::seconds(1));
  };
  touch("[Values]\na=2\n");
  const auto changed = watcher.poll();
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->at(0).value, Variant::integer(2));
  EXPECT_FALSE(watcher.poll());

  touch("[Values]\na=oops\n");
  // The failed poll still marks this edit as seen, which is why the next one stays quiet.
  EXPECT_THROW(watcher.poll(), InputError);
  EXPECT_FALSE(watcher.poll()) << "a bad edit is told once, not on every refresh";

  std::filesystem::remove(file);
  // A missing file is no error here, unlike in loadValues, which throws for missing.ini.
  EXPECT_FALSE(watcher.poll()) << "a file gone for a moment keeps the values";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vestrano
