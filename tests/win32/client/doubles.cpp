// Test doubles of the runtime's VariableAccess, PathResolver and ErrorMessageServer, registered
// under the runtime's CLSIDs in a private Wine prefix. Every call is journaled with the types of
// its arguments as they arrived; every operation can be made to fail. The test client reaches the
// journal and the switches through the exports at the end.
#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/identity.h"
#include "tests/win32/client/variant_text.h"
#include "vestrano_doubles.h"
#include "win32/com.h"

namespace vestrano::win32::doubles {

using test::describe;

namespace {

// Set in DllMain; typeInfoOf reads the type library from this module's file and DllRegisterServer
// writes that file's path to the registry.
HMODULE g_module = nullptr;  // this DLL: the journal and switches live as long as it does

// Shared by the doubles and the exports. Only live is atomic; the containers have no lock, so
// calls that touch them must not overlap.
struct State {
  std::vector<std::wstring> journal;
  // The map owns the values, but VARIANT has no destructor: a slot goes through VariantClear
  // before it is overwritten or erased. A slot that operator[] has just made is zeroed, which is
  // VT_EMPTY, so clearing it is valid.
  std::map<std::wstring, VARIANT> variables;  // keyed by upper-case name
  std::map<std::wstring, HRESULT> failures;   // operation -> HRESULT to fail with
  std::wstring project = L"C:\\Project";
  std::atomic<long> live{0};
};
// Built on the first call, not at load. DllMain does not call it, so the registry is read outside
// the loader lock.
State& state() {
  static State* s = [] {
    auto* fresh = new State();  // never freed: nothing is released under the loader lock
    // A client that cannot call the exports (a script) finds the project named in the registry.
    wchar_t dir[MAX_PATH] = {};
    // RegGetValueW counts in bytes, not characters.
    DWORD size = sizeof dir;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\VestranoDoubles", L"Project", RRF_RT_REG_SZ, nullptr, dir,
                     &size) == ERROR_SUCCESS) {
      wchar_t full[MAX_PATH];
      // On success n is the length without the terminator; for a buffer that is too small it is
      // the size needed, and 0 means failure. Hence the test for both ends below, with the
      // registry text as the fallback.
      const DWORD n = GetFullPathNameW(dir, MAX_PATH, full, nullptr);
      fresh->project = n > 0 && n < MAX_PATH ? std::wstring(full, n) : std::wstring(dir);
    }
    return fresh;
  }();
  return *s;
}

// Makes variable names case-insensitive: "Ch1.x" and "CH1.X" share one slot. The journal keeps the
// caller's spelling.
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
  return s;
}

// S_OK when no failure is set for the operation. Otherwise it also leaves error information on the
// calling thread, such as "Double: read failed" for "read". The lookup is case-sensitive, unlike
// that of the variables.
HRESULT failureFor(const wchar_t* operation) {
  const auto it = state().failures.find(operation);
  if (it == state().failures.end()) return S_OK;
  // Error information as a runtime object gives it for its vtable calls.
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.out()))) {
    const std::wstring text = std::wstring(L"Double: ") + operation + L" failed";
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    create->SetSource(const_cast<LPOLESTR>(L"VestranoDoubles"));
    ComPtr<IErrorInfo> info;
    // The thread keeps its own reference, so both pointers may be released here. If any of this
    // fails, the HRESULT is still returned, just without a text.
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.outVoid()))) SetErrorInfo(0, info.get());
  }
  return it->second;
}

void record(std::wstring line) { state().journal.push_back(std::move(line)); }
// The length comes from the BSTR, so embedded nulls are kept; a null BSTR has length 0 and is
// written as "".
std::wstring quoted(BSTR b) { return L"\"" + std::wstring(b ? b : L"", SysStringLen(b)) + L"\""; }

// REGKIND_NONE loads the library without registering it. The result is empty when loading or the
// lookup fails, and GetTypeInfoCount then answers 0.
ComPtr<ITypeInfo> typeInfoOf(const GUID& iid) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  ComPtr<ITypeLib> lib;
  ComPtr<ITypeInfo> info;
  if (SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, lib.out()))) lib->GetTypeInfoOfGuid(iid, info.out());
  return info;
}

