#include "platform/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vestrano {
namespace {

const std::string kBlanks(255, ' ');

struct Lookup {
  uint32_t count;
  std::string value;
};

Lookup lookUp(const std::string& ini, const std::string& section, const std::string& key,
              const std::string& defaultValue = kBlanks) {
  std::array<char, 255> buffer;
  buffer.fill('#');
  const uint32_t count = lookupProfileString(ini, section, key, defaultValue, buffer.data(), 255);
  EXPECT_LT(count, 255u);
  EXPECT_EQ(buffer[count], '\0') << "terminated after the count";
  return {count, std::string(buffer.data(), count)};
}

TEST(Profile, LooksUpAsTheWindowsFunctionDoes) {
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

TEST(Profile, LongValueIsCutToTheBufferLessItsTerminator) {
  const Lookup got = lookUp("[S]\nK=" + std::string(300, 'v') + "\n", "S", "K");
  EXPECT_EQ(got.count, 254u);
  EXPECT_EQ(got.value, std::string(254, 'v'));
}

TEST(Profile, DefaultLosesItsTrailingBlanks) {
  EXPECT_EQ(lookUp("", "S", "K").count, 0u);
  const Lookup got = lookUp("[S]\nOther=1\n", "S", "K", "  fallback  ");
  EXPECT_EQ(got.value, "  fallback");
  EXPECT_EQ(lookUp("[S]\nK=\n", "S", "K", "fallback").value, "") << "an empty value is found, not missing";
}

TEST(Profile, BytesAreNotConverted) {
  EXPECT_EQ(lookUp("[S]\nK=Gr\xFC\xDF\x80\n", "s", "k").value, "Gr\xFC\xDF\x80");
}

TEST(Profile, SmallBuffersAreSafe) {
  char one = '#';
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", &one, 1), 0u);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", nullptr, 0), 0u);
  std::array<char, 4> four{};
  EXPECT_EQ(lookupProfileString("[S]\nK=value\n", "S", "K", "", four.data(), 4), 3u);
  EXPECT_EQ(std::string(four.data()), "val");
}

}  // namespace
}  // namespace vestrano
