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

 private:
  Ver1 panel_;
};

template <class Control>
HRESULT create(REFIID iid, void** out) {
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
  if (n == 0 || n >= std::size(path))
    throw Failure(HRESULT_FROM_WIN32(GetLastError()), u"No module file name");
  ComPtr<ITypeLib> lib;
  const HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, lib.out());
  if (FAILED(hr)) throw Failure(hr, u"The type library cannot be loaded");
  return lib;
}

}  // namespace vestrano::win32
