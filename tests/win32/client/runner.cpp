// The runner both test programs share: the cases of one group, against the registered
// Vestrano.ocx, the doubles of the runtime's objects and those of the contained controls.
// Usage: PROGRAM GROUP OCX DOUBLES CONTROL_DOUBLES PROJECT
#include <cstdio>
#include <cstring>

#include "tests/win32/client/client.h"

namespace vestrano::win32::test {

namespace {
int failures = 0;
const char* current = "";
}  // namespace

std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}

void fail(const char* file, int line, const std::string& what) {
  ++failures;
  const char* base = std::strrchr(file, '/');
  std::printf("  FAILED %s at %s:%d: %s\n", current, base ? base + 1 : file, line, what.c_str());
}

std::string show(const std::wstring& s) {
  std::string out = "\"";
  for (wchar_t c : s) {
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}
std::string show(long long v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld (0x%llx)", v, static_cast<unsigned long long>(v) & 0xFFFFFFFFull);
  return buf;
}
std::string show(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

Setup& setup() {
  static Setup s;
  return s;
}

}  // namespace vestrano::win32::test

using namespace vestrano::win32::test;

int main(int argc, char** argv) {
  if (argc < 6) {
    std::printf("usage: %s GROUP OCX DOUBLES CONTROL_DOUBLES PROJECT\n", argv[0]);
    return 2;
  }
  Setup& s = setup();
  // Paths as Windows names them, whatever form the caller gave.
  auto full = [](const char* path) {
    const std::wstring w = widen(path);
    wchar_t out[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(w.c_str(), MAX_PATH * 2, out, nullptr);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(out, n) : w;
  };
  s.ocx = full(argv[2]);
  s.doublesPath = full(argv[3]);
  s.controlDoublesPath = full(argv[4]);
  s.project = full(argv[5]);
  // OLE, not only COM: the container needs its clipboard and drag-and-drop parts for activation.
  if (FAILED(OleInitialize(nullptr))) return 3;
  s.doubles = LoadLibraryW(s.doublesPath.c_str());
  s.controlDoubles = LoadLibraryW(s.controlDoublesPath.c_str());
  if (!s.doubles || !s.controlDoubles) {
    std::printf("cannot load the doubles\n");
    return 3;
  }
  int ran = 0;
  for (const Case& c : cases()) {
    if (std::strcmp(c.group, argv[1]) != 0) continue;
    current = c.name;
    const int before = failures;
    doubles().reset();
    doubles().setProject(s.project.c_str());
    controlDoubles().reset();
    const DWORD start = GetTickCount();
    c.run();
    std::printf("%s %s: %s (%lu ms)\n", failures == before ? "ok  " : "FAIL", c.group, c.name,
                static_cast<unsigned long>(GetTickCount() - start));
    ++ran;
  }
  OleUninitialize();
  if (ran == 0) {
    std::printf("no cases in group %s\n", argv[1]);
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
