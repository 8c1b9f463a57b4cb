// The two classes as COM objects: creation, type information, dispatch, class information,
// connection points, the module count and the apartment's thread.
#include <ocidl.h>
#include <olectl.h>

#include <functional>

#include "platform/identity.h"
#include "tests/win32/client/client.h"
#include "win32/bridge.h"

namespace vestrano::win32::test {
namespace {

// The mingw runtime's threads may be Win32's own only: a plain thread of the system.
struct ThreadStart {
  static DWORD WINAPI run(void* p) {
    (*static_cast<std::function<void()>*>(p))();
    return 0;
  }
};
void runOnOtherThread(std::function<void()> body) {
  HANDLE t = CreateThread(nullptr, 0, ThreadStart::run, &body, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
}

constexpr DISPID kBildInit = 0x68030006, kBildShow = 0x68030005, kDatenLesen = 0x68030004;

struct ClassCase {
  const wchar_t* progId;
  Guid clsid, iid, events;
  const wchar_t* coclass;
};
const ClassCase kClasses[] = {
    {L"Vestrano.Vestrano", identity::kClsidVestrano, identity::kIidVestrano, identity::kDiidVestranoEvents,
     L"Vestrano"},
    {L"Vestrano.Ver1", identity::kClsidVer1, identity::kIidVer1, identity::kDiidVer1Events, L"Ver1"},
};

TEST_CASE("com", "both classes by CLSID and by ProgID, with class information and events") {
  for (const ClassCase& c : kClasses) {
    CLSID byName{};
    CHECK_HR(CLSIDFromProgID(c.progId, &byName), S_OK);
    CHECK(byName == toGUID(c.clsid));
    ComPtr<IUnknown> object;
    CHECK_HR(CoCreateInstance(toGUID(c.clsid), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.outVoid()),
             S_OK);
    if (!object) continue;
    ComPtr<IUnknown> dual;
    CHECK_HR(object->QueryInterface(toGUID(c.iid), dual.outVoid()), S_OK);

    ComPtr<IProvideClassInfo2> info;
    CHECK_HR(object->QueryInterface(IID_IProvideClassInfo2, info.outVoid()), S_OK);
    GUID events{};
    CHECK_HR(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    CHECK(events == toGUID(c.events));
    ComPtr<ITypeInfo> coclass;
    CHECK_HR(info->GetClassInfo(coclass.out()), S_OK);
    Bstr name;
    coclass->GetDocumentation(MEMBERID_NIL, name.out(), nullptr, nullptr, nullptr);
    CHECK_EQ(std::wstring(name.get() ? name.get() : L""), std::wstring(c.coclass));

    ComPtr<IConnectionPointContainer> container;
    CHECK_HR(object->QueryInterface(IID_IConnectionPointContainer, container.outVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    CHECK_HR(container->FindConnectionPoint(IID_IPropertyNotifySink, point.out()), CONNECT_E_NOCONNECTION);
    CHECK_HR(container->FindConnectionPoint(toGUID(c.events), point.out()), S_OK);
    ComPtr<IEnumConnectionPoints> points;
    CHECK_HR(container->EnumConnectionPoints(points.out()), S_OK);
    IConnectionPoint* listed[2] = {};
    ULONG fetched = 0;
    CHECK_HR(points->Next(2, listed, &fetched), S_FALSE);
    CHECK_EQ(fetched, 1ul);
    CHECK(listed[0] == point.get());
    if (listed[0]) listed[0]->Release();

    // Any dispatch object can listen; the cookie ends the connection once.
    ComPtr<IDispatch> sink = createByProgId(L"Vestrano.Ver1");
    DWORD cookie = 0;
    CHECK_HR(point->Advise(sink.get(), &cookie), S_OK);
    CHECK(cookie != 0);
    ComPtr<IEnumConnections> connections;
    CHECK_HR(point->EnumConnections(connections.out()), S_OK);
    CONNECTDATA data{};
    CHECK_HR(connections->Next(1, &data, nullptr), S_OK);
    CHECK_EQ(data.dwCookie, cookie);
    if (data.pUnk) data.pUnk->Release();
    CHECK_HR(point->Unadvise(cookie), S_OK);
    CHECK_HR(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  }
}

TEST_CASE("com", "the type information says what _Ver1 has, with its types") {
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  UINT count = 0;
  CHECK_HR(ver1->GetTypeInfoCount(&count), S_OK);
  CHECK_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  CHECK_HR(ver1->GetTypeInfo(0, 0, info.out()), S_OK);
  TYPEATTR* attr = nullptr;
  CHECK_HR(info->GetTypeAttr(&attr), S_OK);
  CHECK(attr->guid == toGUID(identity::kIidVer1));
  CHECK(attr->wTypeFlags & TYPEFLAG_FDUAL);
  // The dispatch view of a dual interface: IDispatch's seven, then the five accessors.
  struct Expected {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
  };
  const Expected expected[] = {
      {L"BildInit", kBildInit, INVOKE_PROPERTYGET},     {L"BildInit", kBildInit, INVOKE_PROPERTYPUT},
      {L"BildShow", kBildShow, INVOKE_PROPERTYGET},     {L"BildShow", kBildShow, INVOKE_PROPERTYPUT},
      {L"DatenLesen", kDatenLesen, INVOKE_PROPERTYPUT},
  };
  std::vector<Expected> found;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    if (f->memid >= 0x68000000) {
      Bstr name;
      UINT n = 0;
      BSTR names[1] = {};
      info->GetNames(f->memid, names, 1, &n);
      found.push_back({nullptr, f->memid, f->invkind});
      const bool get = f->invkind == INVOKE_PROPERTYGET;
      // Boolean both ways: the value a get returns, the one argument a put takes.
      const VARTYPE type = get ? f->elemdescFunc.tdesc.vt
                               : (f->cParams == 1 ? f->lprgelemdescParam[0].tdesc.vt : VARTYPE{VT_EMPTY});
      CHECK_EQ(static_cast<int>(type), static_cast<int>(VT_BOOL));
      if (names[0]) SysFreeString(names[0]);
    }
    info->ReleaseFuncDesc(f);
  }
  CHECK_EQ(found.size(), std::size(expected));
  for (const Expected& e : expected) {
    bool present = false;
    for (const Expected& f : found) present = present || (f.id == e.id && f.kind == e.kind);
    CHECK(present);
    CHECK_EQ(idOfName(ver1.get(), e.name), e.id);
  }
  info->ReleaseTypeAttr(attr);
}

TEST_CASE("com", "Ver1's properties by dispatch identifier and by name, any letter case") {
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  VARIANT v;
  VariantInit(&v);
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(static_cast<int>(v.vt), static_cast<int>(VT_BOOL));
  CHECK_EQ(v.boolVal, VARIANT_FALSE);
  for (const wchar_t* name : {L"BildShow", L"bildshow", L"BILDSHOW"})
    CHECK_EQ(idOfName(ver1.get(), name), kBildShow);
  CHECK_HR(putProperty(ver1.get(), idOfName(ver1.get(), L"bildSHOW"), boolean(true)), S_OK);
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_TRUE);
  CHECK_HR(putProperty(ver1.get(), kBildInit, boolean(true)), S_OK);
  CHECK_HR(invoke(ver1.get(), kBildInit, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_TRUE);
  CHECK_HR(putProperty(ver1.get(), kBildShow, boolean(false)), S_OK);
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_FALSE);
  // A value the dispatch layer can coerce to Boolean is taken.
  CHECK_HR(putProperty(ver1.get(), kBildShow, i2(1)), S_OK);
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_TRUE);
  CHECK_HR(putProperty(ver1.get(), kDatenLesen, boolean(true)), S_OK);
}

TEST_CASE("com", "the dispatch layer refuses what _Ver1 does not take") {
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  HRESULT hr = S_OK;
  idOfName(ver1.get(), L"Caption", &hr);
  CHECK_HR(hr, DISP_E_UNKNOWNNAME);
  VARIANT v;
  VariantInit(&v);
  CHECK_HR(invoke(ver1.get(), kDatenLesen, DISPATCH_PROPERTYGET, {}, &v), DISP_E_MEMBERNOTFOUND);
  CHECK_HR(invoke(ver1.get(), 0x68030009, DISPATCH_PROPERTYGET, {}, &v), DISP_E_MEMBERNOTFOUND);
  CHECK_HR(putProperty(ver1.get(), kBildShow, text(L"no Boolean")), DISP_E_TYPEMISMATCH);
  CHECK(FAILED(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYPUT, {})));
  // Nothing was stored by the refused put.
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_FALSE);
}

TEST_CASE("com", "another thread gets the wrong-thread error instead of the library's state") {
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  HRESULT call = S_OK, create = S_OK, factory = S_OK;
  IDispatch* raw = ver1.get();
  runOnOtherThread([&] {
    CoInitialize(nullptr);
    VARIANT v;
    VariantInit(&v);
    call = invoke(raw, kBildShow, DISPATCH_PROPERTYGET, {}, &v);
    ComPtr<IUnknown> second;
    create = CoCreateInstance(toGUID(identity::kClsidVer1), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              second.outVoid());
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(server(), "DllGetClassObject")));
    ComPtr<IClassFactory> f;
    if (get && SUCCEEDED(get(toGUID(identity::kClsidVer1), IID_IClassFactory, f.outVoid()))) {
      factory = f->CreateInstance(nullptr, IID_IUnknown, second.outVoid());
    }
    f = {};
    CoUninitialize();
  });
  CHECK_HR(call, RPC_E_WRONG_THREAD);
  CHECK_HR(factory, RPC_E_WRONG_THREAD);
  // Through COM, the second apartment's object cannot be made either.
  CHECK(FAILED(create));
}

