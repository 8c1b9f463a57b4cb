// Calls that look legal and are not, as buggy containers and scripting clients make them: every
// entry point checks what it is given and answers with the documented HRESULT.
#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

constexpr DISPID kBildInit = 0x68030006;

// A sink whose QueryInterface says yes and hands out nothing.
class LyingSink final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  long refs = 1;
};

// An advise sink that records OnClose.
class AdviseSink final : public IAdviseSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAdviseSink) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override {}
  STDMETHODIMP_(void) OnClose() override { ++closes; }
  long refs = 1;
  int closes = 0;
};

}  // namespace

// IDispatch of both classes: null arrays, named arguments without their identifiers, a put with
// other than one argument, a wrong type with the argument named.
TEST_CASE("hostile", "dispatch calls with missing arrays and wrong counts") {
  for (const wchar_t* progId : {L"Vestrano.Ver1", L"Vestrano.Vestrano"}) {
    std::printf("  %ls\n", progId);
    ComPtr<IDispatch> d = createByProgId(progId);
    if (!d) return;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"BildInit")};
    DISPID id = 0;
    CHECK_HR(d->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);
    CHECK_HR(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, nullptr), E_INVALIDARG);
    LPOLESTR nullName[] = {nullptr};
    CHECK_HR(d->GetIDsOfNames(IID_NULL, nullName, 1, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);

    VARIANT result;
    VariantInit(&result);
    CHECK_HR(d->Invoke(kBildInit, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr),
             E_INVALIDARG);
    VARIANT args[100];
    for (VARIANT& a : args) a = boolean(true);
    DISPPARAMS named{args, nullptr, 1, 1};
    CHECK_HR(d->Invoke(kBildInit, IID_NULL, 0, DISPATCH_PROPERTYPUT, &named, nullptr, nullptr, nullptr),
             E_INVALIDARG);
    DISPPARAMS noArray{nullptr, nullptr, 2, 0};
    CHECK_HR(d->Invoke(kBildInit, IID_NULL, 0, DISPATCH_METHOD, &noArray, nullptr, nullptr, nullptr),
             E_INVALIDARG);
    DISPID put = DISPID_PROPERTYPUT;
    for (UINT n : {0u, 2u, 100u}) {
      DISPPARAMS p{args, &put, n, n > 0 ? 1u : 0u};
      CHECK_HR(d->Invoke(kBildInit, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr),
               DISP_E_BADPARAMCOUNT);
    }
  }
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  if (!ver1) return;
  VARIANT notBoolean = text(L"no Boolean");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{&notBoolean, &put, 1, 1};
  UINT argErr = 77;
  EXCEPINFO info{};
  CHECK_HR(ver1->Invoke(kBildInit, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &info, &argErr),
           DISP_E_TYPEMISMATCH);
  CHECK_EQ(argErr, 0u);
  VariantClear(&notBoolean);
}

// Connection points and advise holders refuse sinks that are not there.
TEST_CASE("hostile", "sinks that answer yes with nothing, and no sink at all") {
  ComPtr<IOleObject> page;
  CLSID clsid;
  CHECK_HR(CLSIDFromProgID(L"Vestrano.Vestrano", &clsid), S_OK);
  CHECK_HR(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, page.outVoid()), S_OK);
  if (!page) return;
  ComPtr<IConnectionPointContainer> container;
  CHECK_HR(page->QueryInterface(IID_IConnectionPointContainer, container.outVoid()), S_OK);
  ComPtr<IEnumConnectionPoints> points;
  CHECK_HR(container->EnumConnectionPoints(points.out()), S_OK);
  ComPtr<IConnectionPoint> point;
  ULONG fetched = 0;
  CHECK_HR(points->Next(1, point.out(), &fetched), S_OK);
  if (!point) return;
  LyingSink liar;
  DWORD cookie = 5;
  const HRESULT hr = point->Advise(&liar, &cookie);
  CHECK(hr == CONNECT_E_CANNOTCONNECT || hr == E_POINTER);
  CHECK_EQ(cookie, 0ul);
  ComPtr<IEnumConnections> connections;
  CHECK_HR(point->EnumConnections(connections.out()), S_OK);
  CONNECTDATA data{};
  if (connections) CHECK_HR(connections->Next(1, &data, nullptr), S_FALSE);
  CHECK_EQ(liar.refs, 1L);

  cookie = 5;
  CHECK_HR(page->Advise(nullptr, &cookie), E_INVALIDARG);
  CHECK_EQ(cookie, 0ul);
  CHECK_HR(page->Close(OLECLOSE_NOSAVE), S_OK);
}

// Initialisation once, the primary verb for an unknown one, frozen views, OnClose.
TEST_CASE("hostile", "persistence, verbs, frozen views and closing as OLE documents them") {
  panelVariables(1280);
  HostPage page;
  if (!page.create()) return CHECK(!"the page is created");
  ComPtr<IPersistStreamInit> stream;
  CHECK_HR(page.object->QueryInterface(IID_IPersistStreamInit, stream.outVoid()), S_OK);
  if (!stream) return;
  CHECK_HR(stream->InitNew(), CO_E_ALREADYINITIALIZED);
  CHECK_HR(stream->Load(nullptr), E_POINTER);
  AdviseSink sink;
  DWORD cookie = 0;
  CHECK_HR(page.object->Advise(&sink, &cookie), S_OK);

  // Verb 77 is none of ours: the primary verb runs, and the host hears that the verb was unknown.
  CHECK_HR(page.object->DoVerb(77, nullptr, page.site.get(), 0, form(), &page.site->rect),
           OLEOBJ_S_INVALIDVERB);
  CHECK(page.window() != nullptr);
  CHECK_EQ(page.site->activations, 1);
  CHECK_HR(page.object->DoVerb(-77, nullptr, page.site.get(), 0, form(), &page.site->rect), E_NOTIMPL);

  ComPtr<IViewObject> view;
  CHECK_HR(page.object->QueryInterface(IID_IViewObject, view.outVoid()), S_OK);
  if (view) {
    DWORD frozen = 0;
    CHECK_HR(view->Freeze(DVASPECT_CONTENT, -1, nullptr, nullptr), E_POINTER);
    CHECK_HR(view->Freeze(DVASPECT_ICON, -1, nullptr, &frozen), DV_E_DVASPECT);
    CHECK_HR(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &frozen), S_OK);
    DWORD again = 0;
    CHECK_HR(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &again), VIEW_S_ALREADY_FROZEN);
    CHECK_EQ(again, frozen);
    CHECK_HR(view->Unfreeze(frozen + 1), OLE_E_NOCONNECTION);
    CHECK_HR(view->Unfreeze(frozen), S_OK);
    CHECK_HR(view->Unfreeze(frozen), OLE_E_NOCONNECTION);
  }

  CHECK_HR(page.object->Close(OLECLOSE_NOSAVE), S_OK);
  CHECK_EQ(sink.closes, 1);
  CHECK_EQ(sink.refs, 1L);  // let go at the close
  // After the close: no verb, no second close heard.
  CHECK_HR(page.object->DoVerb(OLEIVERB_SHOW, nullptr, page.site.get(), 0, form(), &page.site->rect),
           E_UNEXPECTED);
  CHECK_HR(page.object->Close(OLECLOSE_NOSAVE), S_OK);
  CHECK_EQ(sink.closes, 1);
}

}  // namespace vestrano::win32::test::hosts