// IUnknown, IDispatch from type information and ISupportErrorInfo for a dual interface.
template <class Interface>
class Dual : public Interface, public ISupportErrorInfo {
 public:
  // Each object counts itself in live from construction to destruction, which is what
  // DllCanUnloadNow and DoublesLiveObjects report.
  explicit Dual(const GUID& iid) : iid_(iid), info_(typeInfoOf(iid)) { ++state().live; }
  virtual ~Dual() { --state().live; }

  // Both bases bring an IUnknown of their own. IID_IUnknown is answered through Interface each
  // time, because COM compares objects by that pointer.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_) {
      *out = static_cast<Interface*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
      *out = static_cast<ISupportErrorInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the members are gone after the delete.
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = info_ ? 1 : 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    *out = info_.get();
    if (*out) (*out)->AddRef();
    return *out ? S_OK : DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    return DispGetIDsOfNames(info_.get(), names, n, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e,
                      UINT* a) override {
    // The type information calls through the vtable, so it needs the Interface pointer. Late-bound
    // calls thus end in the same write, read or map as vtable calls, and in the same journal.
    return info_->Invoke(static_cast<Interface*>(this), id, flags, p, r, e, a);
  }
  // S_OK tells a caller that the error information left by failureFor belongs to this interface's
  // calls.
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == iid_ ? S_OK : S_FALSE; }

 private:
  GUID iid_;
  ComPtr<ITypeInfo> info_;
  // Starts with the creator's reference, which Factory::CreateInstance releases.
  std::atomic<long> refs_{1};
};

class VariableAccessDouble final : public Dual<_VariableAccess> {
 public:
  VariableAccessDouble() : Dual(toGUID(identity::kIidVariableAccess)) {}
  STDMETHODIMP write(BSTR name, VARIANT* value, short* status) override {
    // Journaled before the failure switch is asked, so a call made to fail still shows; the stored
    // variable then stays as it was.
    record(L"VariableAccess.write(" + quoted(name) + L", " + describe(*value) + L")");
    if (HRESULT hr = failureFor(L"write"); FAILED(hr)) return hr;
    VARIANT& slot = state().variables[upper(name)];
    VariantClear(&slot);
    // Follows a by-reference value to its target: VT_BYREF | VT_I2 is stored as VT_I2, so nothing
    // in the map points into the caller's memory.
    VariantCopyInd(&slot, value);
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP read(BSTR name, VARIANT* value) override {
    record(L"VariableAccess.read(" + quoted(name) + L")");
    // Done before the first exit, so a failed read leaves VT_EMPTY for the caller to clear.
    VariantInit(value);
    if (HRESULT hr = failureFor(L"read"); FAILED(hr)) return hr;
    // "read NAME": only that variable's reads fail.
    if (HRESULT hr = failureFor((L"read " + std::wstring(name ? name : L"")).c_str()); FAILED(hr)) return hr;
    const auto it = state().variables.find(upper(name));
    if (it == state().variables.end()) {
      // Drops error information left by an earlier call; otherwise the caller could take its text
      // for this failure.
      SetErrorInfo(0, nullptr);
      return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1001);  // the runtime's "no such variable"
    }
    return VariantCopy(value, &it->second);
  }
};

class PathResolverDouble final : public Dual<_PathResolver> {
 public:
  PathResolverDouble() : Dual(toGUID(identity::kIidPathResolver)) {}
  STDMETHODIMP map(BSTR name, BSTR* path) override {
    record(L"PathResolver.map(" + quoted(name) + L")");
    *path = nullptr;
    if (HRESULT hr = failureFor(L"map"); FAILED(hr)) return hr;
    const std::wstring n(name ? name : L"", SysStringLen(name));
    // With the project C:\Project, "A\b.bmp" becomes C:\Project\A\b.bmp and an empty name the
    // project directory itself. Whether the file exists is not checked.
    const std::wstring p = n.empty() ? state().project : state().project + L"\\" + n;
    *path = SysAllocString(p.c_str());
    return S_OK;
  }
};

