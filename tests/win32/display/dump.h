#pragma once
// What the display test reads from the simulated runtime's JSON dump of the same world: each
// control's place, visibility and look, and the panel's WerteAlt. A small scanner of that one
// format, not a JSON parser.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vestrano::win32::test {

struct DumpControl {
  float left = 0, top = 0, width = 0, height = 0;
  bool visible = false;
  std::string look;  // picture, caption and colour as written, for telling a change
};

struct Dump {
  // By the dump's own names (the footer's as it escapes it: "Fu\u00dfzeile"): the page's controls,
  // and the panel's under "Ver1." (Ver1.FreigabePic(0)).
  std::map<std::string, DumpControl> controls;
  std::vector<long> werteAlt;
  bool ok = false;

  const DumpControl* find(const std::string& name) const {
    const auto it = controls.find(name);
    return it == controls.end() ? nullptr : &it->second;
  }
};

Dump readDump(const std::wstring& path);

// Whole pixels from twips, edges floored as both hosts floor them.
LONG pixelOf(float twips);
RECT pixelRect(const DumpControl& c, POINT origin = {0, 0});

}  // namespace vestrano::win32::test
