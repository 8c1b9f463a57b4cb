// DllRegisterServer and DllUnregisterServer: the keys of both classes as one table, the type
// library through RegisterTypeLib. Both are idempotent; unregistering removes only what is ours
// and leaves the keys that 32-bit and 64-bit views share while the other bitness still uses them.
#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "vestrano_version.h"
#include "win32/class_factory.h"
#include "win32/com.h"
#include "win32/module.h"

namespace vestrano::win32 {

namespace {

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
constexpr DWORD kMiscStatus = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;
constexpr wchar_t kControlsCategory[] = L"{40FC6ED4-2438-11CF-A3DB-080036F12502}";
constexpr wchar_t kClasses[] = L"Software\\Classes\\";

// One row: a key under Software\Classes, a value name (empty: the default value) and its data;
// {clsid}, {progid}, {description}, {path}, {bitmap} and {libid} are filled in per class.
struct Row {
  const wchar_t* key;
  const wchar_t* name;
  const wchar_t* data;  // nullptr: the key only
  bool shared;          // one key for both bitnesses
};
constexpr Row kRows[] = {
    {L"CLSID\\{clsid}", L"", L"{description}", false},
    {L"CLSID\\{clsid}\\InprocServer32", L"", L"{path}", false},
    {L"CLSID\\{clsid}\\InprocServer32", L"ThreadingModel", L"Apartment", false},
    {L"CLSID\\{clsid}\\ProgID", L"", L"{progid}", false},
    {L"CLSID\\{clsid}\\Control", L"", L"", false},
    {L"CLSID\\{clsid}\\MiscStatus", L"", L"0", false},
    {L"CLSID\\{clsid}\\MiscStatus\\1", L"", L"{miscstatus}", false},
    {L"CLSID\\{clsid}\\ToolboxBitmap32", L"", L"{path}, {bitmap}", false},
    {L"CLSID\\{clsid}\\TypeLib", L"", L"{libid}", false},
    {L"CLSID\\{clsid}\\Version", L"", VESTRANO_TYPELIB_VERSION_TEXT, false},
    {L"CLSID\\{clsid}\\Implemented Categories\\{category}", nullptr, nullptr, false},
    {L"{progid}", L"", L"{description}", true},
    {L"{progid}\\CLSID", L"", L"{clsid}", true},
};

std::wstring guidText(const Guid& g) {
  wchar_t buffer[40];
  const GUID guid = toGUID(g);
  StringFromGUID2(guid, buffer, 40);
  return buffer;
}

std::wstring wideOf(TextView t) { return std::wstring(t.begin(), t.end()); }

std::wstring modulePath() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetModuleFileNameW(Module::instance().handle(), name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw Failure(HRESULT_FROM_WIN32(GetLastError()), u"No module file name");
    if (n < name.size()) return std::wstring(name.data(), n);
    name.resize(name.size() * 2);
  }
}

std::wstring fill(std::wstring text, const ClassEntry& entry, const std::wstring& path) {
  const std::pair<const wchar_t*, std::wstring> fields[] = {
      {L"{clsid}", guidText(entry.clsid)},
      {L"{progid}", wideOf(entry.progId)},
      {L"{description}", wideOf(entry.description)},
      {L"{path}", path},
      {L"{bitmap}", std::to_wstring(entry.toolboxBitmap)},
      {L"{libid}", guidText(identity::kLibXVestrano)},
      {L"{miscstatus}", std::to_wstring(kMiscStatus)},
      {L"{category}", kControlsCategory},
  };
  for (const auto& [field, value] : fields) {
    for (size_t at; (at = text.find(field)) != std::wstring::npos;) text.replace(at, wcslen(field), value);
  }
  return text;
}

void check(LSTATUS status) {
  if (status != ERROR_SUCCESS) throw Failure(HRESULT_FROM_WIN32(status), u"Registry");
}

class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() noexcept { return &h_; }
  HKEY get() const noexcept { return h_; }

