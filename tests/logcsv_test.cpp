// The data logger's CSV export: both shapes, the three delimiters, both time forms, quoting,
// encodings, and a clear error for every malformed file.
#include "sim/cli/logcsv.h"

#include <sys/stat.h>

#include <fstream>

#include "fixture.h"
#include "sim/cli/values.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;
using sim::InputError;
using sim::LogReader;
using sim::LogSample;
using sim::LogShape;
using sim::parseLogTime;

constexpr sim::LogTime kJan1 = 1'798'761'600'000;  // 2027-01-01T00:00:00 in ms since 1970

// A sample in a form easy to compare: time in milliseconds from kJan1, and the variable's name in
// UTF-8 instead of its index.
struct Read {
  sim::LogTime time;
  std::string name;
  Variant value;
  int line;
};

// Drains the reader. A sample carries just an index into names(), so the name is looked up while
// the reader is at hand.
std::vector<Read> readAll(LogReader& reader) {
  std::vector<Read> out;
  LogSample s;
  while (reader.next(s))
    out.push_back({s.time - kJan1, testing::utf8(reader.names()[s.variable]), s.value, s.line});
  return out;
}

// The second argument is the name that error messages give the content.
std::vector<Read> readAll(const std::string& content) {
  LogReader reader(content, "log.csv");
  return readAll(reader);
}

// Header errors come from the constructor and row errors from reading, so both are inside the try.
// Content that is accepted yields "no error", which matches none of the expected messages and
// shows up in the failure output.
std::string errorOf(const std::string& content) {
  try {
    LogReader reader(content, "log.csv");
    readAll(reader);
  } catch (const InputError& e) {
    return e.what();
  }
  return "no error";
}

