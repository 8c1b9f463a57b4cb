// DllRegisterServer and DllUnregisterServer, twice each, with the keys read back.
#include "platform/identity.h"
#include "tests/win32/client/client.h"

namespace vestrano::win32::test {
namespace {

std::wstring guidText(const Guid& g) {
  wchar_t b[40];
  StringFromGUID2(toGUID(g), b, 40);
  return b;
}

constexpr REGSAM kOwnView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
constexpr REGSAM kOtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

bool exists(const std::wstring& key, REGSAM view = kOwnView) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

std::wstring value(const std::wstring& key, const wchar_t* name = nullptr) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name,
                   RRF_RT_REG_SZ | (sizeof(void*) == 8 ? RRF_SUBKEY_WOW6464KEY : RRF_SUBKEY_WOW6432KEY),
                   nullptr, data, &size) != ERROR_SUCCESS)
    return L"(none)";
  return data;
}

DWORD subkeys(const std::wstring& key) {
  HKEY k;
  DWORD n = 0;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | kOwnView, &k) != ERROR_SUCCESS) return 0;
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(k);
  return n;
}

using Entry = HRESULT(STDAPICALLTYPE*)();
Entry entry(HMODULE m, const char* name) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

struct Class {
  Guid clsid;
  const wchar_t* progId;
  const wchar_t* bitmap;
};
const Class kClasses[] = {{identity::kClsidVestrano, L"Vestrano.Vestrano", L"101"},
                          {identity::kClsidVer1, L"Vestrano.Ver1", L"102"}};

void checkRegistered(const std::wstring& path) {
  const std::wstring lib = guidText(identity::kLibXVestrano);
  for (const Class& c : kClasses) {
    const std::wstring key = L"CLSID\\" + guidText(c.clsid);
    CHECK_EQ(value(key + L"\\InprocServer32"), path);
    CHECK_EQ(value(key + L"\\InprocServer32", L"ThreadingModel"), std::wstring(L"Apartment"));
    CHECK_EQ(value(key + L"\\ProgID"), std::wstring(c.progId));
    CHECK(exists(key + L"\\Control"));
    CHECK_EQ(value(key + L"\\MiscStatus\\1"), std::wstring(L"131473"));
    CHECK_EQ(value(key + L"\\ToolboxBitmap32"), path + L", " + c.bitmap);
    CHECK_EQ(value(key + L"\\TypeLib"), lib);
    CHECK_EQ(value(key + L"\\Version"), std::wstring(L"1.0"));
    CHECK(exists(key + L"\\Implemented Categories\\{40FC6ED4-2438-11CF-A3DB-080036F12502}"));
    // One set of keys, however often it was registered.
    CHECK_EQ(subkeys(key), 8ul);
    CHECK_EQ(value(std::wstring(c.progId) + L"\\CLSID"), guidText(c.clsid));
  }
  CHECK_EQ(value(L"TypeLib\\" + lib + L"\\1.0\\0\\" + (sizeof(void*) == 8 ? L"win64" : L"win32")), path);
}

TEST_CASE("registration", "register twice, unregister twice, register again; the other bitness's keys stay") {
  HMODULE m = LoadLibraryW(setup().ocx.c_str());
  CHECK(m != nullptr);
  if (!m) return;
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(m, path, MAX_PATH);
  const bool otherBitness =
      exists(L"CLSID\\" + guidText(identity::kClsidVer1) + L"\\InprocServer32", kOtherView);
  for (int i = 0; i < 2; ++i) CHECK_HR(entry(m, "DllRegisterServer")(), S_OK);
  checkRegistered(path);
  for (int i = 0; i < 2; ++i) CHECK_HR(entry(m, "DllUnregisterServer")(), S_OK);
  const std::wstring lib = L"TypeLib\\" + guidText(identity::kLibXVestrano);
  for (const Class& c : kClasses) {
    CHECK(!exists(L"CLSID\\" + guidText(c.clsid)));
    // Shared by both views: it stays while the other bitness is registered.
    CHECK_EQ(exists(c.progId), otherBitness);
  }
  CHECK_EQ(exists(lib), otherBitness);
  CHECK(!exists(lib + L"\\1.0\\0\\" + (sizeof(void*) == 8 ? L"win64" : L"win32")));
  // The other bitness's registration is untouched.
  if (otherBitness)
    CHECK(exists(L"CLSID\\" + guidText(identity::kClsidVer1) + L"\\InprocServer32", kOtherView));
  CHECK_HR(entry(m, "DllRegisterServer")(), S_OK);
  checkRegistered(path);
  FreeLibrary(m);
}

}  // namespace
}  // namespace vestrano::win32::test
