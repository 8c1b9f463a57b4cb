// What the contained controls get from the sites the page gives them: a frame and a document
// window, the extender, the container, coordinate conversion and the ambients.
#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

VARIANT ambient(IOleClientSite* site, DISPID id, HRESULT& hr) {
  VARIANT v;
  VariantInit(&v);
  ComPtr<IDispatch> d;
  hr = site->QueryInterface(IID_IDispatch, d.outVoid());
  DISPPARAMS none{};
  if (d) hr = d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
  return v;
}

}  // namespace

TEST_CASE("sites", "frame, document window, extender, container and coordinates") {
  panelVariables(1280);
  HostPage page;
  if (!page.open()) return CHECK(!"the page opens");
  ComPtr<IOleClientSite> site = controlDoubles().site(L"Header");
  if (!site) return CHECK(!"the header has a site");
  ComPtr<IOleInPlaceSite> inPlace;
  CHECK_HR(site->QueryInterface(IID_IOleInPlaceSite, inPlace.outVoid()), S_OK);
  if (!inPlace) return;
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document;
  RECT pos{}, clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof info;
  CHECK_HR(inPlace->GetWindowContext(frame.out(), document.out(), &pos, &clip, &info), S_OK);
  CHECK(frame);
  CHECK(document);
  HWND w = nullptr;
  if (frame) CHECK_HR(frame->GetWindow(&w), S_OK);
  CHECK(w == page.window());
  BORDERWIDTHS tools{0, 0, 0, 20};
  if (frame) CHECK_HR(frame->RequestBorderSpace(&tools), INPLACE_E_NOTOOLSPACE);
  // A modal state of the control reaches the page's own frame.
  const size_t told = page.site->frame->modeless.size();
  if (frame) {
    CHECK_HR(frame->EnableModeless(FALSE), S_OK);
    CHECK_HR(frame->EnableModeless(TRUE), S_OK);
  }
  CHECK_EQ(page.site->frame->modeless.size(), told + 2);

  ComPtr<IOleControlSite> control;
  CHECK_HR(site->QueryInterface(IID_IOleControlSite, control.outVoid()), S_OK);
  ComPtr<IDispatch> extender;
  if (control) CHECK_HR(control->GetExtendedControl(extender.out()), S_OK);
  if (extender) {
    VARIANT v;
    VariantInit(&v);
    CHECK_HR(invoke(extender.get(), idOfName(extender.get(), L"Name"), DISPATCH_PROPERTYGET, {}, &v), S_OK);
    CHECK(v.vt == VT_BSTR && std::wstring(v.bstrVal) == L"Header");
    VariantClear(&v);
    CHECK_HR(invoke(extender.get(), idOfName(extender.get(), L"Width"), DISPATCH_PROPERTYGET, {}, &v), S_OK);
    CHECK(v.vt == VT_R4 && v.fltVal == 19200.0f);
    VariantClear(&v);
  }
  POINTL himetric{2540, 5080};
  POINTF twips{};
  if (control) {
    CHECK_HR(control->TransformCoords(&himetric, &twips, XFORMCOORDS_HIMETRICTOCONTAINER | XFORMCOORDS_SIZE),
             S_OK);
    CHECK(twips.x == 1440.0f && twips.y == 2880.0f);
    twips = POINTF{720.0f, 15.0f};
    CHECK_HR(
        control->TransformCoords(&himetric, &twips, XFORMCOORDS_CONTAINERTOHIMETRIC | XFORMCOORDS_POSITION),
        S_OK);
    CHECK(himetric.x == 1270 && himetric.y == 26);
  }

  ComPtr<IOleContainer> container;
  CHECK_HR(site->GetContainer(container.out()), S_OK);
  ComPtr<IEnumUnknown> objects;
  if (container) CHECK_HR(container->EnumObjects(OLECONTF_EMBEDDINGS, objects.out()), S_OK);
  size_t n = 0;
  for (IUnknown* u = nullptr; objects && objects->Next(1, &u, nullptr) == S_OK; u->Release()) ++n;
  // Header, title, both panels, footer, language selector.
  CHECK_EQ(n, size_t{6});
}

// Ambients for every contained control, the picture boxes inside the first panel among them;
// user mode as the page's own host says it.
TEST_CASE("sites", "ambients of every contained control, user mode passed on") {
  panelVariables(1280);
  HostPage page;
  page.site->userMode = false;  // a designer
  if (!page.open()) return CHECK(!"the page opens");
  for (const wchar_t* label : {L"Header", L"VWLanguage", L"Ver2", L"DiagnosePic(0)", L"Batterie(5)"}) {
    std::printf("  %ls\n", label);
    ComPtr<IOleClientSite> site = controlDoubles().site(label);
    if (!site) {
      CHECK(!"the control has a site");
      continue;
    }
    HRESULT hr = S_OK;
    VARIANT font = ambient(site.get(), DISPID_AMBIENT_FONT, hr);
    CHECK_HR(hr, S_OK);
    CHECK(font.vt == VT_DISPATCH && font.pdispVal);
    VariantClear(&font);
    VARIANT mode = ambient(site.get(), DISPID_AMBIENT_USERMODE, hr);
    CHECK_HR(hr, S_OK);
    CHECK(mode.vt == VT_BOOL && mode.boolVal == VARIANT_FALSE);
    VARIANT name = ambient(site.get(), DISPID_AMBIENT_DISPLAYNAME, hr);
    CHECK(name.vt == VT_BSTR && std::wstring(name.bstrVal) == label);
    VariantClear(&name);
  }
  // The controls created before the page had its host heard that user mode changed.
  const std::wstring changed = L" ambient " + std::to_wstring(DISPID_AMBIENT_USERMODE) + L" changed: BOOL 0";
  CHECK(count(controlDoubles().journal(), L"Header" + changed) == 1);
  CHECK(count(controlDoubles().journal(), L"DiagnosePic(0)" + changed) == 1);
}

}  // namespace vestrano::win32::test::hosts