TEST(LogTime, BothFormsWithAndWithoutSecondsFractionAndOffset) {
  struct Case {
    std::string_view text;
    std::optional<sim::LogTime> fromJan1;
  };
  // An offset is taken off to reach UTC: 03:12 at +01:00 is 02:12, and at -0130 it is 04:42. Up to
  // nine fraction digits are accepted and cut to milliseconds, so .123456789 counts as 123; ten
  // are refused. 29.02.2028 is day 424 after kJan1, 365 for 2027 plus 31 plus 28, and needs LL
  // because the milliseconds exceed 32 bits. The dates that yield nothing include 29.02.2027, as
  // 2027 is no leap year.
  const Case cases[] = {
      {"2027-01-01T00:00:00", 0},
      {"2027-01-01 03:12:00", (3 * 3600 + 12 * 60) * 1000},
      {"2027-01-01T03:12", (3 * 3600 + 12 * 60) * 1000},
      {"2027-01-01T03:12:00.25", (3 * 3600 + 12 * 60) * 1000 + 250},
      {"2027-01-01T03:12:00,5", (3 * 3600 + 12 * 60) * 1000 + 500},
      {"2027-01-01T03:12:00.123456789", (3 * 3600 + 12 * 60) * 1000 + 123},
      {"2027-01-01T03:12:00Z", (3 * 3600 + 12 * 60) * 1000},
      {"2027-01-01T03:12:00+01:00", (2 * 3600 + 12 * 60) * 1000},
      {"2027-01-01T03:12:00-0130", (4 * 3600 + 42 * 60) * 1000},
      {"01.01.2027 03:12:00", (3 * 3600 + 12 * 60) * 1000},
      {"02.01.2027 00:00:00.750", 86'400'000 + 750},
      {"29.02.2028 12:00:00", (424LL * 86400 + 12 * 3600) * 1000},
      {"31.12.2026 23:59:59", -1000},
      {"29.02.2027 12:00:00", std::nullopt},
      {"2027-13-01T00:00:00", std::nullopt},
      {"2027-01-01T24:00:00", std::nullopt},
      {"2027-01-01T00:60:00", std::nullopt},
      {"2027-01-01T00:00:60", std::nullopt},
      {"2027-01-01T00:00:00.", std::nullopt},
      {"2027-01-01T00:00:00.1234567890", std::nullopt},
      {"2027-01-01", std::nullopt},
      {"1.1.2027 03:12:00", std::nullopt},
      {"01.01.2027T03:12:00", std::nullopt},
      {"2027-01-01T03:12:00 x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto t = parseLogTime(c.text);
    if (c.fromJan1) {
      ASSERT_TRUE(t) << c.text;
      EXPECT_EQ(*t - kJan1, *c.fromJan1) << c.text;
    } else {
      EXPECT_FALSE(t) << c.text;
    }
  }
  // 3'723'004 ms is 1 h 2 min 3 s and 4 ms. The next check steps one millisecond back across a
  // day, month and year boundary.
  EXPECT_EQ(sim::formatLogTime(kJan1 + 86'400'000 + 3'723'004), "2027-01-02T01:02:03.004");
  EXPECT_EQ(sim::formatLogTime(kJan1 - 1), "2026-12-31T23:59:59.999");
}

TEST(LogCsv, BothShapesEachDelimiterAndTimeForm) {
  struct Case {
    const char* what;
    std::string content;
    LogShape shape;
    char delimiter;
  };
  // Every row holds the same two samples, A = 1 and B = 2.5 one second after kJan1, so one set of
  // checks serves all. The header settles the shape: a name column followed by a value column, in
  // English or German wording, means long; other headings after the time are variables.
  const Case cases[] = {
      {"wide ;", "Time;A;B\n2027-01-01T00:00:01;1;2,5\n", LogShape::Wide, ';'},
      {"wide ,", "Time,A,B\n01.01.2027 00:00:01,1,2.5\n", LogShape::Wide, ','},
      {"wide tab", "Zeit\tA\tB\n01.01.2027 00:00:01.000\t1\t2.5\n", LogShape::Wide, '\t'},
      {"long ;", "Zeit;Name;Wert\n01.01.2027 00:00:01;A;1\n01.01.2027 00:00:01;B;2,5\n", LogShape::Long, ';'},
      {"long ,", "Time,Variable,Value\n2027-01-01T00:00:01,A,1\n2027-01-01T00:00:01,B,2.5\n", LogShape::Long,
       ','},
      {"long tab", "Time\ttag\tvalue\n2027-01-01 00:00:01\tA\t1\n2027-01-01 00:00:01\tB\t2.5\n",
       LogShape::Long, '\t'},
      {"BOM, CR LF", "\xEF\xBB\xBFTime;A;B\r\n2027-01-01T00:00:01;1;2,5\r\n", LogShape::Wide, ';'},
  };
  for (const Case& c : cases) {
    LogReader reader(c.content, "log.csv");
    EXPECT_EQ(reader.shape(), c.shape) << c.what;
    EXPECT_EQ(reader.delimiter(), c.delimiter) << c.what;
    const auto samples = readAll(reader);
    ASSERT_EQ(samples.size(), 2u) << c.what;
    EXPECT_EQ(samples[0].time, 1000) << c.what;
    EXPECT_EQ(samples[0].name, "A") << c.what;
    EXPECT_EQ(samples[0].value, Variant::integer(1)) << c.what;
    EXPECT_EQ(samples[1].name, "B") << c.what;
    EXPECT_EQ(samples[1].value, Variant::dbl(2.5)) << c.what;
    EXPECT_EQ(samples[1].line, c.shape == LogShape::Long ? 3 : 2) << c.what;
  }
}

TEST(LogCsv, TheDelimiterIsTheOneTheHeaderUsesMostAndSemicolonWinsATie) {
  struct Case {
    std::string header;
    char delimiter;
  };
  // The first header has two semicolons and two commas, so the semicolon wins; in the last, one
  // tab beats one comma. Delimiters inside quotes do not count: the fourth header has one comma
  // against no semicolon, although two stand between the quotes.
  const Case cases[] = {
      {"Time;Ch1.a,b;Ch1.c,d", ';'}, {"Time\tCh1.a,b\tCh1.c", '\t'},
      {"Time,A,Ch1.a;b", ','},         {"Time,\"Ch1.a;b;c\"", ','},
      {"Time\tA,B", '\t'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogReader(c.header + "\n", "log.csv").delimiter(), c.delimiter) << c.header;
}

TEST(LogCsv, ValuesAreNumbersTextsOrEmpty) {
  const auto samples = readAll(
      "Time;Name;Value\n"
      "2027-01-01T00:00:00;A;-3\n"
      "2027-01-01T00:00:00;A;40000\n"
      "2027-01-01T00:00:00;A;-0,5\n"
      "2027-01-01T00:00:00;A;1.5e2\n"
      "2027-01-01T00:00:00;A;\n"
      "2027-01-01T00:00:00;A;\"\"\n"
      "2027-01-01T00:00:00;A;###\n"
      "2027-01-01T00:00:00;A;1,2,3\n"
      "2027-01-01T00:00:00;A;  7  \n"
      "2027-01-01T00:00:00;A;\"say \"\"hi\"\"; twice\"\n");
  ASSERT_EQ(samples.size(), 10u);
  // Whole numbers take the smallest type that holds them: -3 fits 16 bits, while 40000 is above
  // 32767 and becomes a long. A fraction or an exponent makes a double, even where the result is
  // whole, as with 1.5e2.
  EXPECT_EQ(samples[0].value, Variant::integer(-3));
  EXPECT_EQ(samples[1].value, Variant::longInt(40000));
  EXPECT_EQ(samples[2].value, Variant::dbl(-0.5)) << "a decimal comma where the delimiter is ';'";
  EXPECT_EQ(samples[3].value, Variant::dbl(150));
  EXPECT_EQ(samples[4].value, Variant()) << "an empty field is a variable without a value";
  EXPECT_EQ(samples[5].value, Variant());
  EXPECT_EQ(samples[6].value, Variant::text(u"###"));
  // One comma can be a decimal comma, two cannot, so the field stays text.
  EXPECT_EQ(samples[7].value, Variant::text(u"1,2,3"));
  EXPECT_EQ(samples[8].value, Variant::integer(7));
  // A doubled quote inside quotes stands for one, and the semicolon there does not end the field.
  EXPECT_EQ(samples[9].value, Variant::text(u"say \"hi\"; twice"));

  // With ',' as the delimiter a decimal comma can only come quoted, and stays text.
  const auto comma = readAll("Time,A\n2027-01-01T00:00:00,\"2,5\"\n");
  ASSERT_EQ(comma.size(), 1u);
  EXPECT_EQ(comma[0].value, Variant::text(u"2,5"));
}

TEST(LogCsv, QuotedNamesWithDelimitersAndLineBreaks) {
  const auto samples = readAll(
      "Time,\"Ch1.a,b\",\"Ch1.\"\"q\"\"\"\n"
      "2027-01-01T00:00:00,1,\"two\nlines\"\n"
      "2027-01-01T00:00:01,2,3\n");
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[0].name, "Ch1.a,b");
  EXPECT_EQ(samples[1].name, "Ch1.\"q\"");
  EXPECT_EQ(samples[1].value, Variant::text(u"two\nlines"));
  EXPECT_EQ(samples[2].line, 4) << "lines count the line break inside the quotes";
}

// The encoding is settled field by field: one header holds a name in UTF-8 and one in
// Windows-1252, and so does the data row. The bytes E4 and C3 A4 both come out as the same letter.
TEST(LogCsv, NamesInUtf8OrWindows1252) {
  const auto samples = readAll(
      "Time;Ch1.T\xC3\xBCr;Ch1.Temp\xB0\n"
      "2027-01-01T00:00:00;\"offen \xE4\";\xC3\xA4\n");
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].name, "Ch1.T\xC3\xBCr");
  EXPECT_EQ(samples[1].name, "Ch1.Temp\xC2\xB0") << "0xB0 is no UTF-8: read as Windows-1252";
  EXPECT_EQ(samples[0].value, Variant::text(u"offen \u00E4"));
  EXPECT_EQ(samples[1].value, Variant::text(u"\u00E4"));
}

