/*
 * Checks the lookup of a key in INI text held in memory, with the buffer, count and default of the
 * Windows profile functions. Most tests go through one helper, which hands over a 255-byte buffer,
 * checks the terminator and returns the count with the value. Tables of cases then fix how
 * sections, keys, line ends, blanks, quotes and encodings are treated, and the last tests cover
 * the limits of the buffer.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vestrano {
namespace {

using namespace std::string_literals;

// As the default it shrinks to an empty string, because trailing blanks are dropped. With it, a
// missing key and an empty value look the same: count 0 and no text.
const std::string kBlanks(255, ' ');

struct Lookup {
  uint32_t count;
  std::string value;
};

Lookup lookUp(const std::string& ini, const std::string& section, const std::string& key,
              const std::string& defaultValue = kBlanks) {
  std::array<char, 255> buffer;
  // Filled with a visible character so that a terminator found at the count must have been written
  // by the lookup.
  buffer.fill('#');
  const uint32_t count = lookupProfileString(ini, section, key, defaultValue, buffer.data(), 255);
  EXPECT_LT(count, 255u);
  EXPECT_EQ(buffer[count], '\0') << "terminated after the count";
  return {count, std::string(buffer.data(), count)};
}

TEST(Profile, LooksUpAsTheWindowsFunctionDoes) {
  // Repeated names test precedence: the first Version gives 3.1, and the second section that
  // differs only in letter case stays hidden, along with its Later key.
  const std::string ini =
      "Loose=before any section\r\n"
      "[Project]\r\n"
      "Version=3.1\r\n"
      "VWStudio = True \t\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Unbalanced=\"x'\r\n"
      "Empty=\r\n"
      "Version=second\r\n"
      ";Comment=1\r\n"
      "NoEquals\r\n"
      "  [  other section ]  \n"
      "Key=lf only\n"
      "Spaced Key  =  v  \n"
      "[PROJECT]\n"
      "Later=hidden by the first section\n"
      "[Tail]\n"
      "Last=no line end";
  // Matching quotes of either kind come off and keep the blanks inside; an unbalanced pair stays
  // as text. A leading semicolon is part of the key, so ";Comment" is found and "Comment" is not.
  // An empty section name reaches the lines before the first section.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Project", "Version", "3.1"},
      {"project", "VERSION", "3.1"},
      {"Project", "VWStudio", "True"},
      {"Project", "Quoted", "  spaced  "},
      {"Project", "Single", "x"},
      {"Project", "Unbalanced", "\"x'"},
      {"Project", "Empty", ""},
      {"Project", ";Comment", "1"},
      {"Project", "Comment", ""},
      {"Project", "NoEquals", ""},
      {"Other Section", "key", "lf only"},
      {"other section", "Spaced Key", "v"},
      {"Project", "Later", ""},
      {"Project", "Key", ""},
      {"Tail", "Last", "no line end"},
      {"Missing", "Version", ""},
      {"", "Loose", "before any section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    const Lookup got = lookUp(ini, c.section, c.key);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.count, std::string(c.value).size());
  }
}

// Files as editors of the panels save them: every kind of line end, stray NUL bytes, control
// blanks, and UTF-16 with its byte-order mark.
TEST(Profile, ReadsFilesAsTheyOccurInPractice) {
  // The s suffix keeps the embedded NULs, and the literal is split before digits that would
  // otherwise join the escape in front. After 3.1 come é, the euro sign and a lone surrogate,
  // expected below as the single bytes E9 and 80 and a question mark.
  const std::string utf16 =
      "\xFF\xFE[\0P\0]\0\r\0\n\0V\0=\0"
      "3\0.\0"
      "1\0\xE9\0\xAC\x20\x00\xD8\r\0\n\0W\0 \0=\0\t\0x\0"s;
  // A NUL ends its line's content but not the file: V stops at 3.1 and W on the next line is still
  // found. Tab, vertical tab, form feed and ^Z are trimmed like blanks, while A0 and 01 stay in
  // the value.
  const struct {
    const char* what;
    std::string ini;
    const char* key;
    const char* value;
  } cases[] = {
      {"CR LF", "[P]\r\nV=1\r\nW=2\r\n", "W", "2"},
      {"LF", "[P]\nV=1\nW=2\n", "W", "2"},
      {"lone CR", "[P]\rV=1\rW=2\r", "W", "2"},
      {"lone CR ends the value", "[P]\rV=1\rW=2", "V", "1"},
      {"lone CR before a section", "[Q]\rW=no\r[P]\rW=yes", "W", "yes"},
      {"mixed", "[P]\n\rV=1\r\r\nW=2\n", "W", "2"},
      {"NUL ends the value", "[P]\r\nV=3.1\0junk\r\nW=2\r\n"s, "V", "3.1"},
      {"NUL leaves the next line", "[P]\r\nV=3.1\0junk\r\nW=2\r\n"s, "W", "2"},
      {"NUL inside the key", "[P]\nV\0=1\n"s, "V", ""},
      {"NUL before the equals sign", "[P]\nV\0x=1\n"s, "Vx", ""},
      {"tab around key and value", "[P]\n\tV\t=\t1\t\n", "V", "1"},
      {"vertical tab and form feed", "[P]\n\vV\f=\f1\v\n", "V", "1"},
      {"^Z after the last value", "[P]\r\nV=1\r\n\x1a", "V", "1"},
      {"^Z at the value's end", "[P]\r\nV=1\x1a", "V", "1"},
      {"blanks inside the brackets", "[\t P\v]\nV=1\n", "V", "1"},
      {"blanks inside quotes stay", "[P]\nV=\t\"\t1 \"\t\n", "V", "\t1 "},
      {"other bytes are no blanks",
       "[P]\nV=\xA0"
       "1\x01\n",
       "V",
       "\xA0"
       "1\x01"},
      {"UTF-16 LE with its mark", utf16, "V", "3.1\xE9\x80?"},
      {"UTF-16 LE trims its blanks", utf16, "W", "x"},
      {"UTF-16 LE without a mark is bytes", utf16.substr(2), "V", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Lookup got = lookUp(c.ini, "P", c.key);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.count, std::string(c.value).size());
  }
}

TEST(Profile, LongValueIsCutToTheBufferLessItsTerminator) {
  // 300 characters meet 255 bytes: 254 are copied and the last byte holds the terminator.
  const Lookup got = lookUp("[S]\nK=" + std::string(300, 'v') + "\n", "S", "K");
  EXPECT_EQ(got.count, 254u);
  EXPECT_EQ(got.value, std::string(254, 'v'));
}

TEST(Profile, DefaultLosesItsTrailingBlanks) {
  EXPECT_EQ(lookUp("", "S", "K").count, 0u);
  // Leading blanks of the default survive; the trailing ones go.
  const Lookup got = lookUp("[S]\nOther=1\n", "S", "K", "  fallback  ");
  EXPECT_EQ(got.value, "  fallback");
  EXPECT_EQ(lookUp("[S]\nK=\n", "S", "K", "fallback").value, "") << "an empty value is found, not missing";
}

TEST(Profile, BytesAreNotConverted) {
  EXPECT_EQ(lookUp("[S]\nK=Gr\xFC\xDF\x80\n", "s", "k").value, "Gr\xFC\xDF\x80");
}

TEST(Profile, SmallBuffersAreSafe) {
  char one = '#';
  // One byte has room for the terminator alone. With a size of 0 nothing may be written, so a null
  // pointer is accepted.
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", &one, 1), 0u);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", nullptr, 0), 0u);
  std::array<char, 4> four{};
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", four.data(), 4), 3u);
  EXPECT_EQ(std::string(four.data()), "val");
}

}  // namespace
}  // namespace vestrano
