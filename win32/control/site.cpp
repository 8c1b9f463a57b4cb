#include "win32/control/site.h"

#include <cmath>
#include <string>

#include "controls/members.h"
#include "controls/units.h"
#include "win32/bridge.h"
#include "win32/control/plain.h"
#include "win32/enumerator.h"
#include "win32/hresult.h"

namespace vestrano::win32 {

namespace {

void check(HRESULT hr) {
  if (FAILED(hr)) throw failureOf(hr);
}

LONG himetricOf(float twips) { return controls::himetricOfTwips(twips); }

bool isExtender(DispId id) noexcept { return controls::isExtender(id); }

}  // namespace

DispId extenderIdOf(TextView name) noexcept { return controls::extenderIdOf(name).value_or(0); }

// The owner is kept by reference and must outlive the site, which asks it for the window, scale
// and ambients.
Site::Site(SiteOwner& owner, const DesignControl& design)
    : owner_(owner),
      design_(design),
      left_(design.left),
      top_(design.top),
      width_(design.width),
      height_(design.height),
      visible_(design.visible) {}

STDMETHODIMP Site::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else {
    return E_NOINTERFACE;  // windowless sites among them: every control of ours has a window
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) Site::Release() {
  // The count is copied because refs_ is gone after the delete.
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

Text Site::displayName() const {
  Text name(design_.name);
  if (design_.index != kNoIndex) name += u"(" + decimal(design_.index) + u")";
  return name;
}

void Site::create(const Text& progId, const Text& licenceKey) {
  CLSID clsid;
  check(CLSIDFromProgID(wide(progId), &clsid));
  ComPtr<IClassFactory> factory;
  check(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.outVoid()));
  ComPtr<IUnknown> unknown;
  ComPtr<IClassFactory2> licensed;
  HRESULT hr = E_FAIL;
  if (!licenceKey.empty() && SUCCEEDED(factory->QueryInterface(IID_IClassFactory2, licensed.outVoid()))) {
    const Bstr key(licenceKey);
    hr = licensed->CreateInstanceLic(nullptr, nullptr, IID_IUnknown, key.get(), unknown.outVoid());
  } else {
    hr = factory->CreateInstance(nullptr, IID_IUnknown, unknown.outVoid());
  }
  if (hr == CLASS_E_NOTLICENSED) {
    const Text why = licenceKey.empty() ? u"and the settings file gives none for it"
                                        : u"and the settings file's key for it was refused";
    throw Failure(err::kCannotCreate, u"ActiveX component can't create object: " + progId +
                                          u" needs a runtime licence key, " + why);
  }
  check(hr);
  if (!unknown) throw Failure::of(err::kCannotCreate);
  check(unknown->QueryInterface(IID_IDispatch, dispatch_.outVoid()));
  // A control without the control protocol is still reached by dispatch; it is only not shown.
  if (SUCCEEDED(unknown->QueryInterface(IID_IOleObject, object_.outVoid()))) {
    DWORD status = 0;
    object_->GetMiscStatus(DVASPECT_CONTENT, &status);
    const bool siteFirst = status & OLEMISC_SETCLIENTSITEFIRST;
    if (siteFirst) object_->SetClientSite(this);
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(unknown->QueryInterface(IID_IPersistStreamInit, persist.outVoid()))) persist->InitNew();
    if (!siteFirst) object_->SetClientSite(this);
    object_->SetHostNames(L"Vestrano", nullptr);
    SIZEL size{himetricOf(width_), himetricOf(height_)};
    object_->SetExtent(DVASPECT_CONTENT, &size);
  }
  applyDesign();
}

