#include "tests/win32/container/hosts.h"

#include <algorithm>
#include <memory>

namespace vestrano::win32::test::hosts {

namespace {

constexpr UINT kRunAction = WM_APP + 1;

LRESULT CALLBACK formProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kRunAction) {
    std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lp));
    (*action)();
    return 0;
  }
  return DefWindowProcW(w, message, wp, lp);
}

}  // namespace

HWND form() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = formProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VestranoTestHostForm";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Host form", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                             1300, 1100, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
  }();
  return window;
}

void post(std::function<void()> action) {
  PostMessageW(form(), kRunAction, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(action))));
}

void pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// --- the frame ---

STDMETHODIMP Frame::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
      iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}
STDMETHODIMP_(ULONG) Frame::Release() {
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}
STDMETHODIMP Frame::GetWindow(HWND* w) {
  if (!w) return E_POINTER;
  *w = form();
  return S_OK;
}
STDMETHODIMP Frame::EnableModeless(BOOL enable) {
  modeless.push_back(enable ? L"TRUE" : L"FALSE");
  modelessNow = enable != FALSE;
  return S_OK;
}

// --- the site ---

STDMETHODIMP HostSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}
STDMETHODIMP_(ULONG) HostSite::Release() {
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}
STDMETHODIMP HostSite::GetMoniker(DWORD, DWORD, IMoniker** m) {
  if (m) *m = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP HostSite::GetContainer(IOleContainer** c) {
  if (c) *c = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP HostSite::GetWindow(HWND* w) {
  if (!w) return E_POINTER;
  *w = form();
  return S_OK;
}
STDMETHODIMP HostSite::OnInPlaceActivate() {
  ++activations;
  return S_OK;
}
STDMETHODIMP HostSite::OnInPlaceDeactivate() {
  ++deactivations;
  return S_OK;
}
STDMETHODIMP HostSite::GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos,
                                        LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!f || !d || !pos || !clip) return E_POINTER;
  *f = frame.get();
  frame->AddRef();
  *d = nullptr;
  *pos = rect;
  *clip = rect;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = form();
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}
STDMETHODIMP HostSite::OnPosRectChange(LPCRECT) {
  ++rectRequests;
  ++inRequest_;
  deepestRequest = std::max(deepestRequest, inRequest_);
  // A container with a slot of its own answers with the slot, whatever was asked; a recursion
  // ends here rather than in a stack overflow.
  if (answerRectsOf && inRequest_ < 50) answerRectsOf->SetObjectRects(&rect, &rect);
  --inRequest_;
  return S_OK;
}
STDMETHODIMP HostSite::GetTypeInfoCount(UINT* n) {
  if (!n) return E_POINTER;
  *n = 0;
  return S_OK;
}
STDMETHODIMP HostSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) {
  if (!r) return E_POINTER;
  VariantInit(r);
  if (id != DISPID_AMBIENT_USERMODE) return DISP_E_MEMBERNOTFOUND;
  r->vt = VT_BOOL;
  r->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// --- the page ---

bool HostPage::create() {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"Vestrano.Vestrano", &clsid))) return false;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.outVoid())))
    return false;
  CHECK_HR(object->SetClientSite(site.get()), S_OK);
  ComPtr<IPersistStreamInit> persist;
  CHECK_HR(object->QueryInterface(IID_IPersistStreamInit, persist.outVoid()), S_OK);
  if (persist) CHECK_HR(persist->InitNew(), S_OK);
  CHECK_HR(object->SetHostNames(L"Host form", L"Page"), S_OK);
  SIZEL extent{static_cast<LONG>((site->rect.right - site->rect.left) * 2540 / 96),
               static_cast<LONG>((site->rect.bottom - site->rect.top) * 2540 / 96)};
  CHECK_HR(object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  return true;
}

bool HostPage::activate() {
  if (!object) return false;
  const HRESULT hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, form(), &site->rect);
  CHECK_HR(hr, S_OK);
  return SUCCEEDED(hr);
}

