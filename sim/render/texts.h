#pragma once
// The project's text table: what a VisiWin text shows for a key such as "@Vestrano.0".
#include <filesystem>
#include <map>

#include "platform/text.h"

namespace vestrano::sim {

class TextTable {
 public:
  TextTable() = default;
  // The [Texts] section of an INI text (Windows-1252): key=value, keys without letter case, the
  // first of duplicate keys wins, as the profile functions read it.
  static TextTable parse(std::string_view ansi);
  // A missing or unreadable file gives an empty table: every key then shows as itself.
  static TextTable load(const std::filesystem::path& file);

  void add(TextView key, TextView value);
  // The text for key, or the key itself when the table has none.
  Text lookup(TextView key) const;
  bool empty() const noexcept { return entries_.empty(); }

 private:
  std::map<Text, Text> entries_;  // keyed by upper-case key
};

// What a VisiWin text displays: a text starting with "@" is a key of the table.
Text displayedText(TextView text, const TextTable* table);

}  // namespace vestrano::sim