TEST(LogCsv, MalformedFilesNameFileLineAndColumn) {
  struct Case {
    std::string content;
    std::string message;
  };
  // With a wrong number of fields, the column named is the first one missing or the first one too
  // many. Times may repeat but not go back; the message shows the offending time as written and
  // the earlier one in formatted form, with milliseconds. The UTF-16 content ends at its first
  // zero byte when it becomes a std::string, so the two marker bytes and one letter must be enough
  // to recognize it.
  const Case cases[] = {
      {"", "log.csv is empty"},
      {"\n\n", "log.csv:1: expected a header"},
      {"just one column\n", "log.csv:1: expected a header"},
      {"2027-01-01T00:00:00;1;2\n", "log.csv:1: column 1: expected a header line first"},
      {"\xFF\xFET\0i\0", "log.csv:1: the log is UTF-16"},
      {"Time;A;A\n", "log.csv:1: column 3: the variable 'A' has two columns"},
      {"Time;A;\n", "log.csv:1: column 3: a column without a variable name"},
      {"Time;A\n2027-01-01T00:00:00;1\nyesterday;2\n",
       "log.csv:3: column 1: expected a time such as 2027-01-01T03:12:00 or 01.01.2027 03:12:00, got "
       "'yesterday'"},
      {"Time;A\n2027-01-01T00:00:05;1\n2027-01-01T00:00:04;2\n",
       "log.csv:3: column 1: the time 2027-01-01T00:00:04 is before the time 2027-01-01T00:00:05.000 of line "
       "2; "
       "the log must be sorted by time"},
      {"Time;A;B\n2027-01-01T00:00:00;1\n",
       "log.csv:2: column 3: expected 3 fields as the header has, got 2"},
      {"Time;A\n2027-01-01T00:00:00;1;2\n",
       "log.csv:2: column 3: expected 2 fields as the header has, got 3"},
      {"Time;Name;Value\n2027-01-01T00:00:00;A\n",
       "log.csv:2: column 3: expected time, name and value, got 2"},
      {"Time;Name;Value\n2027-01-01T00:00:00;;1\n", "log.csv:2: column 2: a sample without a variable name"},
      {"Time;A\n2027-01-01T00:00:00;ab\"c\n", "log.csv:2: column 2: malformed quotes"},
      {"Time;A\n2027-01-01T00:00:00;\"ab\"c\n", "log.csv:2: column 2: malformed quotes"},
      {"Time;A\n2027-01-01T00:00:00;\"open\n", "log.csv:2: column 2: a quoted field is not closed"},
  };
  for (const Case& c : cases)
    EXPECT_NE(errorOf(c.content).find(c.message), std::string::npos) << errorOf(c.content);
}

