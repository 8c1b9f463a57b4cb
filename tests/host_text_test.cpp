// The core hands names, paths and values to the host as Text: the code page is the host's.
#include <algorithm>
#include <map>

#include "fixture.h"
#include "ini/mservice.h"
#include "services/queries.h"

namespace vestrano {
namespace {

using testing::SimTest;
using testing::writeFile;

// A host whose code page holds Arabic and Greek: it answers from its own table of texts and
// records what reached it.
class WideHost : public sim::SimHost {
 public:
  using SimHost::SimHost;

  struct Lookup {
    Text section, key, defaultValue, file;
  };
  std::vector<Lookup> lookups;
  std::vector<Text> names;
  std::map<Text, Text> values;  // by section + "/" + key, and by environment name

  uint32_t getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                   char16_t* buffer, uint32_t size, const Text& file) override {
    lookups.push_back({section, key, defaultValue, file});
    const auto it = values.find(section + u"/" + key);
    const Text value = it == values.end() ? Text() : it->second.substr(0, size - 1);
    std::copy(value.begin(), value.end(), buffer);
    buffer[value.size()] = u'\0';
    return static_cast<uint32_t>(value.size());
  }
  uint32_t getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) override {
    names.push_back(name);
    const auto it = values.find(name);
    if (it == values.end()) return 0;
    const auto length = static_cast<uint32_t>(it->second.size());
    if (length >= size) return length + 1;
    std::copy(it->second.begin(), it->second.end(), buffer);
    buffer[length] = u'\0';
    return length;
  }
};

// A second host and library beside the simulated ones, on the same fresh folders.
class WideHostTest : public SimTest {
 protected:
  WideHost wide_{settings(root_)};
  Library wideLibrary_{wide_};
};

TEST_F(WideHostTest, ProfileNamesPathsAndValuesReachTheHostIntact) {
  const Text section = u"إعدادات";  // none of these fit Windows-1252
  const Text key = u"Γλώσσα";
  const Text file = u"C:\\مشروع\\Παράμετροι.ini";
  wide_.values[section + u"/" + key] = u"العربية Ελληνικά";
  EXPECT_EQ(LoadIniString(wideLibrary_, section, key, file, false, true), u"العربية Ελληνικά");
  ASSERT_EQ(wide_.lookups.size(), 1u);
  EXPECT_EQ(wide_.lookups[0].section, section);
  EXPECT_EQ(wide_.lookups[0].key, key);
  EXPECT_EQ(wide_.lookups[0].file, file);
  EXPECT_EQ(wide_.lookups[0].defaultValue, Text(255, u' '));

  // A project-relative name is mapped first; the mapped path keeps its letters too.
  EXPECT_FALSE(LoadIniBoolean(wideLibrary_, section, key, u"Παράμετροι\\ملف.ini", true, false));
  const Text mapped = wide_.lookups.back().file;
  EXPECT_TRUE(mapped.ends_with(u"ملف.ini") && mapped.find(u"Παράμετροι") != Text::npos)
      << testing::utf8(mapped);
  EXPECT_TRUE(wide_.messageBoxes().empty());
}

TEST_F(WideHostTest, LongValuesAreCutAt254Units) {
  wide_.values[u"Ω/Ω"] = Text(300, u'Ω');
  EXPECT_EQ(LoadIniString(wideLibrary_, u"Ω", u"Ω", u"C:\\Ω.ini", false, false), Text(254, u'Ω'));
}

TEST_F(WideHostTest, EnvironmentNamesAndValuesReachTheHostIntact) {
  const Text name = u"ΔΙΑΔΡΟΜΗ";
  for (const Text& value : {Text(u"D:\\خدمة"), u"D:\\" + Text(5000, u'ج')}) {
    wide_.values[name] = value;
    EXPECT_EQ(GetDOSEnvironmentVariable(wideLibrary_, name), value) << value.size();
  }
  EXPECT_TRUE(std::all_of(wide_.names.begin(), wide_.names.end(), [&](const Text& n) { return n == name; }));
  EXPECT_EQ(wide_.names.size(), 3u) << "the long value is asked for again with the size it needs";
}

// The simulated panel's code page is Windows-1252: what it cannot hold is lost there, not in the core.
TEST_F(SimTest, SimulatedHostConvertsWithWindows1252) {
  writeFile(project("Parameter/Program.ini"), "[Project]\r\n\xc4nderung=\xe4\x80\r\n" + std::string(6, '?') +
                                                  "=lost\r\n");  // Ä, ä and the euro sign
  EXPECT_EQ(LoadIniString(library_, u"Project", u"Änderung", u"Parameter\\Program.ini", true, false), u"ä€");
  EXPECT_EQ(LoadIniString(library_, u"Project", u"Γλώσσα", u"Parameter\\Program.ini", true, false), u"lost")
      << "each Greek letter became '?'";
  EXPECT_EQ(host_.journal().starting("ini ").back(),
            "ini " + testing::utf8(library_.paths().map(u"Parameter\\Program.ini")) + " [Project] " +
                std::string(6, '?') + " = 4");
  host_.setEnvironment(u"Ziel", u"C:\\Ωμέγα\\€");
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"ZIEL"), u"C:\\?????\\€");
}

}  // namespace
}  // namespace vestrano