namespace {

// A property put by dispatch identifier; false when the control refuses it.
bool putMember(IDispatch* d, DISPID id, VARIANT& value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  return SUCCEEDED(
      d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
}

DISPID idOfName(IDispatch* d, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  return SUCCEEDED(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) ? id : DISPID_UNKNOWN;
}

}  // namespace

// The design's properties, as a form host loads a control's stored ones: before any step of the
// logic reads them. A property the control refuses keeps the control's own value.
void Site::applyDesign() {
  if (!dispatch_) return;
  IDispatch* d = dispatch_.get();
  if (!design_.text.empty()) {
    if (const DISPID id = idOfName(d, L"Text"); id != DISPID_UNKNOWN) {
      VARIANT v;
      v.vt = VT_BSTR;
      v.bstrVal = Bstr(design_.text).release();
      putMember(d, id, v);
      VariantClear(&v);
    }
  }
  if (design_.backColor) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = *design_.backColor;
    putMember(d, DISPID_BACKCOLOR, v);
  }
  if (design_.font) {
    VARIANT font;
    VariantInit(&font);
    DISPPARAMS none{};
    if (SUCCEEDED(d->Invoke(DISPID_FONT, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &font,
                            nullptr, nullptr)) &&
        font.vt == VT_DISPATCH && font.pdispVal) {
      VARIANT v;
      if (!design_.font->name.empty()) {
        v.vt = VT_BSTR;
        v.bstrVal = Bstr(design_.font->name).release();
        putMember(font.pdispVal, DISPID_FONT_NAME, v);
        VariantClear(&v);
      }
      v.vt = VT_CY;
      v.cyVal.int64 = std::llround(static_cast<double>(design_.font->size) * 10000.0);
      putMember(font.pdispVal, DISPID_FONT_SIZE, v);
      v.vt = VT_BOOL;
      v.boolVal = design_.font->bold ? VARIANT_TRUE : VARIANT_FALSE;
      putMember(font.pdispVal, DISPID_FONT_BOLD, v);
    }
    VariantClear(&font);
  }
  // Looked up by name: a control that does not know one is loaded without it, as a form host
  // ignores a stored property its control lacks.
  for (const DesignFlag& flag : design_.flags) {
    const Text name(flag.name);
    const DISPID id = idOfName(d, wide(name));
    if (id == DISPID_UNKNOWN) continue;
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = flag.value ? VARIANT_TRUE : VARIANT_FALSE;
    putMember(d, id, v);
  }
}

void Site::adoptExtent() const {
  if (!object_) return;
  SIZEL size{};
  if (FAILED(object_->GetExtent(DVASPECT_CONTENT, &size))) return;
  // A control that sizes itself (our own panel does) has the last word on its extent; a control that
  // keeps what it was given keeps the twips exactly as set.
  if (size.cx != himetricOf(width_)) width_ = controls::twipsOfHimetric(size.cx);
  if (size.cy != himetricOf(height_)) height_ = controls::twipsOfHimetric(size.cy);
}

HWND Site::window() const {
  HWND w = nullptr;
  if (active_ && inPlace_ && SUCCEEDED(inPlace_->GetWindow(&w))) return w;
  return nullptr;
}

RECT Site::pixelRect() const {
  adoptExtent();
  const float x = owner_.twipsPerPixelX(), y = owner_.twipsPerPixelY();
  return RECT{controls::pixelEdge(left_, x), controls::pixelEdge(top_, y),
              controls::pixelEdge(left_ + width_, x), controls::pixelEdge(top_ + height_, y)};
}

void Site::activate() {
  if (!object_) return;
  HWND window = owner_.ownerWindow();
  if (visible_ && window && !active_) {
    const RECT r = pixelRect();
    object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, window, &r);
    owner_.windowsChanged();
  } else if (!visible_ && active_ && inPlace_) {
    inPlace_->InPlaceDeactivate();
    owner_.windowsChanged();
  }
}

void Site::deactivate() noexcept {
  if (active_ && inPlace_) {
    const ComPtr<IOleInPlaceObject> inPlace = inPlace_;
    inPlace->InPlaceDeactivate();
  }
  // A control that does not call back is inactive all the same: its window went with ours.
  active_ = false;
  inPlace_ = ComPtr<IOleInPlaceObject>();
}

void Site::place() {
  if (!object_) return;
  SIZEL size{himetricOf(width_), himetricOf(height_)};
  // Must come before pixelRect, which reads the extent back. If width_ went from 1500 to 3000
  // twips while the control still held 2646 HIMETRIC, adoptExtent would put width_ back to about
  // 1500.
  object_->SetExtent(DVASPECT_CONTENT, &size);
  if (active_ && inPlace_) {
    const RECT r = pixelRect();
    inPlace_->SetObjectRects(&r, &r);
  }
}

void Site::close() noexcept {
  if (object_) {
    // Close runs while the site is still set, so the control can report its deactivation. Clearing
    // the site then drops the control's reference to this object and breaks the cycle between the
    // two; the caller must hold a reference of its own meanwhile.
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
  }
  inPlace_ = ComPtr<IOleInPlaceObject>();
  object_ = ComPtr<IOleObject>();
  dispatch_ = ComPtr<IDispatch>();
}

void Site::ambientChanged(DISPID id) noexcept {
  if (!object_) return;
  ComPtr<IOleControl> control;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleControl, control.outVoid())))
    control->OnAmbientPropertyChange(id);
}

