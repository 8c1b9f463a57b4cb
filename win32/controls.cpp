#include "win32/controls.h"

#include "page/vestrano.h"
#include "panel/ver1.h"
#include "win32/control_base.h"
#include "win32/win32_form.h"
#include "xvestrano.h"

namespace vestrano::win32 {

namespace {

// The page: created and initialised by its class factory, terminated with its last reference.
class VestranoControl final : public ControlBase<_Vestrano> {
 public:
  VestranoControl()
      : ControlBase({toGUID(identity::kClsidVestrano), toGUID(identity::kIidVestrano),
                     toGUID(identity::kDiidVestranoEvents)}),
        form_(u"Vestrano"),
        page_(Module::instance().library(), form_) {
    page_.UserControl_Initialize();
  }

 protected:
  void terminate() noexcept override { page_.UserControl_Terminate(); }

 private:
  Win32Form form_;
  Vestrano page_;
};

class Ver1Control final : public ControlBase<_Ver1> {
 public:
  Ver1Control()
      : ControlBase(
            {toGUID(identity::kClsidVer1), toGUID(identity::kIidVer1), toGUID(identity::kDiidVer1Events)}),
        form_(u"Ver1"),
        panel_(Module::instance().library(), form_) {}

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
  Win32Form form_;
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
