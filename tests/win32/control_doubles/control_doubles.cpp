// Test doubles of the controls the page and the panel contain: the VisiWin text, language
// selector, picture box and bar, the header, the footer and the second panel variant. Each answers
// exactly the members the library reaches, by dispatch identifier and by name; records every call
// with the types of its arguments as they arrived; can be made to fail on demand; takes part in
// the control protocol a container drives (site, in-place window, drawing); and the footer raises
// TasteClick through the connection point of its default source interface. Registered under the
// ProgIDs the designs name. The test container reaches the journal through the exports at the end.
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/win32/client/variant_text.h"
#include "win32/com.h"

namespace vestrano::win32::controldoubles {

using test::describe;

namespace {

// Set by DllMain on process attach. The double reads its own path from it to find its type library
// and registration path, and creates its windows under it, because the window class is registered
// for this instance.
HMODULE g_module = nullptr;

class ControlDouble;

// The one state shared by the controls, their fonts, the factories and the exports. The containers
// have no lock, only the live count is atomic, so calls that record or look up belong on one
// thread, as the Apartment registration has it.
struct State {
  std::vector<std::wstring> journal;
  std::map<std::wstring, HRESULT> failures;  // "create Footer", "DiagnosePic(1) put BackColor", ...
  // Plain pointers in creation order, holding no reference: the constructor of ControlDouble adds
  // itself and the destructor takes itself out, so an entry is valid exactly as long as its
  // control.
  std::vector<ControlDouble*> alive;
  // Counts controls and font objects together, unlike alive, which lists controls alone.
  // DllCanUnloadNow and ControlDoublesLive answer from it, so a font still held by a client keeps
  // it above zero after its control is gone.
  std::atomic<long> live{0};
  std::map<std::wstring, int> made;               // instances made per class, for labels without a site name
  std::map<std::wstring, std::wstring> licences;  // class: the runtime key it needs, this machine has none
};
State& state() {
  static State* s = new State();  // never freed: nothing is released under the loader lock
  return *s;
}
void record(std::wstring line) { state().journal.push_back(std::move(line)); }
// Looks for the exact, case-sensitive key. A key nobody has set gives S_OK, which the callers take
// as leave to go on.
HRESULT failureFor(const std::wstring& key) {
  const auto it = state().failures.find(key);
  return it == state().failures.end() ? S_OK : it->second;
}

// --- the kinds ---

enum Access : uint8_t { kGet = 1, kPut = 2, kGetPut = 3 };

// One row of a dispatch table. type is what a written value is converted to before it is stored;
// access is a bit mask of Access, so a kPut member asked for with a get is answered as not found.
struct Member {
  DISPID id;
  const wchar_t* name;
  VARTYPE type;
  uint8_t access;
  bool indexed = false;  // one index argument: a footer key
};

constexpr DISPID kFontId = DISPID_FONT;
// The address of this table also marks the kind that owns a font: the ControlDouble constructor
// compares against it. Font can only be read; its properties are changed through the object that
// the read hands out.
constexpr Member kIndexMembers[] = {
    {28, L"Text", VT_BSTR, kPut},
    {100, L"FontClass", VT_BSTR, kGetPut},
    {101, L"Alignment", VT_I2, kGetPut},
    {kFontId, L"Font", VT_DISPATCH, kGet},
};
constexpr Member kPicBoxMembers[] = {
    {4, L"LayoutMode", VT_I2, kPut},
    {DISPID_BACKCOLOR, L"BackColor", VT_I4, kGetPut},
};
constexpr Member kBarMembers[] = {
    {4, L"LayoutMode", VT_I2, kPut},
    {7, L"Variable", VT_BSTR, kGetPut},
    {DISPID_BACKCOLOR, L"BackColor", VT_I4, kGetPut},
};
// The first three take a footer key as index and keep one value per key. The last takes no index
// and has a single value.
constexpr Member kFooterMembers[] = {
    {0x68030004, L"TasteFreigabe", VT_BOOL, kPut, true},
    {0x68030006, L"TasteFarbe", VT_I4, kPut, true},
    {0x68030007, L"TasteBild", VT_BSTR, kPut, true},
    {0x68030008, L"mithilfe", VT_BOOL, kGetPut},
};
constexpr Member kVer2Members[] = {
    {0x68030000, L"Lesen", VT_BOOL, kPut},   {0x68030001, L"Anzeige", VT_BOOL, kPut},
    {0x68030002, L"Aufbau", VT_BOOL, kPut},  {0x68030003, L"Pfad", VT_BSTR, kPut},
    {0x68030004, L"SchaltIst", VT_I2, kPut},
};
constexpr Member kFontMembers[] = {
    {DISPID_FONT_NAME, L"Name", VT_BSTR, kGetPut},
    {DISPID_FONT_SIZE, L"Size", VT_CY, kGetPut},
    {DISPID_FONT_BOLD, L"Bold", VT_BOOL, kGetPut},
};

constexpr COLORREF kLightGrey = 0x00C0C0C0;
constexpr COLORREF kNone = CLR_INVALID;

// The description of one class that the factory, the control and the registration work from. The
// objects keep a reference to it, so a Kind has to live as long as the module, as the entries of
// kKinds do.
struct Kind {
  const wchar_t* coclass;  // as the type library names it
  const wchar_t* progId;
  std::span<const Member> members;
  // A COLORREF holds blue in the high byte and red in the low one (0x00BBGGRR), so 0x00800000 is a
  // dark blue and 0x00808000 a blue-green.
  COLORREF fill;  // what the double draws when it has no BackColor of its own
  bool events;
};
// The coclass name has to be found in the type library, which supplies the CLSID. It is also the
// class part of journal lines, failure keys and licence keys, so a failure is set for "Footer"
// although the ProgID spells the name differently. Kinds with an empty member list answer every
// property call with DISP_E_MEMBERNOTFOUND.
const Kind kKinds[] = {
    {L"VWSIndex", L"VWSLanguageLib.VWSIndex", kIndexMembers, kLightGrey, false},
    {L"VWSLangSelect", L"VWSLanguageLib.VWSLangSelect", {}, 0x00808000, false},
    {L"VWSPicBox", L"VisiWinStudioLib.VWSPicBox", kPicBoxMembers, kLightGrey, false},
    {L"VWSBar", L"VisiWinStudioLib.VWSBar", kBarMembers, kLightGrey, false},
    {L"Header", L"BrenholtHeader.Header", {}, 0x00800000, false},
    {L"Footer", L"BrenholtFu\u00DFzeile.Fu\u00DFzeile", kFooterMembers, 0x00404040, true},
    {L"Ver2", L"VestranoVer2.Ver2", kVer2Members, 0x00FFFFFF, false},
};

constexpr DISPID kTasteClick = 1;

// Reads the type library from the module's own file. REGKIND_NONE keeps the load from writing to
// the registry; the result is empty when the load fails.
ComPtr<ITypeLib> typeLibrary() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  ComPtr<ITypeLib> lib;
  LoadTypeLibEx(path, REGKIND_NONE, lib.out());
  return lib;
}

// Walks the library for the coclass of this name, ignoring case. Entries of another type kind are
// passed over, so an interface with the same name is not taken for the class. Without a match the
// result is empty, which guidOf turns into GUID_NULL.
ComPtr<ITypeInfo> coclassInfo(const wchar_t* name) {
  ComPtr<ITypeLib> lib = typeLibrary();
  if (!lib) return {};
  for (UINT i = 0, n = lib->GetTypeInfoCount(); i < n; ++i) {
    Bstr doc;
    TYPEKIND kind;
    if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
    if (FAILED(lib->GetDocumentation(static_cast<INT>(i), doc.out(), nullptr, nullptr, nullptr))) continue;
    if (_wcsicmp(doc.get(), name) != 0) continue;
    ComPtr<ITypeInfo> info;
    lib->GetTypeInfo(i, info.out());
    return info;
  }
  return {};
}

GUID guidOf(ITypeInfo* info) {
  TYPEATTR* attr = nullptr;
  GUID g = GUID_NULL;
  if (info && SUCCEEDED(info->GetTypeAttr(&attr))) {
    g = attr->guid;
    // A TYPEATTR belongs to the type info and has to be given back to it, so the GUID is copied
    // out first.
    info->ReleaseTypeAttr(attr);
  }
  return g;
}

// --- dispatch over a member table, shared by the controls and their font ---

struct Values {
  // For example, key 11 of TasteBild is kept under {0x68030007, 11} and BackColor under
  // {DISPID_BACKCOLOR, -1}. Values owns the variants and clears them in its destructor.
  std::map<std::pair<DISPID, int>, VARIANT> slots;  // (member, index); index -1 without one
  ~Values() {
    for (auto& [k, v] : slots) VariantClear(&v);
  }
};

// label: how the journal names the object; kind: its class, for failures set by class.
HRESULT invokeTable(std::span<const Member> members, Values& values, const std::wstring& label,
                    const std::wstring& kind, DISPID id, WORD flags, DISPPARAMS* p, VARIANT* result,
                    const std::map<DISPID, VARIANT>& defaults) {
  // Checks run from cheap to specific: member and access, argument count, index, failure on
  // demand, then conversion. The stored value changes only after all of them, so a refused put
  // leaves the earlier value in place.
  if (!p) return E_INVALIDARG;
  const Member* m = nullptr;
  for (const Member& x : members)
    if (x.id == id) m = &x;
  // Either put flag makes the call a write. Anything else, a plain method call included, is
  // handled and recorded as a get.
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const std::wstring what = m ? std::wstring(m->name) : L"DispId(" + std::to_wstring(id) + L")";
  std::wstring line = label + (put ? L" put " : L" get ") + what;
  if (!m || !(m->access & (put ? kPut : kGet))) {
    record(line + L" failed: no such member");
    return DISP_E_MEMBERNOTFOUND;
  }
  // An indexed put needs two arguments, an indexed get or a plain put one, and a plain get none.
  // Any other count is recorded and refused before rgvarg is touched.
  const UINT indexArgs = m->indexed ? 1 : 0;
  const UINT valueArgs = put ? 1 : 0;
  if (p->cArgs != indexArgs + valueArgs) {
    record(line + L" failed: " + std::to_wstring(p->cArgs) + L" arguments");
    return DISP_E_BADPARAMCOUNT;
  }
  int index = -1;
  if (m->indexed) {
    VARIANT key;
    VariantInit(&key);
    // COM passes arguments in reverse, so the index is the last element and the new value is
    // rgvarg[0]. With two arguments the key is rgvarg[1]; with an indexed get it is rgvarg[0].
    if (FAILED(VariantChangeType(&key, &p->rgvarg[p->cArgs - 1], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    index = key.lVal;
    // The journal gets the argument as it arrived, not the converted index: a byte key 11 reads
    // "TasteBild(UI1 11)", which lets a test check the type a caller sent.
    line += L"(" + describe(p->rgvarg[p->cArgs - 1]) + L")";
  }
  if (put) line += L" = " + describe(p->rgvarg[0]);
  // The object's own label is tried before its class, so "DiagnosePic(1) put BackColor" fails one
  // picture box and "VWSPicBox put BackColor" all of them. The keys carry no index: a failure set
  // for a footer member hits each of its keys.
  for (const std::wstring& key :
       {label + (put ? L" put " : L" get ") + m->name, kind + (put ? L" put " : L" get ") + m->name}) {
    if (const HRESULT hr = failureFor(key); FAILED(hr)) {
      record(line + L" failed on demand");
      return hr;
    }
  }
  // The map creates a missing entry zeroed, that is VT_EMPTY, and this is how the read below
  // recognises a member that was never written.
  VARIANT& slot = values.slots[{id, index}];
  if (put) {
    VARIANT converted;
    VariantInit(&converted);
    VARIANT plain;
    VariantInit(&plain);
    // Follows a by-reference argument to its value, so that what is stored is a copy and does not
    // point into the caller's variables.
    VariantCopyInd(&plain, &p->rgvarg[0]);
    const HRESULT hr = VariantChangeType(&converted, &plain, 0, m->type);
    VariantClear(&plain);
    if (FAILED(hr)) {
      record(line + L" failed: type");
      return DISP_E_TYPEMISMATCH;
    }
    record(line);
    // Frees the old string or object before it is overwritten. The plain assignment after it hands
    // the ownership of converted to the slot, which is why converted is not cleared here.
    VariantClear(&slot);
    slot = converted;
    return S_OK;
  }
  // The first read of an unwritten member copies its default into the slot, and later reads answer
  // from the slot. A member without a default stays VT_EMPTY and is returned as such.
  if (slot.vt == VT_EMPTY) {
    const auto d = defaults.find(id);
    if (d != defaults.end()) VariantCopy(&slot, const_cast<VARIANT*>(&d->second));
  }
  record(line + L" = " + describe(slot));
  // The caller gets its own copy and has to clear it; for the Font member this means a reference
  // of its own. A null result is allowed and leaves only the journal line.
  if (result) return VariantCopy(result, &slot);
  return S_OK;
}

// Resolves the first name only. With more names the first identifier is still filled in, but the
// answer is DISP_E_UNKNOWNNAME, because the tables hold no argument names and the others stay
// DISPID_UNKNOWN.
HRESULT idsOfNames(std::span<const Member> members, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // A test plays a control that lacks a member by failing its name.
  if (FAILED(failureFor(std::wstring(L"name ") + names[0]))) return DISP_E_UNKNOWNNAME;
  for (const Member& m : members) {
    if (_wcsicmp(names[0], m.name) == 0) {
      ids[0] = m.id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// The font of a VWSIndex, as a stock font object answers it.
class FontDouble final : public IDispatch {
 public:
  // The label is the owner's with ".Font" added, so writes to the font appear as "Header.Font put
  // Size" for an owner called Header, and failures can be set for one control's font or for the
  // class "Font".
  explicit FontDouble(std::wstring owner) : label_(std::move(owner) + L".Font") {
    ++state().live;
    VARIANT v;
    VariantInit(&v);
    // A currency value is a 64-bit integer scaled by 10,000: 82500 / 10000 = 8.25.
    v.vt = VT_CY;
    v.cyVal.int64 = 82500;  // the toolkit's 8.25 points until the container's design says otherwise
    defaults_[DISPID_FONT_SIZE] = v;
  }
  ~FontDouble() { --state().live; }
  // Called by the owner once its site has told it its name; journal lines and failure keys follow
  // the new label from then on.
  void setLabel(std::wstring owner) { label_ = std::move(owner) + L".Font"; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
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
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    return idsOfNames(kFontMembers, names, n, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO*,
                      UINT*) override {
    return invokeTable(kFontMembers, values_, label_, L"Font", id, flags, p, r, defaults_);
  }

 private:
  std::wstring label_;
  Values values_;
  std::map<DISPID, VARIANT> defaults_;
  // Starts at one for the creator, which takes that reference over with adopt instead of adding
  // another.
  std::atomic<long> refs_{1};
};

LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
const wchar_t kWindowClass[] = L"VestranoControlDouble";

// --- the control ---

class ControlDouble final : public IDispatch,
                            public IProvideClassInfo2,
                            public IConnectionPointContainer,
                            public IOleObject,
                            public IOleInPlaceObject,
                            public IOleInPlaceActiveObject,
                            public IOleControl,
                            public IViewObject2,
                            public IPersistStreamInit {
 public:
  // The type info is fetched while the members are initialised, because the search for the event
  // interface further down reads it.
  explicit ControlDouble(const Kind& kind) : kind_(kind), classInfo_(coclassInfo(kind.coclass)) {
    ++state().live;
    state().alive.push_back(this);
    // The label until a site gives a name: the first footer is "Footer#1", the second "Footer#2".
    // ControlDoublesReset clears the counters, so numbering starts at 1 again after it.
    label_ = std::wstring(kind.coclass) + L"#" + std::to_wstring(++state().made[kind.coclass]);
    if (kind.members.data() == kIndexMembers) {
      // The font has its own reference count and does not point back at the control, so the two
      // form no cycle and a client may keep the font longer than the control.
      font_ = ComPtr<FontDouble>::adopt(new FontDouble(label_));
      VARIANT f;
      VariantInit(&f);
      f.vt = VT_DISPATCH;
      f.pdispVal = font_.get();
      // The default variant holds a reference of its own beside font_. The destructor's
      // VariantClear on the defaults gives it back; leaving this out would release the font once
      // too often.
      font_->AddRef();
      defaults_[kFontId] = f;
    }
    // Makes a read of BackColor before any write answer the fill colour. Kinds without a BackColor
    // row keep the default too, but a read never gets as far as looking it up.
    if (kind.fill != kNone) {
      VARIANT c;
      VariantInit(&c);
      c.vt = VT_I4;
      c.lVal = static_cast<LONG>(kind.fill);
      defaults_[DISPID_BACKCOLOR] = c;
    }
    // Only kinds with events look up their source interface. For the others sourceIid_ stays
    // GUID_NULL, and QueryInterface does not offer the connection point container.
    if (kind.events) {
      ComPtr<ITypeInfo> source;
      sourceIid_ = defaultSource(source);
    }
  }
  ~ControlDouble() {
    for (auto& [k, v] : defaults_) VariantClear(&v);
    auto& alive = state().alive;
    // Takes the pointer out of the list before the memory goes, since the exports walk that list
    // by label.
    std::erase(alive, this);
    --state().live;
  }

  const std::wstring& label() const noexcept { return label_; }
  const Kind& kind() const noexcept { return kind_; }

  // Raises TasteClick on every connected sink; the key goes by reference, as the footer sends it.
  HRESULT click(short& key) {
    // The line is written before any sink runs, so it stands ahead of what the handlers cause, and
    // it carries the key as it was before a sink could change it.
    record(label_ + L" raises TasteClick(" + std::to_wstring(key) + L") to " +
           std::to_wstring(events_.sinks_.size()) + L" sinks");
    const auto sinks = events_.sinks_;  // a sink may disconnect while it handles the event
    for (const auto& [cookie, sink] : sinks) {
      ComPtr<IDispatch> d;
      // A sink that offers no IDispatch is passed over; one whose Invoke fails ends the round, and
      // the sinks after it do not get the event.
      if (FAILED(sink->QueryInterface(IID_IDispatch, d.outVoid()))) continue;
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_BYREF | VT_I2;
      // The variant points at the caller's variable, so a value that one sink writes is what the
      // next sink sees and what the caller finds in key afterwards.
      arg.piVal = &key;
      DISPPARAMS params{&arg, nullptr, 1, 0};
      const HRESULT hr =
          d->Invoke(kTasteClick, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Used both by the window's paint messages and by IViewObject2's Draw, so the control looks the
  // same with and without a window. The fill covers the whole rectangle and has to come before the
  // text.
  void paint(HDC dc, const RECT& r) {
    const COLORREF fill = backColor();
    if (fill != kNone) {
      HBRUSH brush = CreateSolidBrush(fill);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    VARIANT text;
    VariantInit(&text);
    // 28 is the identifier of Text in kIndexMembers. No other control table has it, so the other
    // kinds draw only their fill.
    const auto it = values_.slots.find({28, -1});
    if (it != values_.slots.end() && it->second.vt == VT_BSTR) {
      RECT box = r;
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, 0);
      DrawTextW(dc, it->second.bstrVal, static_cast<int>(SysStringLen(it->second.bstrVal)), &box,
                DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the IDispatch base each time. The class has several bases that
    // derive from IUnknown, and COM identity needs the same pointer for each such query, so this
    // choice must not vary between calls.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
      *out = static_cast<IProvideClassInfo2*>(this);
    } else if (iid == IID_IConnectionPointContainer && kind_.events) {
      *out = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IOleObject) {
      *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
      *out = static_cast<IOleInPlaceObject*>(this);
    } else if (iid == IID_IOleInPlaceActiveObject) {
      *out = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (iid == IID_IOleControl) {
      *out = static_cast<IOleControl*>(this);
    } else if (iid == IID_IViewObject || iid == IID_IViewObject2) {
      *out = static_cast<IViewObject2*>(this);
    } else if (iid == IID_IPersistStreamInit || iid == IID_IPersist) {
      *out = static_cast<IPersistStreamInit*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) {
      // The line has to be written before the delete, since label_ goes with the object.
      record(label_ + L" released");
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    return idsOfNames(kind_.members, names, n, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO*,
                      UINT*) override {
    const HRESULT hr = invokeTable(kind_.members, values_, label_, kind_.coclass, id, flags, p, r, defaults_);
    // A successful call repaints the window, so a changed BackColor or Text becomes visible at the
    // next WM_PAINT. Reads invalidate it as well, as the call is not told apart here.
    if (SUCCEEDED(hr) && window_) InvalidateRect(window_, nullptr, TRUE);
    return hr;
  }

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = classInfo_.get();
    if (!*out) return E_FAIL;
    (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override {
    if (!out) return E_POINTER;
    *out = GUID_NULL;
    // Only the default source interface is known here, and only kinds with events have one.
    // FindConnectionPoint compares against the same identifier, so a container can take the answer
    // straight to it.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !kind_.events) return E_INVALIDARG;
    *out = sourceIid_;
    return S_OK;
  }

  // IConnectionPointContainer: the one connection point of the default source interface
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != sourceIid_) return CONNECT_E_NOCONNECTION;
    *out = &events_;
    // events_ is a member and has no count of its own, so the reference handed out is one on the
    // control, and the connection point keeps the control alive.
    AddRef();
    return S_OK;
  }
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The site is kept until the container passes another or null. DoVerb falls back to it,
    // OnAmbientPropertyChange reads from it and ControlDoublesSite hands it to the tests.
    site_ = site;
    if (site) {
      ComPtr<IDispatch> ambients;
      if (SUCCEEDED(site->QueryInterface(IID_IDispatch, ambients.outVoid()))) {
        VARIANT name;
        VariantInit(&name);
        DISPPARAMS none{};
        if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_DISPLAYNAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                       &name, nullptr, nullptr)) &&
            name.vt == VT_BSTR) {
          // The site's display name replaces the numbered label, which is how the journal, the
          // failure keys and the label exports come to speak of "Header" or "DiagnosePic(0)". The
          // font is renamed with it. If the ambient is missing or no string, the numbered label
          // stays.
          label_ = std::wstring(name.bstrVal, SysStringLen(name.bstrVal));
          if (font_) font_->setLabel(label_);
        }
        VariantClear(&name);
        VARIANT user;
        VariantInit(&user);
        if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                       &user, nullptr, nullptr)))
          userMode_ = describe(user);
      }
      // Written after the ambients are read, so the line already bears the new label, and the user
      // mode as describe renders it or "(none)" if the site did not answer.
      record(label_ + L" SetClientSite user mode " + userMode_);
    } else {
      record(label_ + L" SetClientSite(null)");
    }
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_.get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    record(label_ + L" Close");
    // Closing takes the window down and tells the in-place site, but keeps the client site and the
    // object itself: those end with SetClientSite(null) and the last Release. It does nothing more
    // if the control is not active.
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT rect) override {
    // Recorded before the verb is judged, so refused verbs appear too. In-place activation is verb
    // -5 and reads "Header DoVerb -5".
    record(label_ + L" DoVerb " + std::to_wstring(verb));
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
      return verb == OLEIVERB_HIDE ? hide() : OLEOBJ_S_INVALIDVERB;
    // The site passed with the verb wins over the stored one. All three verbs only activate in
    // place; becoming UI-active is left to uiActivate.
    return activate(site ? site : site_.get(), rect);
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* out) override { return GetClassID(out); }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    extent_ = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    *size = extent_;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink*, DWORD* cookie) override {
    // Accepts the connection without keeping the sink, so a container's setup succeeds but no
    // notification follows; Unadvise accepts any cookie accordingly.
    if (cookie) *cookie = 1;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD) override { return S_OK; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    // inPlaceSite_ is the mark of being active, so a second deactivation, for instance an explicit
    // one followed by Close, leaves no line and makes no second call to the site.
    if (!inPlaceSite_) return S_OK;
    record(label_ + L" InPlaceDeactivate");
    // The window is destroyed before the site hears of the deactivation, so the container no
    // longer finds a child window in its OnInPlaceDeactivate.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    const ComPtr<IOleInPlaceSite> site = inPlaceSite_;
    // Cleared before the callback, with a local copy keeping the site for the call: if the
    // container deactivates again from inside OnInPlaceDeactivate, the check at the top ends that
    // call.
    inPlaceSite_ = ComPtr<IOleInPlaceSite>();
    site->OnInPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override {
    if (!uiActive_) return S_OK;
    // Reset ahead of the call to the site, so a container that answers OnUIDeactivate with another
    // UIDeactivate does not start a loop or a second journal line.
    uiActive_ = false;
    record(label_ + L" UIDeactivate");
    if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    return S_OK;
  }
  // IOleInPlaceActiveObject: the keys that reach the control.
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override {
    if (!msg) return E_INVALIDARG;
    // The message's wParam is the virtual key code: VK_F1 is recorded as "key 112". The S_OK that
    // follows means the key was taken, so the caller has no reason to handle it further.
    record(label_ + L" TranslateAccelerator key " + std::to_wstring(msg->wParam));
    return S_OK;
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // What a control does when it is clicked: UI-active through its site, its frame told.
  HRESULT uiActivate() {
    // Needs an in-place active control: without an in-place site there is no frame to report to,
    // so E_UNEXPECTED comes back and nothing is recorded.
    if (!inPlaceSite_) return E_UNEXPECTED;
    // The site is asked first and may refuse; only then does the control present itself to the
    // frame and the document window as the active object. The container can use this first call to
    // UI-deactivate the control that was active before.
    if (HRESULT hr = inPlaceSite_->OnUIActivate(); FAILED(hr)) return hr;
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    if (HRESULT hr = inPlaceSite_->GetWindowContext(frame.out(), document.out(), &pos, &clip, &info);
        FAILED(hr))
      return hr;
    if (!frame) return E_UNEXPECTED;  // OLE promises one
    frame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), label_.c_str());
    if (document) document->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), label_.c_str());
    // Set only once the frame knows the control, so an activation that fails on the way leaves
    // UIDeactivate with nothing to undo.
    uiActive_ = true;
    record(label_ + L" UI-active");
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_POINTER;
    rect_ = *pos;
    // Left, top, right and bottom in the parent's pixels, not a size: a control at 10,20 that is
    // 100 wide and 30 high reads "rects 10,20,110,50". It is recorded without a window too, when
    // only rect_ changes.
    record(label_ + L" rects " + std::to_wstring(pos->left) + L"," + std::to_wstring(pos->top) + L"," +
           std::to_wstring(pos->right) + L"," + std::to_wstring(pos->bottom));
    if (window_)
      MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  // Reads the changed ambient back from its site, as a control does that follows it.
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) override {
    std::wstring value = L"(no ambients)";
    ComPtr<IDispatch> ambients;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDispatch, ambients.outVoid()))) {
      VARIANT v;
      VariantInit(&v);
      DISPPARAMS none{};
      const HRESULT hr = ambients->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
      // With user mode turned off the line ends in "changed: BOOL 0". A site that does not know
      // the ambient gives "failed", and a control without a usable site "(no ambients)", so the
      // three cases can be told apart in the journal.
      value = SUCCEEDED(hr) ? describe(v) : L"failed";
      VariantClear(&v);
    }
    record(label_ + L" ambient " + std::to_wstring(id) + L" changed: " + value);
    return S_OK;
  }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // IViewObject2
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    // Drawing needs no window or activation: the colours and text come from the stored values, and
    // the bounds are taken as they are in the device context's coordinates.
    const RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
    paint(dc, r);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return S_FALSE;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    return GetExtent(aspect, size);
  }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* out) override {
    // The class identifier comes from the type library, the same source DllGetClassObject and the
    // registration use, so the three agree.
    if (!out) return E_POINTER;
    *out = guidOf(classInfo_.get());
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return S_OK; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (size) size->QuadPart = 0;
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return S_OK; }

  // The connection point of the default source interface; shares the control's count.
  class EventPoint final : public IConnectionPoint {
   public:
    explicit EventPoint(ControlDouble& owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *out = this;
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
      if (!iid) return E_POINTER;
      *iid = owner_.sourceIid_;
      return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
      if (!out) return E_POINTER;
      *out = &owner_;
      owner_.AddRef();
      return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
      if (!sink || !cookie) return E_POINTER;
      *cookie = nextCookie_++;
      sinks_.emplace_back(*cookie, ComPtr<IUnknown>(sink));
      record(owner_.label_ + L" Advise");
      return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
      for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first != cookie) continue;
        // The erase invalidates the iterator, which does no harm because the function returns from
        // inside the loop.
        sinks_.erase(it);
        record(owner_.label_ + L" Unadvise");
        return S_OK;
      }
      return CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    std::vector<std::pair<DWORD, ComPtr<IUnknown>>> sinks_;
    DWORD nextCookie_ = 1;

   private:
    ControlDouble& owner_;
  };

 private:
  // Finds the interface that the coclass marks as both default and source, meaning the one it
  // calls rather than implements. Without type information or such an entry the result is
  // GUID_NULL.
  GUID defaultSource(ComPtr<ITypeInfo>& source) {
    TYPEATTR* attr = nullptr;
    GUID g = GUID_NULL;
    if (!classInfo_ || FAILED(classInfo_->GetTypeAttr(&attr))) return g;
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
      INT flags = 0;
      HREFTYPE ref;
      if (FAILED(classInfo_->GetImplTypeFlags(i, &flags))) continue;
      // Both flags are required: the default flag alone marks the interface the class implements,
      // the source flag alone an extra event interface.
      if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) !=
          (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
        continue;
      if (SUCCEEDED(classInfo_->GetRefTypeOfImplType(i, &ref)) &&
          SUCCEEDED(classInfo_->GetRefTypeInfo(ref, source.out())))
        g = guidOf(source.get());
    }
    classInfo_->ReleaseTypeAttr(attr);
    return g;
  }

  COLORREF backColor() const {
    const auto it = values_.slots.find({DISPID_BACKCOLOR, -1});
    // A stored value counts only as VT_I4. Until BackColor is written or read there is no such
    // slot, and the kind's fill is used.
    if (it != values_.slots.end() && it->second.vt == VT_I4) return static_cast<COLORREF>(it->second.lVal);
    return kind_.fill;
  }

  HRESULT activate(IOleClientSite* site, LPCRECT) {
    // An existing window, perhaps hidden by the hide verb, is only shown again. The site is not
    // asked and no second "active in" line appears.
    if (window_) {
      ShowWindow(window_, SW_SHOW);
      return S_OK;
    }
    if (!site) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlace;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, inPlace.outVoid()))) return E_NOINTERFACE;
    // From here the order is the one OLE sets: ask for permission, announce the activation, then
    // fetch the parent window and the rectangle. CanInPlaceActivate refuses with S_FALSE, which is
    // a success code, so the test is for S_OK and not for FAILED.
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlace->OnInPlaceActivate();
    HWND parent = nullptr;
    if (FAILED(inPlace->GetWindow(&parent))) return E_FAIL;
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    if (FAILED(inPlace->GetWindowContext(frame.out(), document.out(), &pos, &clip, &info))) return E_FAIL;
    // The this pointer travels as the creation parameter and reaches windowProc in WM_NCCREATE,
    // before the window can be asked to paint.
    window_ = CreateWindowExW(0, kWindowClass, kind_.coclass,
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, pos.left, pos.top,
                              pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, g_module, this);
    if (!window_) return HRESULT_FROM_WIN32(GetLastError());
    // From here on the control counts as in-place active: InPlaceDeactivate, UIDeactivate and
    // uiActivate look at this pointer.
    inPlaceSite_ = inPlace;
    rect_ = pos;
    record(label_ + L" active in " + std::to_wstring(pos.left) + L"," + std::to_wstring(pos.top) + L"," +
           std::to_wstring(pos.right) + L"," + std::to_wstring(pos.bottom));
    return S_OK;
  }
  HRESULT hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
    return S_OK;
  }

  const Kind& kind_;
  ComPtr<ITypeInfo> classInfo_;
  GUID sourceIid_ = GUID_NULL;
  std::wstring label_;
  std::wstring userMode_ = L"(none)";
  Values values_;
  std::map<DISPID, VARIANT> defaults_;
  ComPtr<FontDouble> font_;
  ComPtr<IOleClientSite> site_;
  bool uiActive_ = false;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  HWND window_ = nullptr;
  RECT rect_{};
  SIZEL extent_{};
  // Given *this while the control is still being built; the constructor of EventPoint only stores
  // the reference and calls nothing on it.
  EventPoint events_{*this};
  std::atomic<long> refs_{1};
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Stores the control with the window and then goes on to DefWindowProcW, whose result lets the
  // creation continue; returning 0 here would make CreateWindowExW fail.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_PAINT || message == WM_PRINTCLIENT) {
    auto* control = reinterpret_cast<ControlDouble*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT ps{};
    // WM_PAINT gets its device context from BeginPaint, which also validates the window, as
    // otherwise WM_PAINT would keep coming. WM_PRINTCLIENT brings the sender's context in wParam,
    // so it must not be ended here.
    HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(w);
    RECT r;
    GetClientRect(window, &r);
    // Messages that arrive before WM_NCCREATE has stored the pointer find null here and draw
    // nothing.
    if (control) control->paint(dc, r);
    if (message == WM_PAINT) EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// A class that needs a licence is created only with its runtime key, as a licensed control on a
