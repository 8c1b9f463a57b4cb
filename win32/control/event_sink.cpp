#include "win32/control/event_sink.h"

#include <olectl.h>

#include "win32/hresult.h"
#include "win32/module.h"

namespace vestrano::win32 {

namespace {

void check(HRESULT hr) {
  if (FAILED(hr)) throw failureOf(hr);
}

class Sink final : public NamedDispatch {
 public:
  Sink(const IID& events, DISPID id, std::function<void(int16_t&)> handler)
      : events_(events), id_(id), handler_(std::move(handler)) {}

  bool answers(REFIID iid) const override { return iid == IID_IDispatch || iid == events_; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    if (ids) *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (id != id_) return S_OK;  // the page handles no other event of the control
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    VARIANT& arg = params->rgvarg[params->cArgs - 1];
    return boundary([&] {
      if (arg.vt == (VT_BYREF | VT_I2) && arg.piVal) {
        int16_t key = *arg.piVal;
        handler_(key);
        *arg.piVal = key;
        return S_OK;
      }
      // Any other integer type is taken by value.
      VARIANT v;
      VariantInit(&v);
      const HRESULT hr = VariantChangeType(&v, &arg, 0, VT_I2);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      int16_t key = v.iVal;
      handler_(key);
      return S_OK;
    });
  }

 private:
  ModuleLock lock_;  // the control holds it until it is told to let go
  IID events_;
  DISPID id_;
  std::function<void(int16_t&)> handler_;
};

// The control's default source interface, from its class information.
ComPtr<ITypeInfo> defaultSource(IUnknown* control) {
  ComPtr<IProvideClassInfo> provide;
  check(control->QueryInterface(IID_IProvideClassInfo, provide.outVoid()));
  ComPtr<ITypeInfo> coclass;
  check(provide->GetClassInfo(coclass.out()));
  TYPEATTR* attr = nullptr;
  check(coclass->GetTypeAttr(&attr));
  ComPtr<ITypeInfo> source;
  for (UINT i = 0; i < attr->cImplTypes && !source; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
    constexpr INT kWanted = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
    // An interface must carry both flags; a source that is not the default is passed over.
    if ((flags & kWanted) != kWanted) continue;
    if (SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref))) coclass->GetRefTypeInfo(ref, source.out());
  }
  // Released before the throw below, which would otherwise leak the attributes.
  coclass->ReleaseTypeAttr(attr);
  if (!source) throw failureOf(CONNECT_E_NOCONNECTION);
  return source;
}

}  // namespace

EventConnection::EventConnection(EventConnection&& o) noexcept
    : point_(std::move(o.point_)), cookie_(std::exchange(o.cookie_, 0)) {}

EventConnection& EventConnection::operator=(EventConnection&& o) noexcept {
  if (this != &o) {
    // The old connection must end first, since overwriting the cookie would lose the means to
    // unadvise it.
    disconnect();
    point_ = std::move(o.point_);
    cookie_ = std::exchange(o.cookie_, 0);
  }
  return *this;
}

EventConnection EventConnection::connect(IUnknown* control, TextView event,
                                         std::function<void(int16_t&)> handler) {
  if (!control) throw Failure::of(err::kObjectNotSet);
  const ComPtr<ITypeInfo> source = defaultSource(control);
  TYPEATTR* attr = nullptr;
  check(source->GetTypeAttr(&attr));
  // Copied because attr is invalid once released.
  const IID events = attr->guid;
  source->ReleaseTypeAttr(attr);
  const Text name(event);
  LPOLESTR names[] = {const_cast<LPOLESTR>(wide(name))};
  MEMBERID id = MEMBERID_NIL;
  check(source->GetIDsOfNames(names, 1, &id));

  ComPtr<IConnectionPointContainer> container;
  check(control->QueryInterface(IID_IConnectionPointContainer, container.outVoid()));
  EventConnection c;
  check(container->FindConnectionPoint(events, c.point_.out()));
  const ComPtr<IDispatch> sink = ComPtr<IDispatch>::adopt(new Sink(events, id, std::move(handler)));
  const HRESULT hr = c.point_->Advise(sink.get(), &c.cookie_);
  if (FAILED(hr)) {
    // Without a valid cookie there is nothing to unadvise, so the point is dropped before c is
    // destroyed.
    c.point_ = ComPtr<IConnectionPoint>();
    throw failureOf(hr);
  }
  return c;
}

void EventConnection::disconnect() noexcept {
  if (!point_) return;
  point_->Unadvise(cookie_);
  point_ = ComPtr<IConnectionPoint>();
  cookie_ = 0;
}

}  // namespace vestrano::win32