Variant Site::extender(DispId id) const {
  // Width and height are those the control has now, not just those last assigned.
  adoptExtent();
  switch (id) {
    case dispid::kLeft:
      return Variant::single(left_);
    case dispid::kTop:
      return Variant::single(top_);
    case dispid::kWidth:
      return Variant::single(width_);
    case dispid::kHeight:
      return Variant::single(height_);
    case dispid::kVisible:
      return Variant::boolean(visible_);
    default:
      throwNoSuchMember();
  }
}

void Site::setExtender(DispId id, const Variant& value) {
  // Handled first because it takes a Boolean and changes activation, not the rectangle.
  if (id == dispid::kVisible) {
    visible_ = value.toBoolean();
    activate();
    return;
  }
  const float v = value.toSingle();
  switch (id) {
    case dispid::kLeft:
      left_ = v;
      break;
    case dispid::kTop:
      top_ = v;
      break;
    case dispid::kWidth:
      width_ = v;
      break;
    case dispid::kHeight:
      height_ = v;
      break;
    default:
      throwNoSuchMember();
  }
  place();
}

void Site::draw(HDC dc, POINT origin) const {
  if (!visible_ || !object_) return;
  // Drawing needs no window and no activation, since IViewObject paints into the given device
  // context; a control without it is left out.
  ComPtr<IViewObject> view;
  if (FAILED(object_->QueryInterface(IID_IViewObject, view.outVoid()))) return;
  const RECT r = pixelRect();
  const RECTL bounds{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
}

STDMETHODIMP Site::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP Site::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = owner_.ownerWindow();
  return *out ? S_OK : E_FAIL;
}
STDMETHODIMP Site::CanInPlaceActivate() { return visible_ && owner_.ownerWindow() ? S_OK : S_FALSE; }
STDMETHODIMP Site::OnInPlaceActivate() {
  active_ = true;
  if (object_) object_->QueryInterface(IID_IOleInPlaceObject, inPlace_.outVoid());
  return S_OK;
}
STDMETHODIMP Site::OnInPlaceDeactivate() {
  active_ = false;
  inPlace_ = ComPtr<IOleInPlaceObject>();
  return S_OK;
}
STDMETHODIMP Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                    LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !pos || !clip) return E_POINTER;
  // The site is frame and document window both: no menus or toolbars, the container's window.
  *frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *document = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *pos = pixelRect();
  *clip = *pos;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = owner_.ownerWindow();
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}
namespace {

// The extender: the container's Name, Left, Top, Width, Height and Visible of one control, in twips.
class Extender final : public NamedDispatch {
 public:
  explicit Extender(ComPtr<Site> site) : site_(std::move(site)) {}
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0 || !names[0]) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const Text name = fromWide(names[0], wcslen(names[0]));
    if (equalsNoCase(name, u"Name")) {
      ids[0] = kName;
    } else if (const DispId id = extenderIdOf(name)) {
      ids[0] = id;
    } else {
      return DISP_E_UNKNOWNNAME;
    }
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (!params || (params->cArgs > 0 && !params->rgvarg)) return E_INVALIDARG;
    return boundary([&]() -> HRESULT {
      if (flags & DISPATCH_PROPERTYGET) {
        if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (!result) return E_POINTER;
        VariantInit(result);
        if (id == kName) {
          result->bstrVal = Bstr(site_->design().name).release();
          result->vt = VT_BSTR;
          return S_OK;
        }
        toVariant(site_->extender(id), *result);
        return S_OK;
      }
      if (flags & DISPATCH_PROPERTYPUT) {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (id == kName) return DISP_E_MEMBERNOTFOUND;  // read-only
        site_->setExtender(id, fromVariant(params->rgvarg[0]));
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    });
  }

 private:
  static constexpr DISPID kName = DISPID_VALUE;
  ModuleLock lock_;
  ComPtr<Site> site_;
};

using Objects = Enumerator<IEnumUnknown, IUnknown*, IID_IEnumUnknown>;

// The container of the contained controls, as they were when it was asked for.
class Container final : public Unknown<IOleContainer> {
 public:
  explicit Container(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {}
  bool answers(REFIID iid) const override { return iid == IID_IParseDisplayName || iid == IID_IOleContainer; }
  STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG* eaten, IMoniker** out) override {
    if (eaten) *eaten = 0;
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return boundary([&] {
      // Every contained control is an embedding of ours; there are no links or pseudo-objects.
      std::vector<IUnknown*> embeddings;
      if (flags & OLECONTF_EMBEDDINGS)
        for (const ComPtr<IUnknown>& o : objects_) embeddings.push_back(o.get());
      *out = new Objects(std::move(embeddings));
      return S_OK;
    });
  }
  STDMETHODIMP LockContainer(BOOL) override { return S_OK; }