// machine without a design-time licence.
class Factory final : public IClassFactory2 {
 public:
  explicit Factory(const Kind& kind) : kind_(kind) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory || iid == IID_IClassFactory2) {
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
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Creation without a key is refused as soon as the class has an entry in licences. The refusal
    // is recorded under "create CLASS refused", apart from the plain "create CLASS" line of a
    // creation that goes ahead.
    if (licence()) {
      record(std::wstring(L"create ") + kind_.coclass + L" refused: no licence");
      return CLASS_E_NOTLICENSED;
    }
    return create(iid, out, L"");
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
  STDMETHODIMP GetLicInfo(LICINFO* info) override {
    if (!info) return E_POINTER;
    info->cbLicInfo = sizeof(LICINFO);
    info->fRuntimeKeyAvail = licence() != nullptr;
    info->fLicVerified = licence() == nullptr;
    return S_OK;
  }
  STDMETHODIMP RequestLicKey(DWORD, BSTR* key) override {
    if (!key) return E_POINTER;
    *key = nullptr;
    return CLASS_E_NOTLICENSED;  // only a licensed machine could give one
  }
  STDMETHODIMP CreateInstanceLic(IUnknown* outer, IUnknown* reserved, REFIID iid, BSTR key,
                                 PVOID* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (reserved) return E_INVALIDARG;
    const std::wstring* needed = licence();
    // A null BSTR counts as an empty key, since SysStringLen gives 0 for null. The length is taken
    // from the BSTR, so the comparison covers its whole content.
    const std::wstring given(key ? key : L"", SysStringLen(key));
    // A class without a licence entry accepts any key, and its journal line then lacks " with its
    // key". A test can so tell whether the key was really needed.
    if (needed && given != *needed) {
      record(std::wstring(L"create ") + kind_.coclass + L" refused: key \"" + given + L"\"");
      return CLASS_E_NOTLICENSED;
    }
    return create(iid, out, needed ? L" with its key" : L"");
  }

 private:
  // Asked afresh at each call, so a requirement set or lifted after the factory was made takes
  // effect at once. The pointer leads into the map and holds only until the entry is erased or the
  // state is reset.
  const std::wstring* licence() const {
    const auto it = state().licences.find(kind_.coclass);
    return it == state().licences.end() ? nullptr : &it->second;
  }
  HRESULT create(REFIID iid, void** out, const wchar_t* how) {
    record(std::wstring(L"create ") + kind_.coclass + how);
    // The failure on demand comes after the journal line, so the attempt is counted although no
    // control is made.
    if (const HRESULT hr = failureFor(std::wstring(L"create ") + kind_.coclass); FAILED(hr)) return hr;
    auto* control = new ControlDouble(kind_);
    const HRESULT hr = control->QueryInterface(iid, out);
    // The new control starts with one reference and QueryInterface adds the caller's; this gives
    // up the first. If the interface is not supported, the count falls to zero here, and the
    // control records its release and deletes itself.
    control->Release();
    return hr;
  }

  const Kind& kind_;
  std::atomic<long> refs_{1};
};