// Armed by DoublesDuringReport and emptied by the ErrMessage that runs it; DoublesReset leaves it
// alone.
void (*g_duringReport)(void*) = nullptr;
void* g_duringReportData = nullptr;

// Dispatch only, by name, so that the journal sees the arguments exactly as the caller sent them.
class ErrorServerDouble final : public IDispatch {
 public:
  ErrorServerDouble() { ++state().live; }
  ~ErrorServerDouble() { --state().live; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // The server's own IID also gets the plain IDispatch pointer: its methods are reached through
    // Invoke alone.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == toGUID(identity::kIidErrorMessageServer)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    // Takes a single name, so a request that also names arguments is refused.
    if (n != 1) return DISP_E_UNKNOWNNAME;
    if (_wcsicmp(names[0], L"ErrMessage") == 0) {
      ids[0] = 1;
    } else if (_wcsicmp(names[0], L"CloseMe") == 0) {
      ids[0] = 2;
    } else {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO* e,
                      UINT*) override {
    std::wstring line = id == 1 ? L"ErrorMessageServer.ErrMessage(" : L"ErrorMessageServer.CloseMe(";
    // Automation passes arguments last first, so counting down restores the written order. With
    // three arguments i runs 2, 1, 0, and the comma is left out after 0. The test comes before the
    // decrement because i is unsigned.
    for (UINT i = p->cArgs; i-- > 0;) line += describe(p->rgvarg[i]) + (i ? L", " : L"");
    line += L")";
    if (!(flags & DISPATCH_METHOD)) line += L" flags " + std::to_wstring(flags);
    record(line);
    // The host's reaction to a report, once: what a host that closes a page from there does.
    if (id == 1 && g_duringReport)
      std::exchange(g_duringReport, nullptr)(std::exchange(g_duringReportData, nullptr));
    // Asked after the callback, so a switch the callback changes already applies to this call.
    const HRESULT hr = failureFor(id == 1 ? L"ErrMessage" : L"CloseMe");
    // A caller that passes an EXCEPINFO gets the code in scode and frees the description; without
    // one the HRESULT is returned directly.
    if (FAILED(hr) && e) {
      *e = EXCEPINFO{};
      e->scode = hr;
      e->bstrDescription = SysAllocString(L"Double: server failed");
      return DISP_E_EXCEPTION;
    }
    return hr;
  }

 private:
  std::atomic<long> refs_{1};
};

struct ClassRow {
  Guid clsid;
  // Serves both as the journal's text and as the key that makes creation fail, as in
  // DoublesFail(L"PathResolver", hr).
  const wchar_t* name;
  IUnknown* (*create)();
};
// Class objects, registration and unregistration all walk this table. The doubles built on Dual
// are cast through their main interface first, since a direct cast to IUnknown would be ambiguous.
const ClassRow kClasses[] = {
    {identity::kClsidVariableAccess, L"VariableAccess",
     [] { return static_cast<IUnknown*>(static_cast<_VariableAccess*>(new VariableAccessDouble())); }},
    {identity::kClsidPathResolver, L"PathResolver",
     [] { return static_cast<IUnknown*>(static_cast<_PathResolver*>(new PathResolverDouble())); }},
    {identity::kClsidErrorMessageServer, L"ErrorMessageServer",
     [] { return static_cast<IUnknown*>(new ErrorServerDouble()); }},
};

class Factory final : public IClassFactory {
 public:
  explicit Factory(const ClassRow& row) : row_(row) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override {
    record(std::wstring(L"create ") + row_.name);
    *out = nullptr;
    if (HRESULT hr = failureFor(row_.name); FAILED(hr)) return hr;
    IUnknown* object = row_.create();
    const HRESULT hr = object->QueryInterface(iid, out);
    // Gives up the creation reference. After a successful QueryInterface the caller holds the only
    // one; after a failed one this destroys the object.
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  // A reference is enough: the rows are static and outlive the factories.
  const ClassRow& row_;
  std::atomic<long> refs_{1};
};

std::wstring guidText(const Guid& g) {
  // The text form takes 38 characters and a terminator.
  wchar_t buffer[40];
  StringFromGUID2(toGUID(g), buffer, 40);
  return buffer;
}

}  // namespace

}  // namespace vestrano::win32::doubles

