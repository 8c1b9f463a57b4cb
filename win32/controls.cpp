/*
 * Joins each control's COM side, inherited from ActiveControl, to the logic object that does its
 * work on the control's form. Host notifications and property calls are passed on to that object,
 * and the accessors run their bodies through member, which checks the thread and the control's end
 * first. For the panel, Invoke tries ownProperty before the type library. Construction needs
 * ownTypeLibrary, because ControlBase reads its type information from there.
 */
#include "win32/controls.h"

#include "page/vestrano.h"
#include "panel/ver1.h"
#include "win32/control/active_control.h"
#include "win32/control/event_sink.h"
#include "xvestrano.h"

namespace vestrano::win32 {

namespace {

// The page: initialised by its class factory once its contained controls exist.
class VestranoControl final : public ActiveControl<_Vestrano> {
 public:
  VestranoControl()
      : ActiveControl({toGUID(identity::kClsidVestrano), toGUID(identity::kIidVestrano),
                       toGUID(identity::kDiidVestranoEvents)},
                      u"Vestrano", vestranoDesign()),
        page_(Module::instance().library(), form()) {
    page_.applySettings(PageSettings{serviceStufeOf(settings())});
    try {
      keys_ = EventConnection::connect(form().comControl(u"Fußzeile"), u"TasteClick", [this](int16_t& key) {
        // An event is a call from the host too: the page outlives a close made inside it.
        const Entry entry(*this);
        run([&] { page_.Fusszeile_TasteClick(key); });
      });
    } catch (const Failure&) {
      // A footer without the event still shows; the page only hears no keys.
    }
    run([&] { page_.UserControl_Initialize(); });
  }

 protected:
  void onResize() noexcept override { page_.UserControl_Resize(); }
  void onShow() noexcept override { page_.UserControl_Show(); }
  void onTick() noexcept override { page_.Timer_Timer(); }
  // The page's own handler runs while the key connection still stands; the disconnect follows, so
  // no key event reaches a page that has been terminated.
  void onTerminate() noexcept override {
    page_.UserControl_Terminate();
    keys_.disconnect();
  }

 private:
  Vestrano page_;
  EventConnection keys_;
};

class Ver1Control final : public ActiveControl<_Ver1> {
 public:
  Ver1Control()
      : ActiveControl(
            {toGUID(identity::kClsidVer1), toGUID(identity::kIidVer1), toGUID(identity::kDiidVer1Events)},
            u"Ver1", ver1Design()),
        panel_(Module::instance().library(), form()) {}

  // A null pointer is refused before member runs. On the wrong thread or after the end the body is
  // skipped and *value stays untouched.
  STDMETHODIMP get_BildInit(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    return member([&] { *value = panel_.getBildInit(); });
  }
  STDMETHODIMP put_BildInit(VARIANT_BOOL value) override {
    return member([&] { panel_.putBildInit(value); });
  }
  STDMETHODIMP get_BildShow(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    return member([&] { *value = panel_.getBildShow(); });
  }
  STDMETHODIMP put_BildShow(VARIANT_BOOL value) override {
    return member([&] { panel_.putBildShow(value); });
  }
  STDMETHODIMP put_DatenLesen(VARIANT_BOOL value) override {
    return member([&] { panel_.putDatenLesen(value); });
  }

  // The page sets DatenLesen twice a second: the panel's own Boolean properties, given as a
  // Boolean, are served here rather than through the type library's Invoke. Any other member,
  // type or shape of call goes the type library's way, with its coercions and its errors.
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argErr) override {
    if (iid == IID_NULL && params) {
      if (const HRESULT own = ownProperty(id, flags, *params, result); own != kNotOwn) {
        // The wrong thread is returned bare, as the base Invoke returns its own thread check, and
        // not wrapped as an exception.
        if (SUCCEEDED(own) || own == RPC_E_WRONG_THREAD) return own;
        // As the type library reports a member's failure.
        if (exception) {
          *exception = EXCEPINFO{};
          exception->scode = own;
        }
        return DISP_E_EXCEPTION;
      }
    }
    return ActiveControl::Invoke(id, iid, lcid, flags, params, result, exception, argErr);
  }

 private:
  // Usable as a marker because the accessors' bodies end in S_OK, never S_FALSE.
  static constexpr HRESULT kNotOwn = S_FALSE;

  HRESULT ownProperty(DISPID id, WORD flags, const DISPPARAMS& params, VARIANT* result) {
    // The type must be exactly VT_BOOL: a VT_I4 of 1 or a VT_BOOL by reference is left to the type
    // library, which coerces it.
    const bool put = flags == DISPATCH_PROPERTYPUT && params.cArgs == 1 && params.cNamedArgs == 1 &&
                     params.rgdispidNamedArgs && params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT &&
                     params.rgvarg && params.rgvarg[0].vt == VT_BOOL;
    if (put) {
      const VARIANT_BOOL value = params.rgvarg[0].boolVal;
      if (id == ver1::kDatenLesen) return put_DatenLesen(value);
      if (id == ver1::kBildShow) return put_BildShow(value);
      if (id == ver1::kBildInit) return put_BildInit(value);
      return kNotOwn;
    }
    // A mask test, unlike the put: callers may combine method and get, so flags of 3
    // (DISPATCH_METHOD | DISPATCH_PROPERTYGET) pass. DatenLesen has no getter and is left out.
    const bool get = (flags & DISPATCH_PROPERTYGET) &&
                     !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && params.cArgs == 0 &&
                     result && (id == ver1::kBildShow || id == ver1::kBildInit);
    if (!get) return kNotOwn;
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT hr = id == ver1::kBildShow ? get_BildShow(&value) : get_BildInit(&value);
    if (SUCCEEDED(hr)) {
      // The result counts as uninitialised output: old contents are overwritten, not freed, and a
      // failed getter leaves it alone.
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = value;
    }
    return hr;
  }

  Ver1 panel_;
};

template <class Control>
HRESULT create(REFIID iid, void** out) {
  // A new control starts with one reference, held here. On success the count goes 1, 2, 1 and the
  // caller holds the last; when the interface is refused, Release takes it to 0 and the control
  // ends and is deleted. Exceptions from the constructor pass through to the caller.
  auto* control = new Control();
  const HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

}  // namespace

HRESULT createVestrano(REFIID iid, void** out) { return create<VestranoControl>(iid, out); }
HRESULT createVer1(REFIID iid, void** out) { return create<Ver1Control>(iid, out); }

ComPtr<ITypeLib> ownTypeLibrary() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(Module::instance().handle(), path, static_cast<DWORD>(std::size(path)));
  // A return equal to the buffer size means the path was cut off, so it is refused as well as 0.
  if (n == 0 || n >= std::size(path))
    throw Failure(HRESULT_FROM_WIN32(GetLastError()), u"No module file name");
  ComPtr<ITypeLib> lib;
  // REGKIND_NONE loads the library without registering it, so creating a control writes nothing to
  // the registry.
  const HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, lib.out());
  if (FAILED(hr)) throw Failure(hr, u"The type library cannot be loaded");
  return lib;
}

}  // namespace vestrano::win32