std::wstring guidText(const GUID& g) {
  // A GUID in braces is 38 characters, 39 with the terminator.
  wchar_t buffer[40];
  StringFromGUID2(g, buffer, 40);
  return buffer;
}

// A null name writes the key's default value. RegCreateKeyExW also creates the missing keys on the
// way, so "CLSID\\{...}\\InprocServer32" needs no steps before it.
bool setValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  // REG_SZ data is measured in bytes with its terminator: "Apartment" has 9 characters, so (9 + 1)
  // * 2 = 20 bytes are written.
  const LSTATUS s = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return s == ERROR_SUCCESS;
}

}  // namespace

}  // namespace vestrano::win32::controldoubles

using namespace vestrano::win32::controldoubles;  // NOLINT: the exports below are this file's surface

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Runs under the loader lock, so it only keeps the instance and registers the window class. The
  // type library is loaded later, when a class is asked for or registered.
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    // The background brush stays null: the system erases nothing, and windowProc's paint fills the
    // whole client area itself.
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const Kind& kind : kKinds) {
    // The type library is the only place with the CLSIDs, so each kind is looked up there until
    // one matches. The factory then follows the same pattern as a control: created with one
    // reference, which is given back after QueryInterface.
    if (clsid != guidOf(coclassInfo(kind.coclass).get())) continue;
    auto* factory = new Factory(kind);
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
  for (const Kind& kind : kKinds) {
    const GUID clsid = guidOf(coclassInfo(kind.coclass).get());
    // A missing coclass or type library stops the registration before a key is written for
    // GUID_NULL. Kinds registered earlier in the loop keep their keys.
    if (clsid == GUID_NULL) return TYPE_E_ELEMENTNOTFOUND;
    const std::wstring classKey = L"Software\\Classes\\CLSID\\" + guidText(clsid);
    const std::wstring progKey = std::wstring(L"Software\\Classes\\") + kind.progId;
    // Both directions are written, CLSID to ProgID and ProgID to CLSID. The keys lie under
    // HKEY_LOCAL_MACHINE, so the caller needs the right to write there; the first write that fails
    // ends the registration.
    const bool ok =
        setValue(HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", nullptr, path) &&
        setValue(HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
        setValue(HKEY_LOCAL_MACHINE, classKey + L"\\ProgID", nullptr, kind.progId) &&
        setValue(HKEY_LOCAL_MACHINE, progKey + L"\\CLSID", nullptr, guidText(clsid));
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  for (const Kind& kind : kKinds) {
    const GUID clsid = guidOf(coclassInfo(kind.coclass).get());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\CLSID\\" + guidText(clsid)).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\") + kind.progId).c_str());
  }
  return S_OK;
}

// --- what the test container uses ---

extern "C" __declspec(dllexport) void ControlDoublesReset() {
  // alive and live are left as they are, since they follow the objects and not the test. Controls
  // that outlast a reset stay reachable by label and counted, and keep their label and values.
  state().journal.clear();
  state().failures.clear();
  state().made.clear();
  state().licences.clear();
}

// The class needs a runtime licence from now on: key, or none when key is null.
extern "C" __declspec(dllexport) void ControlDoublesRequireLicence(const wchar_t* coclass,
                                                                   const wchar_t* key) {
  if (key) {
    state().licences[coclass] = key;
  } else {
    state().licences.erase(coclass);
  }
}

// The journal, one call a line; the length it needs when the buffer is too small.
extern "C" __declspec(dllexport) int ControlDoublesJournal(wchar_t* buffer, int size) {
  std::wstring all;
  for (const auto& line : state().journal) all += line + L"\n";
  // size counts the terminator: a journal of 10 characters needs a buffer of 11, and with size 10
  // the answer is 11 and the buffer stays untouched. A result of size or more therefore means
  // "call again", and size 0 asks for the length alone.
  if (static_cast<int>(all.size()) >= size) return static_cast<int>(all.size()) + 1;
  wcscpy(buffer, all.c_str());
  return static_cast<int>(all.size());
}

// key: "create CLASS", "LABEL put MEMBER", "CLASS put MEMBER" or "name MEMBER" (every control
// lacks it); S_OK makes it work again.
extern "C" __declspec(dllexport) void ControlDoublesFail(const wchar_t* key, HRESULT hr) {
  if (SUCCEEDED(hr)) {
    state().failures.erase(key);
  } else {
    state().failures[key] = hr;
  }
}

// The footer named label raises TasteClick(key); key receives what the sinks left in it.
extern "C" __declspec(dllexport) HRESULT ControlDoublesClick(const wchar_t* label, short* key) {
  // Takes the first match in creation order among controls with events; a label that belongs to
  // another kind is passed over and ends in E_INVALIDARG.
  for (ControlDouble* c : state().alive) {
    if (c->kind().events && c->label() == label) return c->click(*key);
  }
  return E_INVALIDARG;
}

extern "C" __declspec(dllexport) long ControlDoublesLive() { return state().live; }

// The client site the double named label holds, with a reference of the caller's.
extern "C" __declspec(dllexport) HRESULT ControlDoublesSite(const wchar_t* label, IOleClientSite** out) {
  *out = nullptr;
  // S_OK does not promise a site: a control whose site was taken away answers S_OK with a null
  // pointer. An unknown label gives E_INVALIDARG.
  for (ControlDouble* c : state().alive)
    if (c->label() == label) return c->GetClientSite(out);
  return E_INVALIDARG;
}

// The double named label is clicked: it becomes UI-active as a control does.
extern "C" __declspec(dllexport) HRESULT ControlDoublesUIActivate(const wchar_t* label) {
  // The result is that of uiActivate, so a control that is known but not in-place active gives
  // E_UNEXPECTED, while an unknown label gives E_INVALIDARG.
  for (ControlDouble* c : state().alive)
    if (c->label() == label) return c->uiActivate();
  return E_INVALIDARG;
}