TEST_CASE("com", "DllCanUnloadNow: false while an object or lock lives, true after the last release") {
  {
    ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
    CHECK_HR(putProperty(ver1.get(), kBildShow, boolean(true)), S_OK);  // the runtime's objects are made
    CHECK_HR(canUnloadNow(), S_FALSE);
    ComPtr<IClassFactory> factory;
    CHECK_HR(CoGetClassObject(toGUID(identity::kClsidVer1), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              factory.outVoid()),
             S_OK);
    CHECK_HR(factory->LockServer(TRUE), S_OK);
    ver1 = {};
    CHECK_HR(canUnloadNow(), S_FALSE);
    CHECK_HR(factory->LockServer(FALSE), S_OK);
    CHECK_HR(canUnloadNow(), S_FALSE);  // the factory itself still lives
  }
  CHECK_HR(canUnloadNow(), S_OK);
  // The library let go of the runtime's objects it kept, so their server can go too.
  CHECK_EQ(doubles().live(), 0l);
}

// Counts its look-ups of names; every name is a method that answers with its identifier.
class CountingDispatch final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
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
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    ++lookups;
    if (_wcsicmp(names[0], L"Missing") == 0) return DISP_E_UNKNOWNNAME;
    ids[0] = static_cast<DISPID>(wcslen(names[0]));
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = id;
    }
    return S_OK;
  }
  int lookups = 0;

 private:
  long refs_ = 1;
};