using namespace vestrano::win32::doubles;  // NOLINT: the exports below are this file's surface

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  *out = nullptr;
  for (const ClassRow& row : kClasses) {
    if (clsid != vestrano::win32::toGUID(row.clsid)) continue;
    auto* factory = new Factory(row);
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return state().live == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  for (const ClassRow& row : kClasses) {
    const std::wstring key = L"Software\\Classes\\CLSID\\" + guidText(row.clsid) + L"\\InprocServer32";
    HKEY k;
    // Any nonzero result is an error. Rows registered before it stay registered.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr))
      return E_FAIL;
    // The null name is the key's default value, where COM looks for the DLL's path. Sizes are in
    // bytes and include the terminator.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
    RegSetValueExW(k, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Apartment"),
                   static_cast<DWORD>(sizeof L"Apartment"));
    RegCloseKey(k);
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  // Removes the CLSID key with all below it. Results are ignored, so unregistering twice also
  // returns S_OK.
  for (const ClassRow& row : kClasses)
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\CLSID\\" + guidText(row.clsid)).c_str());
  return S_OK;
}

// --- what the test client uses ---

extern "C" __declspec(dllexport) void DoublesReset() {
  // The project directory, an armed callback and the live count survive a reset.
  State& s = state();
  s.journal.clear();
  s.failures.clear();
  // Must come before the map is cleared, or the strings and objects the values hold would leak.
  for (auto& [name, value] : s.variables) VariantClear(&value);
  s.variables.clear();
}

// The journal, one call a line; the length it needs when the buffer is too small.
extern "C" __declspec(dllexport) int DoublesJournal(wchar_t* buffer, int size) {
  std::wstring all;
  for (const auto& line : state().journal) all += line + L"\n";
  // The terminator needs room too. For the single line "create PathResolver", 20 characters with
  // its line feed, a size of 20 returns 21 and copies nothing; a size of 21 copies and returns 20.
  // A result not below size therefore means: call again with that size.
  if (static_cast<int>(all.size()) >= size) return static_cast<int>(all.size()) + 1;
  wcscpy(buffer, all.c_str());
  return static_cast<int>(all.size());
}

extern "C" __declspec(dllexport) void DoublesSetVariable(const wchar_t* name, const VARIANT* value) {
  // Fills the same slot a client's write would, but without a journal line. VariantCopy does not
  // follow references, so pass a plain value.
  VARIANT& slot = state().variables[upper(name)];
  VariantClear(&slot);
  VariantCopy(&slot, const_cast<VARIANT*>(value));
}

extern "C" __declspec(dllexport) HRESULT DoublesGetVariable(const wchar_t* name, VARIANT* out) {
  // An unknown name leaves VT_EMPTY; a found value is a copy the caller clears.
  VariantInit(out);
  const auto it = state().variables.find(upper(name));
  return it == state().variables.end() ? DISP_E_UNKNOWNNAME : VariantCopy(out, &it->second);
}

extern "C" __declspec(dllexport) void DoublesSetProject(const wchar_t* directory) {
  // Given without a trailing backslash, since map adds one before the name.
  state().project = directory;
}

// operation: a class name (its creation) or a method; S_OK makes it work again.
extern "C" __declspec(dllexport) void DoublesFail(const wchar_t* operation, HRESULT hr) {
  // Any success code removes the switch, and removing one that was not set does nothing.
  if (SUCCEEDED(hr)) {
    state().failures.erase(operation);
  } else {
    state().failures[operation] = hr;
  }
}

extern "C" __declspec(dllexport) long DoublesLiveObjects() { return state().live; }

// Called once, inside the error server's next ErrMessage, with data.
extern "C" __declspec(dllexport) void DoublesDuringReport(void (*f)(void*), void* data) {
  // Replaces a callback still waiting; a null f disarms it.
  g_duringReport = f;
  g_duringReportData = data;
}
