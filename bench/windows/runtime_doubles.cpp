#include "bench/windows/runtime_doubles.h"

#include <ole2.h>

#include <atomic>
#include <string>
#include <type_traits>

#include "platform/identity.h"
#include "vestrano_runtime.h"
#include "win32/com.h"

namespace vestrano::bench {

using win32::ComPtr;
using win32::toGUID;

namespace {

RuntimeCounters g_counters;
std::wstring g_project;

struct Entry {
  const wchar_t* name;
  short value;
};
// The panel's variables, healthy, at the design's width.
Entry g_variables[] = {
    {L"parameter<.aufloesung>", 1280},       {L"Ch-1.param_client<.arabisch>", 0},
    {L"Ch-1.intern<.passwort>", 3},          {L"Ch-1.intern<.ocxname>", 0},
    {L"Ch1.T_diagnose2<.mb_temp_ist>", 1},   {L"Ch1.T_diagnose2<.mb_fan_ist>", 1},
    {L"Ch1.T_diagnose2<.mb_volt_ist>", 1},   {L"Ch1.T_diagnose2<.mb_batt_ist>", 1},
    {L"Ch1.T_diagnose2<.mb_schalt_ist>", 1}, {L"Ch1.T_diagnose<.mb_accu_capacity>", 85},
};
// Points into g_variables, so a read recognises the failing variable by address, without a second
// name comparison.
const Entry* g_failing = nullptr;

// Names without letter case, as the runtime compares them.
bool sameName(const wchar_t* a, UINT length, const wchar_t* b) noexcept {
  for (UINT i = 0; i < length; ++i, ++b) {
    wchar_t x = a[i], y = *b;
    if (!y) return false;
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
    if (x != y) return false;
  }
  // Rejects a mere prefix: "Ch1" against "Ch1.T_diagnose2<.mb_temp_ist>" leaves the loop with b at
  // the dot, so the names differ.
  return *b == 0;
}
Entry* find(const wchar_t* name, UINT length) noexcept {
  for (Entry& e : g_variables)
    if (sameName(name, length, e.name)) return &e;
  return nullptr;
}

// IDispatch of a dual interface the library reaches through its vtable only.
template <class Interface>
class VtableOnly : public Interface {
 public:
  explicit VtableOnly(const GUID& iid) : iid_(iid) {}
  // Release deletes through this base, so the destructor must be virtual for the derived object to
  // be destroyed whole.
  virtual ~VtableOnly() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is taken once into a local, because no member may be touched after the delete.
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  GUID iid_;
  // A new object starts with one reference, owned by whoever called new.
  std::atomic<long> refs_{1};
};

class Variables final : public VtableOnly<_VariableAccess> {
 public:
  Variables() : VtableOnly(toGUID(identity::kIidVariableAccess)) {}
  // Reports success but discards the value; the table changes only through setVariable.
  STDMETHODIMP write(BSTR, VARIANT*, short* status) override {
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP read(BSTR name, VARIANT* value) override {
    ++g_counters.reads;
    // Done before the look-up, so a failed read leaves an empty VARIANT. It doesn't free old
    // contents, so the caller must pass one that owns nothing.
    VariantInit(value);
    const Entry* e = find(name, SysStringLen(name));
    if (!e || e == g_failing) {
      // Clears the thread's error object, so that no description left by an earlier call is taken
      // for this failure's.
      SetErrorInfo(0, nullptr);
      return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1001);  // the runtime's "no such variable"
    }
    value->vt = VT_I2;
    value->iVal = e->value;
    return S_OK;
  }
};
Variables* g_variableAccess = nullptr;

class Paths final : public VtableOnly<_PathResolver> {
 public:
  Paths() : VtableOnly(toGUID(identity::kIidPathResolver)) {}
  STDMETHODIMP map(BSTR name, BSTR* path) override {
    // A null BSTR has length 0 and gives an empty name, which maps to the project folder itself;
    // "a" under folder "demo" gives "demo\a".
    const std::wstring n(name ? name : L"", SysStringLen(name));
    *path = SysAllocString((n.empty() ? g_project : g_project + L"\\" + n).c_str());
    return *path ? S_OK : E_OUTOFMEMORY;
  }
};

// Reached by name, as the library reaches the runtime's: every look-up of a name is counted.
class Errors final : public VtableOnly<IDispatch> {
 public:
  Errors() : VtableOnly(IID_IDispatch) {}
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    // Counted before any check, so failed look-ups show up too.
    ++g_counters.lookups;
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
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (result) VariantInit(result);
    // Only identifier 1, ErrMessage, counts as a report; CloseMe succeeds uncounted.
    if (id == 1) ++g_counters.reports;
    return id == 1 || id == 2 ? S_OK : DISP_E_MEMBERNOTFOUND;
  }
};

template <class Object>
class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      // No AddRef is needed here, since the factory's counts are constants and nothing ever
      // deletes it.
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // static: lives as long as the process
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new Object();
    // For Variables the count runs 1 from new, 2 here, 3 with the global's reference, and 2 after
    // the final Release: one for the caller, one for g_variableAccess. If the interface is
    // refused, that Release destroys the object.
    const HRESULT hr = object->QueryInterface(iid, out);
    if constexpr (std::is_same_v<Object, Variables>) {
      if (SUCCEEDED(hr)) {
        if (g_variableAccess) g_variableAccess->Release();
        g_variableAccess = object;
        object->AddRef();
      }
    }
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory<Variables> g_variablesFactory;
Factory<Paths> g_pathsFactory;
Factory<Errors> g_errorsFactory;

}  // namespace

// COM must already be initialised on the calling thread. The first failure ends the loop, and
// classes registered before it stay registered.
bool registerRuntimeDoubles(const wchar_t* project) {
  g_project = project;
  DWORD cookie = 0;
  const struct {
    Guid clsid;
    IClassFactory* factory;
  } classes[] = {{identity::kClsidVariableAccess, &g_variablesFactory},
                 {identity::kClsidPathResolver, &g_pathsFactory},
                 {identity::kClsidErrorMessageServer, &g_errorsFactory}};
  for (const auto& c : classes) {
    if (FAILED(CoRegisterClassObject(toGUID(c.clsid), c.factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie)))
      return false;
  }
  return true;
}

RuntimeCounters& runtimeCounters() noexcept { return g_counters; }
// Borrowed pointer: creating another Variables object drops the global's reference, so a caller
// that keeps it longer needs its own AddRef.
IUnknown* variableAccess() noexcept { return g_variableAccess; }

bool setVariable(const wchar_t* name, short value) {
  Entry* e = find(name, static_cast<UINT>(wcslen(name)));
  if (e) e->value = value;
  return e != nullptr;
}

void failVariable(const wchar_t* name) {
  // An unknown name also yields null and thereby lifts an earlier forced failure.
  g_failing = name ? find(name, static_cast<UINT>(wcslen(name))) : nullptr;
}

}  // namespace vestrano::bench
