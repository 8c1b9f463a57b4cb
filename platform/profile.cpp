#include "platform/profile.h"

#include <cstring>
#include <optional>

namespace vestrano {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);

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
  if (const auto value = findValue(iniText, section, key)) return copyOut(*value, buffer, size);
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return copyOut(defaultValue, buffer, size);
}

}  // namespace vestrano