 private:
  ModuleLock lock_;
  std::vector<ComPtr<IUnknown>> objects_;
};

}  // namespace

STDMETHODIMP Site::GetExtendedControl(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return boundary([&] {
    *out = new Extender(ComPtr<Site>(this));
    return S_OK;
  });
}

STDMETHODIMP Site::GetContainer(IOleContainer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return boundary([&] {
    *out = new Container(owner_.containedObjects());
    return S_OK;
  });
}

// Container units are twips, as the extender's.
STDMETHODIMP Site::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
  if (!himetric || !container) return E_POINTER;
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    container->x = static_cast<float>(himetric->x * 1440.0 / 2540.0);
    container->y = static_cast<float>(himetric->y * 1440.0 / 2540.0);
    return S_OK;
  }
  if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
    himetric->x = controls::himetricOfTwips(container->x);
    himetric->y = controls::himetricOfTwips(container->y);
    return S_OK;
  }
  return E_INVALIDARG;
}

STDMETHODIMP Site::OnUIActivate() {
  return boundary([&] {
    owner_.childUIActivated();
    return S_OK;
  });
}

STDMETHODIMP Site::SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) {
  return boundary([&] {
    owner_.childActiveObject(active);
    return S_OK;
  });
}

STDMETHODIMP Site::SetBorderSpace(LPCBORDERWIDTHS widths) {
  if (!widths) return S_OK;
  const bool none = widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0;
  return none ? S_OK : INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP Site::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) {
  if (!widths) return E_POINTER;
  for (LONG& w : widths->width) w = 0;
  return S_OK;
}

STDMETHODIMP Site::EnableModeless(BOOL enable) {
  owner_.enableModeless(enable != FALSE);
  return S_OK;
}

STDMETHODIMP Site::GetTypeInfoCount(UINT* n) {
  if (!n) return E_POINTER;
  *n = 0;
  return S_OK;
}
STDMETHODIMP Site::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return DISP_E_BADINDEX;
}
STDMETHODIMP Site::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  if (ids) *ids = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP Site::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                          UINT*) {
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_POINTER;
  VariantInit(result);
  return boundary([&]() -> HRESULT {
    switch (id) {
      case DISPID_AMBIENT_USERMODE:
        result->vt = VT_BOOL;
        result->boolVal = owner_.userMode() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case DISPID_AMBIENT_RIGHTTOLEFT:
        result->vt = VT_BOOL;
        result->boolVal = owner_.rightToLeft() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case DISPID_AMBIENT_DISPLAYNAME:
        result->bstrVal = Bstr(displayName()).release();
        result->vt = VT_BSTR;
        return S_OK;
      case DISPID_AMBIENT_FONT: {
        ComPtr<IFontDisp> font = owner_.ambientFont();
        if (!font) return DISP_E_MEMBERNOTFOUND;
        result->pdispVal = font.detach();
        result->vt = VT_DISPATCH;
        return S_OK;
      }
      case DISPID_AMBIENT_UIDEAD:
      case DISPID_AMBIENT_SHOWHATCHING:
      case DISPID_AMBIENT_SHOWGRABHANDLES:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  });
}

Variant ContainedControl::get(DispId id, const Args& index) {
  // The extender wins: a control's own member under one of these identifiers is not reached.
  if (isExtender(id)) {
    if (!index.empty()) throw Failure::of(err::kWrongArguments);
    return site_->extender(id);
  }
  return control_->get(id, index);
}
void ContainedControl::put(DispId id, const Variant& value, const Args& index) {
  if (isExtender(id)) {
    if (!index.empty()) throw Failure::of(err::kWrongArguments);
    site_->setExtender(id, value);
    return;
  }
  control_->put(id, value, index);
}
Variant ContainedControl::get(TextView name, const Args& index) {
  // A matching name takes the identifier path above, index check included; "width" and "Width" are
  // treated alike.
  if (const DispId id = extenderIdOf(name)) return get(id, index);
  return control_->get(name, index);
}
void ContainedControl::put(TextView name, const Variant& value, const Args& index) {
  if (const DispId id = extenderIdOf(name)) return put(id, value, index);
  control_->put(name, value, index);
}

}  // namespace vestrano::win32
