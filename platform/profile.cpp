#include "platform/profile.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/text.h"

namespace vestrano {

namespace {

// Trimmed around section names, keys and values: space and the control blanks tab, vertical tab
// and form feed, and ^Z, the end-of-file mark old editors leave behind the last line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A file saved as UTF-16 LE with its byte-order mark, as the ANSI text it stands for.
std::optional<std::string> ansiOfUtf16(std::string_view file) {
  if (!file.starts_with("\xFF\xFE")) return std::nullopt;
  Text units;
  units.reserve(file.size() / 2);
  for (size_t i = 2; i + 1 < file.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(file[i]) |
                                   static_cast<unsigned char>(file[i + 1]) << 8);
  return toAnsi(units);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of key in the first section called section; entries before any section header
// belong to the nameless section.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  bool inSection = section.empty();
  while (!text.empty()) {
    // CR LF, LF and a lone CR all end a line; the empty line between CR and LF holds nothing.
    size_t end = 0;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    std::string_view line = text.substr(0, end);
    text = text.substr(end < text.size() ? end + 1 : end);
    // A NUL byte ends what the line says.
    line = trim(line.substr(0, line.find('\0')));

    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      if (close != std::string_view::npos) {
        // Only the first section of a name is searched: its end ends the search.
        if (inSection) return std::nullopt;
        inSection = equalsAsciiNoCase(trim(line.substr(1, close - 1)), section);
        continue;
      }
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (equalsAsciiNoCase(trim(line.substr(0, equals)), key)) {
      return unquote(trim(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

uint32_t copyOut(std::string_view value, char* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 0;
  const size_t count = value.size() < size ? value.size() : size - 1;
  if (count > 0) std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<uint32_t>(count);
}

}  // namespace

uint32_t lookupProfileString(std::string_view iniText, std::string_view section, std::string_view key,
                             std::string_view defaultValue, char* buffer, uint32_t size) {
  const std::optional<std::string> converted = ansiOfUtf16(iniText);
  if (converted) iniText = *converted;
  if (const auto value = findValue(iniText, section, key)) return copyOut(*value, buffer, size);
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return copyOut(defaultValue, buffer, size);
}

}  // namespace vestrano
