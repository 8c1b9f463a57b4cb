#pragma once
// A small test runner for the Windows client: cases grouped by name, run one group per process.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vestrano::win32::test {

struct Case {
  const char* group;
  const char* name;
  void (*run)();
};
std::vector<Case>& cases();
struct Register {
  Register(const char* group, const char* name, void (*run)()) { cases().push_back({group, name, run}); }
};

void fail(const char* file, int line, const std::string& what);

inline std::string show(const std::string& s) { return "\"" + s + "\""; }
std::string show(const std::wstring& s);
inline std::string show(const std::u16string& s) { return show(std::wstring(s.begin(), s.end())); }
inline std::string show(const wchar_t* s) { return show(std::wstring(s ? s : L"(null)")); }
inline std::string show(const char* s) { return show(std::string(s ? s : "(null)")); }
std::string show(long long v);
inline std::string show(int v) { return show(static_cast<long long>(v)); }
inline std::string show(long v) { return show(static_cast<long long>(v)); }
inline std::string show(short v) { return show(static_cast<long long>(v)); }
inline std::string show(unsigned long v) { return show(static_cast<long long>(v)); }
inline std::string show(unsigned int v) { return show(static_cast<long long>(v)); }
inline std::string show(unsigned short v) { return show(static_cast<long long>(v)); }
inline std::string show(unsigned long long v) { return show(static_cast<long long>(v)); }
inline std::string show(bool v) { return v ? "true" : "false"; }
std::string show(double v);

template <class A, class B>
void checkEqual(const A& a, const B& b, const char* ea, const char* eb, const char* file, int line) {
  if (!(a == b))
    fail(file, line, std::string(ea) + " == " + eb + "\n    left:  " + show(a) + "\n    right: " + show(b));
}

}  // namespace vestrano::win32::test

#define VT_CONCAT2(a, b) a##b
#define VT_CONCAT(a, b) VT_CONCAT2(a, b)
#define TEST_CASE(group, name)                                                                          \
  static void VT_CONCAT(test_, __LINE__)();                                                             \
  static const ::vestrano::win32::test::Register VT_CONCAT(reg_, __LINE__)(group, name,                 \
                                                                           VT_CONCAT(test_, __LINE__)); \
  static void VT_CONCAT(test_, __LINE__)()
#define CHECK(cond) ((cond) ? void() : ::vestrano::win32::test::fail(__FILE__, __LINE__, "CHECK(" #cond ")"))
#define CHECK_EQ(a, b) ::vestrano::win32::test::checkEqual((a), (b), #a, #b, __FILE__, __LINE__)
#define CHECK_HR(a, b) CHECK_EQ(static_cast<long>(a), static_cast<long>(b))
