#pragma once
// What the client's cases share: the paths they run with, the doubles' switches and journal,
// dispatch calls, and a catcher for the message boxes the library opens.
#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/client/check.h"
#include "win32/com.h"

namespace vestrano::win32::test {

struct Setup {
  std::wstring ocx, doublesPath, controlDoublesPath, project;
  HMODULE doubles = nullptr, controlDoubles = nullptr;
};
Setup& setup();

inline std::wstring widen(const char* s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return w;
}

// The doubles DLL's exports.
class Doubles {
 public:
  void reset() { call<void (*)()>("DoublesReset")(); }
  std::vector<std::wstring> journal();
  void setVariable(const wchar_t* name, const VARIANT& value) {
    call<void (*)(const wchar_t*, const VARIANT*)>("DoublesSetVariable")(name, &value);
  }
  HRESULT variable(const wchar_t* name, VARIANT& out) {
    return call<HRESULT (*)(const wchar_t*, VARIANT*)>("DoublesGetVariable")(name, &out);
  }
  void setProject(const wchar_t* dir) { call<void (*)(const wchar_t*)>("DoublesSetProject")(dir); }
  void fail(const wchar_t* operation, HRESULT hr) {
    call<void (*)(const wchar_t*, HRESULT)>("DoublesFail")(operation, hr);
  }
  long live() { return call<long (*)()>("DoublesLiveObjects")(); }
  // f(data) runs once, inside the error server's next ErrMessage.
  void duringReport(void (*f)(void*), void* data) {
    call<void (*)(void (*)(void*), void*)>("DoublesDuringReport")(f, data);
  }

 private:
  template <class F>
  F call(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(setup().doubles, name)));
  }
};
inline Doubles& doubles() {
  static Doubles d;
  return d;
}
// The exports of the doubles of the contained controls.
class ControlDoubles {
 public:
  void reset() { call<void (*)()>("ControlDoublesReset")(); }
  std::vector<std::wstring> journal();
  // key: "create VWSPicBox", "<label> put <member>", "<class> put <member>", "name <member>";
  // S_OK clears it.
  void fail(const wchar_t* key, HRESULT hr) {
    call<void (*)(const wchar_t*, HRESULT)>("ControlDoublesFail")(key, hr);
  }
  HRESULT click(const wchar_t* label, short& key) {
    return call<HRESULT (*)(const wchar_t*, short*)>("ControlDoublesClick")(label, &key);
  }
  long live() { return call<long (*)()>("ControlDoublesLive")(); }
  // The class needs the runtime licence key (none: no more).
  void requireLicence(const wchar_t* coclass, const wchar_t* key) {
    call<void (*)(const wchar_t*, const wchar_t*)>("ControlDoublesRequireLicence")(coclass, key);
  }
  // The double named label is clicked and UI-activates itself.
  HRESULT uiActivate(const wchar_t* label) {
    return call<HRESULT (*)(const wchar_t*)>("ControlDoublesUIActivate")(label);
  }
  // The client site the double named label holds.
  ComPtr<IOleClientSite> site(const wchar_t* label) {
    ComPtr<IOleClientSite> s;
    call<HRESULT (*)(const wchar_t*, IOleClientSite**)>("ControlDoublesSite")(label, s.out());
    return s;
  }

 private:
  template <class F>
  F call(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(setup().controlDoubles, name)));
  }
};
inline ControlDoubles& controlDoubles() {
  static ControlDoubles d;
  return d;
}

// Journal lines that start with prefix.
std::vector<std::wstring> linesStarting(const std::wstring& prefix);

// The server DLL as COM loaded it, for its entry points.
HMODULE server();
HRESULT canUnloadNow();

ComPtr<IDispatch> createByProgId(const wchar_t* progId);
// Invoke with arguments in their order; fails the case on an HRESULT other than expected.
HRESULT invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               EXCEPINFO* info = nullptr);
HRESULT putProperty(IDispatch* d, DISPID id, VARIANT value);
DISPID idOfName(IDispatch* d, const wchar_t* name, HRESULT* hr = nullptr);
VARIANT boolean(bool v);
VARIANT text(const wchar_t* s);  // owned: VariantClear it, or let it go as an argument
VARIANT i2(short v);

// While alive, every message box of this thread is recorded with its title and closed at once, or
// the first one after holdMs, by another thread, while its modal loop runs.
class MessageBoxCatcher {
 public:
  explicit MessageBoxCatcher(DWORD holdMs = 0);
  ~MessageBoxCatcher();
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;
  struct Box {
    std::wstring title, text;
    HWND window;
    size_t journalAtOpen, journalAtClose;  // lengths of the runtime doubles' journal
    DWORD openedAt, closedAt;              // 0: not closed
  };
  const std::vector<Box>& boxes() const noexcept;

 private:
  HHOOK hook_;
};

// The process environment variable, set for one case.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value);
  ~ScopedEnvironment();

 private:
  std::wstring name_, old_;
  bool had_;
};

}  // namespace vestrano::win32::test
