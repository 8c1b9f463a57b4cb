#include <algorithm>

#include "tests/win32/client/client.h"

namespace vestrano::win32::test {

namespace {
// Both doubles DLLs give their journal as one text of lines, sized by a first call.
std::vector<std::wstring> journalFrom(int (*get)(wchar_t*, int)) {
  const int need = get(nullptr, 0);
  std::wstring all(static_cast<size_t>(need) + 1, L'\0');
  get(all.data(), need + 1);
  std::vector<std::wstring> lines;
  size_t at = 0;
  for (size_t nl; (nl = all.find(L'\n', at)) != std::wstring::npos; at = nl + 1)
    lines.push_back(all.substr(at, nl - at));
  return lines;
}
}  // namespace

std::vector<std::wstring> Doubles::journal() {
  return journalFrom(call<int (*)(wchar_t*, int)>("DoublesJournal"));
}
std::vector<std::wstring> ControlDoubles::journal() {
  return journalFrom(call<int (*)(wchar_t*, int)>("ControlDoublesJournal"));
}

std::vector<std::wstring> linesStarting(const std::wstring& prefix) {
  std::vector<std::wstring> out;
  for (const auto& line : doubles().journal()) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

HMODULE server() { return GetModuleHandleW(setup().ocx.c_str()); }

HRESULT canUnloadNow() {
  HMODULE m = server();
  if (!m) return S_OK;  // not loaded at all
  auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(m, "DllCanUnloadNow")));
  return f ? f() : E_FAIL;
}

ComPtr<IDispatch> createByProgId(const wchar_t* progId) {
  CLSID clsid;
  ComPtr<IDispatch> d;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) {
    fail(__FILE__, __LINE__, "no class for " + show(progId));
    return d;
  }
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, d.outVoid());
  if (FAILED(hr))
    fail(__FILE__, __LINE__, "CoCreateInstance " + show(progId) + " gave " + show(static_cast<long>(hr)));
  return d;
}

HRESULT invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* info) {
  std::reverse(args.begin(), args.end());
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{args.data(), put ? &named : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
  EXCEPINFO local{};
  UINT argErr = 0;
  const HRESULT hr =
      d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, info ? info : &local, &argErr);
  for (auto& a : args) VariantClear(&a);
  SysFreeString(local.bstrDescription);
  SysFreeString(local.bstrSource);
  SysFreeString(local.bstrHelpFile);
  return hr;
}

HRESULT putProperty(IDispatch* d, DISPID id, VARIANT value) {
  return invoke(d, id, DISPATCH_PROPERTYPUT, {value});
}

DISPID idOfName(IDispatch* d, const wchar_t* name, HRESULT* hr) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT r = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (hr) *hr = r;
  return id;
}

VARIANT boolean(bool v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
VARIANT text(const wchar_t* s) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(s);
  return x;
}
VARIANT i2(short v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}

namespace {
std::vector<MessageBoxCatcher::Box> g_boxes;
DWORD g_holdMs = 0;

// Closes a box from another thread after the hold time, as an operator would; the box's own
// modal loop keeps running on the tested thread meanwhile.
struct Closer {
  HWND box;
  DWORD ms;
};
DWORD WINAPI closeLater(void* p) {
  const Closer c = *static_cast<Closer*>(p);
  delete static_cast<Closer*>(p);
  Sleep(c.ms);
  PostMessageW(c.box, WM_COMMAND, IDOK, 0);
  return 0;
}

bool isBox(HWND w) {
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  return wcscmp(cls, L"#32770") == 0;
}

LRESULT CALLBACK onCbt(int code, WPARAM w, LPARAM l) {
  HWND box = reinterpret_cast<HWND>(w);
  if (code == HCBT_ACTIVATE && isBox(box) &&
      std::none_of(g_boxes.begin(), g_boxes.end(),
                   [&](const MessageBoxCatcher::Box& b) { return b.window == box; })) {
    wchar_t title[256] = {}, body[1024] = {};
    GetWindowTextW(box, title, 256);
    GetDlgItemTextW(box, 0xFFFF, body, 1024);
    // Only the first box is held: boxes opened inside it close at once, so a fault ends quickly.
    const bool hold = g_holdMs > 0 && g_boxes.empty();
    g_boxes.push_back({title, body, box, doubles().journal().size(), 0, GetTickCount(), 0});
    if (!hold) {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    } else if (HANDLE t = CreateThread(nullptr, 0, closeLater, new Closer{box, g_holdMs}, 0, nullptr)) {
      CloseHandle(t);
    }
  } else if (code == HCBT_DESTROYWND) {
    for (auto& b : g_boxes) {
      if (b.window != box || b.closedAt != 0) continue;
      b.journalAtClose = doubles().journal().size();
      b.closedAt = GetTickCount();
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}
}  // namespace

MessageBoxCatcher::MessageBoxCatcher(DWORD holdMs)
    : hook_(SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId())) {
  g_boxes.clear();
  g_holdMs = holdMs;
  if (!hook_) fail(__FILE__, __LINE__, "no CBT hook");
}
MessageBoxCatcher::~MessageBoxCatcher() {
  if (hook_) UnhookWindowsHookEx(hook_);
}
const std::vector<MessageBoxCatcher::Box>& MessageBoxCatcher::boxes() const noexcept { return g_boxes; }

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  had_ = n > 0 && n < 4096;
  if (had_) old_.assign(buffer, n);
  SetEnvironmentVariableW(name, value);
}
ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

}  // namespace vestrano::win32::test
