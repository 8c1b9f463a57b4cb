/*
 * Reads the [Texts] section of an INI text into a map and resolves texts that start with "@"
 * through it. Both add and lookup turn the key to upper case, so the two must keep folding alike
 * or entries are no longer found.
 */
#include "sim/render/texts.h"

#include <fstream>
#include <iterator>

namespace vestrano::sim {

namespace {

// Dropping the carriage return lets parse split at the newline alone and still read CRLF files.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

TextTable TextTable::parse(std::string_view ansi) {
  TextTable table;
  bool inTexts = false;
  while (!ansi.empty()) {
    const size_t end = ansi.find('\n');
    const std::string_view line = trim(ansi.substr(0, end));
    // A last line without a newline leaves the view empty, which ends the loop.
    ansi = end == std::string_view::npos ? std::string_view{} : ansi.substr(end + 1);
    if (line.starts_with('[')) {
      const size_t close = line.find(']');
      const std::string_view section =
          trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
      inTexts = equalsNoCase(fromAnsi(section), u"Texts");
      continue;
    }
    // The first equals sign divides the line, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (!inTexts || eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    if (!key.empty()) table.add(fromAnsi(key), fromAnsi(trim(line.substr(eq + 1))));
  }
  return table;
}

TextTable TextTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parse(bytes);
}

void TextTable::add(TextView key, TextView value) { entries_.try_emplace(toUpper(key), value); }

Text TextTable::lookup(TextView key) const {
  const auto it = entries_.find(toUpper(key));
  return it == entries_.end() ? Text(key) : it->second;
}

Text displayedText(TextView text, const TextTable* table) {
  if (table && text.starts_with(u'@')) return table->lookup(text);
  return Text(text);
}

}  // namespace vestrano::sim