 private:
  HKEY h_ = nullptr;
};

// The registry view of the other bitness, where there is one.
REGSAM otherView() {
  if constexpr (sizeof(void*) == 8) return KEY_WOW64_32KEY;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

// True when the other bitness has the class registered with a server of its own.
bool otherBitnessUses(const ClassEntry& entry) {
  const REGSAM view = otherView();
  if (view == 0) return false;
  const std::wstring key = std::wstring(kClasses) + L"CLSID\\" + guidText(entry.clsid) + L"\\InprocServer32";
  Key k;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, k.out()) == ERROR_SUCCESS;
}

bool otherBitnessUsesAny() {
  for (const ClassEntry& entry : classTable()) {
    if (otherBitnessUses(entry)) return true;
  }
  return false;
}

void deleteTree(const std::wstring& key) {
  const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  if (status == ERROR_SUCCESS) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  } else if (status != ERROR_FILE_NOT_FOUND) {
    check(status);
  }
}

// The shared ProgID key is ours only while it names our class.
bool progIdIsOurs(const ClassEntry& entry) {
  const std::wstring key = std::wstring(kClasses) + wideOf(entry.progId) + L"\\CLSID";
  wchar_t value[64] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return false;
  return _wcsicmp(value, guidText(entry.clsid).c_str()) == 0;
}

ComPtr<ITypeLib> loadOwnTypeLibrary(const std::wstring& path) {
  ComPtr<ITypeLib> lib;
  const HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.out());
  if (FAILED(hr)) throw Failure(hr, u"The type library cannot be loaded");
  return lib;
}

constexpr SYSKIND kOwnSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

HRESULT registerServer() {
  const std::wstring path = modulePath();
  for (const ClassEntry& entry : classTable()) {
    for (const Row& row : kRows) {
      const std::wstring key = kClasses + fill(row.key, entry, path);
      Key k;
      check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.out(),
                            nullptr));
      if (!row.data) continue;
      const std::wstring data = fill(row.data, entry, path);
      check(RegSetValueExW(k.get(), row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
    }
  }
  // RegisterTypeLib also writes the interfaces' marshalling entries that calls across apartments need.
  const ComPtr<ITypeLib> lib = loadOwnTypeLibrary(path);
  const HRESULT hr = RegisterTypeLib(lib.get(), const_cast<wchar_t*>(path.c_str()), nullptr);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT unregisterServer() {
  for (const ClassEntry& entry : classTable()) {
    deleteTree(std::wstring(kClasses) + L"CLSID\\" + guidText(entry.clsid));
    if (!otherBitnessUses(entry) && progIdIsOurs(entry)) deleteTree(kClasses + wideOf(entry.progId));
  }
  // Only this bitness's entry of the shared type library key, while the other bitness is registered.
  const std::wstring own = std::wstring(kClasses) + L"TypeLib\\" + guidText(identity::kLibXVestrano) + L"\\" +
                           VESTRANO_TYPELIB_VERSION_TEXT + L"\\0\\" +
                           (kOwnSysKind == SYS_WIN64 ? L"win64" : L"win32");
  const bool registered = [&] {
    Key k;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, own.c_str(), 0, KEY_READ, k.out()) == ERROR_SUCCESS;
  }();
  if (!registered) return S_OK;
  if (otherBitnessUsesAny()) {
    deleteTree(own);
    return S_OK;
  }
  return UnRegisterTypeLib(toGUID(identity::kLibXVestrano), VESTRANO_TYPELIB_MAJOR, VESTRANO_TYPELIB_MINOR,
                           LOCALE_NEUTRAL, kOwnSysKind);
}

}  // namespace

}  // namespace vestrano::win32

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return vestrano::win32::boundary([] { return vestrano::win32::registerServer(); });
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return vestrano::win32::boundary([] { return vestrano::win32::unregisterServer(); });
}