TEST_CASE("com", "a member reached by name is looked up once per object") {
  auto* counting = new CountingDispatch();
  {
    ComObject object(ComPtr<IDispatch>::adopt(counting));
    Args none;
    for (int i = 0; i < 3; ++i) CHECK_EQ(object.invoke(u"ErrMessage", none).toLong(), 10);
    CHECK_EQ(counting->lookups, 1);
    CHECK_EQ(object.get(u"CloseMe").toLong(), 7);
    CHECK_EQ(counting->lookups, 2);
    // A name not found is asked for again: nothing is kept of it.
    for (int i = 0; i < 2; ++i) {
      bool threw = false;
      try {
        object.invoke(u"Missing", none);
      } catch (const Failure&) {
        threw = true;
      }
      CHECK(threw);
    }
    CHECK_EQ(counting->lookups, 4);
    // More names than the object keeps: each is still answered right.
    const Text names[] = {u"a",      u"bb",      u"ccc",      u"dddd",     u"eeeee",
                          u"ffffff", u"ggggggg", u"hhhhhhhh", u"iiiiiiiii"};
    for (int round = 0; round < 2; ++round)
      for (const Text& name : names)
        CHECK_EQ(object.invoke(name, none).toLong(), static_cast<int32_t>(name.size()));
    CHECK_EQ(object.invoke(u"ErrMessage", none).toLong(), 10);
  }
}

}  // namespace
}  // namespace vestrano::win32::test