HWND HostPage::window() const {
  ComPtr<IOleInPlaceObject> inPlace;
  HWND w = nullptr;
  if (object && SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
    inPlace->GetWindow(&w);
  return w;
}

void HostPage::closeAndRelease() {
  if (!object) return;
  object->Close(OLECLOSE_NOSAVE);
  object->SetClientSite(nullptr);
  object = ComPtr<IOleObject>();
}

// --- the boxes ---

namespace {

struct Watch {
  std::vector<BoxWatch::Box> boxes;
  std::function<void()> whileOpen;
  Frame* frame = nullptr;
};
Watch g_watch;

LRESULT CALLBACK onCbt(int code, WPARAM w, LPARAM l) {
  HWND box = reinterpret_cast<HWND>(w);
  wchar_t cls[32] = {};
  if (code == HCBT_ACTIVATE && GetClassNameW(box, cls, 32) && wcscmp(cls, L"#32770") == 0 &&
      std::none_of(g_watch.boxes.begin(), g_watch.boxes.end(),
                   [&](const BoxWatch::Box& b) { return b.window == box; })) {
    wchar_t title[256] = {};
    GetWindowTextW(box, title, 256);
    g_watch.boxes.push_back(
        {box, GetWindow(box, GW_OWNER), title, g_watch.frame ? g_watch.frame->modelessNow : true});
    // The action first, inside the box's modal loop; then the box is answered.
    if (g_watch.boxes.size() == 1 && g_watch.whileOpen) post(std::exchange(g_watch.whileOpen, nullptr));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

BoxWatch::BoxWatch(std::function<void()> whileOpen, Frame* frame)
    : hook_(SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId())) {
  g_watch = Watch{{}, std::move(whileOpen), frame};
  if (!hook_) fail(__FILE__, __LINE__, "no CBT hook");
}
BoxWatch::~BoxWatch() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_watch.whileOpen = nullptr;
}
const std::vector<BoxWatch::Box>& BoxWatch::boxes() const { return g_watch.boxes; }

// --- small helpers ---

void panelVariables(short width) {
  doubles().setVariable(L"parameter<.aufloesung>", i2(width));
  doubles().setVariable(L"Ch-1.param_client<.arabisch>", i2(0));
  doubles().setVariable(L"Ch-1.intern<.passwort>", i2(3));
  for (const wchar_t* v :
       {L"Ch1.T_diagnose2<.mb_temp_ist>", L"Ch1.T_diagnose2<.mb_fan_ist>", L"Ch1.T_diagnose2<.mb_volt_ist>",
        L"Ch1.T_diagnose2<.mb_batt_ist>", L"Ch1.T_diagnose2<.mb_schalt_ist>"})
    doubles().setVariable(v, i2(1));
  doubles().setVariable(L"Ch1.T_diagnose<.mb_accu_capacity>", i2(85));
}

size_t count(const std::vector<std::wstring>& journal, const std::wstring& text, bool anywhere) {
  return static_cast<size_t>(std::count_if(journal.begin(), journal.end(), [&](const std::wstring& line) {
    return anywhere ? line.find(text) != std::wstring::npos : line.rfind(text, 0) == 0;
  }));
}

std::vector<std::wstring> from(const std::vector<std::wstring>& journal, size_t index) {
  if (index >= journal.size()) return {};
  return std::vector<std::wstring>(journal.begin() + static_cast<std::ptrdiff_t>(index), journal.end());
}

namespace {
BOOL CALLBACK countWindow(HWND, LPARAM p) {
  ++*reinterpret_cast<size_t*>(p);
  return TRUE;
}
}  // namespace

size_t childWindows(HWND parent) {
  size_t n = 0;
  EnumChildWindows(parent, countWindow, reinterpret_cast<LPARAM>(&n));
  return n;
}

}  // namespace vestrano::win32::test::hosts
