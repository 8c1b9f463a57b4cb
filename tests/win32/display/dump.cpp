/*
 * Scans a JSON dump as plain text into a Dump and converts control positions from twips to pixels.
 * readDump loads the whole file, has readControls fill the map once for the page and once for the
 * panel, and collects the WerteAlt numbers itself. Both steps rest on closing, which matches
 * brackets, and readControls also on members, which cuts an object into raw value texts. Failure
 * shows only as ok staying false, possibly with part of the data already filled in.
 */
#include "tests/win32/display/dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vestrano::win32::test {

namespace {

std::string readAll(const std::wstring& path) {
  std::string s;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return s;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
  std::fclose(f);
  return s;
}

// The end of the object or array that starts at open, past strings and nesting.
size_t closing(const std::string& s, size_t open) {
  // Brackets inside strings do not count: for {"a":"}"} the result is 8, the last brace, not 6. A
  // backslash skips the character after it, so an escaped quote does not end the string.
  int depth = 0;
  bool inString = false;
  for (size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i;
    }
  }
  return std::string::npos;
}

// The top-level members of the object s[open..close]: name → raw value text.
std::map<std::string, std::string> members(const std::string& s, size_t open, size_t close) {
  std::map<std::string, std::string> out;
  size_t i = open + 1;
  while (i < close) {
    const size_t q = s.find('"', i);
    if (q == std::string::npos || q >= close) break;
    size_t e = q + 1;
    while (e < close && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
    const std::string name = s.substr(q + 1, e - q - 1);
    size_t v = s.find(':', e);
    if (v == std::string::npos || v >= close) break;
    ++v;
    while (v < close && (s[v] == ' ' || s[v] == '\n')) ++v;
    size_t end = v;
    if (s[v] == '{' || s[v] == '[') {
      end = closing(s, v) + 1;
    } else if (s[v] == '"') {
      end = v + 1;
      while (end < close && s[end] != '"') end += s[end] == '\\' ? 2 : 1;
      ++end;
    } else {
      while (end < close && s[end] != ',' && s[end] != '\n' && s[end] != '}') ++end;
    }
    // Strings keep their quotes and escapes, and a repeated name keeps its last value.
    out[name] = s.substr(v, end - v);
    i = end;
  }
  return out;
}

void readControls(const std::string& s, const std::string& object, const std::string& prefix, Dump& d) {
  const size_t open = s.find('{', s.find("\"controls\"", s.find(object)));
  const size_t close = closing(s, open);
  if (open == std::string::npos || close == std::string::npos) return;
  for (const auto& [name, raw] : members(s, open, close)) {
    if (raw.empty() || raw[0] != '{') continue;
    // Finds the first object with this exact text. An identical earlier control may match instead,
    // which yields the same members.
    const size_t base = s.find(raw, open);
    const auto m = members(s, base, base + raw.size() - 1);
    DumpControl c;
    auto number = [&](const char* key) {
      const auto it = m.find(key);
      return it == m.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
    };
    c.left = number("left");
    c.top = number("top");
    c.width = number("width");
    c.height = number("height");
    const auto visible = m.find("visible");
    c.visible = visible != m.end() && visible->second == "true";
    for (const char* key : {"picture", "caption", "backColor"}) {
      const auto it = m.find(key);
      if (it != m.end()) c.look += std::string(key) + "=" + it->second + ";";
    }
    d.controls[prefix + name] = c;
  }
}

}  // namespace

Dump readDump(const std::wstring& path) {
  Dump d;
  const std::string s = readAll(path);
  const size_t pages = s.find("\"pages\"");
  if (pages == std::string::npos) return d;
  readControls(s, "\"pages\"", "", d);
  const size_t panel = s.find("\"BildInit\"", pages);
  if (panel == std::string::npos) return d;
  readControls(s, "\"BildInit\"", "Ver1.", d);
  const size_t werte = s.find("\"WerteAlt\"", panel);
  const size_t open = s.find('[', werte);
  const size_t close = closing(s, open);
  if (werte == std::string::npos || close == std::string::npos) return d;
  for (size_t i = open + 1; i < close;) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str() + i, &end, 10);
    const size_t next = static_cast<size_t>(end - s.c_str());
    // strtol skips blanks but stops at a comma without converting, so the scan steps over that one
    // character and tries again.
    if (next == i) {
      ++i;
      continue;
    }
    d.werteAlt.push_back(v);
    i = next;
  }
  d.ok = d.werteAlt.size() == 6 && d.controls.size() > 20;
  return d;
}

// The small addition keeps float error from losing a pixel: 29.99 twips gives 2, while 29 gives 1.
// Negative values round down, so -20 gives -2.
LONG pixelOf(float twips) { return static_cast<LONG>(std::floor(twips / 15.0f + 1e-3f)); }

RECT pixelRect(const DumpControl& c, POINT origin) {
  // Right and bottom are floored from the summed edge, not from the size. With left 10 and width
  // 20 the right edge is pixel 2, where the width alone would give 1.
  return RECT{origin.x + pixelOf(c.left), origin.y + pixelOf(c.top), origin.x + pixelOf(c.left + c.width),
              origin.y + pixelOf(c.top + c.height)};
}

}  // namespace vestrano::win32::test