// The offending field is 5000 digits long, but the message repeats just its first kQuoteLimit
// bytes and an ellipsis. The bound of 250 on the whole message catches the field slipping in
// elsewhere.
TEST(LogCsv, AnErrorQuotesAtMostSixtyBytesOfAnyLine) {
  const std::string time(5000, '9');
  const std::string message = errorOf("Time;A\n" + time + ";1\n");
  EXPECT_NE(message.find("log.csv:2: column 1:"), std::string::npos);
  EXPECT_NE(message.find("got '" + time.substr(0, sim::kQuoteLimit) + "...'"), std::string::npos) << message;
  EXPECT_LT(message.size(), 250u);

  // A line beyond the bound is refused, not gathered.
  const std::string huge =
      "Time;A\n2027-01-01T00:00:00;\"" + std::string(LogReader::kMaxLineBytes + 10, 'x') + "\"\n";
  // The quoted field alone is 10 bytes over the limit and is properly closed, so its length is all
  // that can be objected to.
  EXPECT_NE(errorOf(huge).find("log.csv:2: line longer than 65536 bytes"), std::string::npos)
      << errorOf(huge);
}

// Opening a pipe that has no writer would block, and /dev/zero never ends, so the kind of file
// must be settled before reading or the test would hang. The symbolic link shows that the target's
// kind counts, not the link's.
TEST(LogCsv, OnlyRegularFilesAreRead) {
  const fs::path dir = testing::freshDirectory("logcsv");
  const fs::path fifo = dir / "pipe.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.csv");
  struct Case {
    fs::path file;
    std::string message;
  };
  const Case cases[] = {
      {fifo, "log " + fifo.string() + " is not a regular file (a pipe or a device)"},
      {dir / "zero.csv", "log " + (dir / "zero.csv").string() + " is not a regular file"},
      {dir, "log " + dir.string() + " is a directory"},
      {dir / "missing.csv", "log not found: " + (dir / "missing.csv").string()},
  };
  for (const Case& c : cases) {
    try {
      LogReader reader(c.file);
      // Reached only if the constructor did not throw, so an accepted file fails the test.
      ADD_FAILURE() << c.file << " was opened";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  fs::remove_all(dir);
}

TEST(LogCsv, AFileStreamsThroughInChunks) {
  // Many more lines than one read's chunk holds, and a line cut by a chunk's end.
  const fs::path dir = testing::freshDirectory("logcsv");
  const fs::path file = dir / "long.csv";
  {
    // The stream lives in its own block, so it is flushed and closed before the reader opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out << "Time;A;B\n";
    // Rows take 27 or 32 bytes, about 1.5 MB in all. Every second row has a quoted field
    // containing the delimiter, so a chunk may also end inside quotes.
    for (int s = 0; s < 50'000; ++s)
      out << sim::formatLogTime(kJan1 + s * 1000LL) << ';' << s % 7 << ';' << (s % 2 ? "\"x;y\"" : "")
          << '\n';
  }
  LogReader reader(file);
  LogSample sample;
  size_t count = 0;
  sim::LogTime last = 0;
  while (reader.next(sample)) {
    // Samples alternate between A and B, so an even count is A of row count / 2, written as that
    // row number modulo 7. A line lost or split at a chunk boundary would shift the sequence.
    if (count % 2 == 0) {
      EXPECT_EQ(sample.value, Variant::integer(static_cast<int16_t>(count / 2 % 7)));
    }
    last = sample.time;
    ++count;
  }
  EXPECT_EQ(count, 100'000u);
  // The last row is number 49,999, one second per row after kJan1.
  EXPECT_EQ(last - kJan1, 49'999'000);
  // At the end the bytes consumed must add up to the file's size, with nothing skipped or counted
  // twice.
  EXPECT_EQ(reader.bytesRead(), reader.size());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vestrano
