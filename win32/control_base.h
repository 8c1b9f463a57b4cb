#pragma once
// What both controls are as COM objects: their default dual interface served from the type
// library's information, IProvideClassInfo2 and the connection point of their event interface.
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include "win32/com.h"
#include "win32/connection_point.h"
#include "win32/module.h"

namespace vestrano::win32 {

struct ControlIdentity {
  GUID clsid;
  GUID iid;     // default dual interface
  GUID events;  // default source dispinterface
};

// The type library embedded in this DLL.
ComPtr<ITypeLib> ownTypeLibrary();

template <class Interface>
class ControlBase : public Interface, public IProvideClassInfo2, public IConnectionPointContainer {
 public:
  explicit ControlBase(const ControlIdentity& id) : id_(id), events_(*this, id.events) {
    const ComPtr<ITypeLib> lib = ownTypeLibrary();
    HRESULT hr = lib->GetTypeInfoOfGuid(id.iid, dispatchInfo_.out());
    if (SUCCEEDED(hr)) hr = lib->GetTypeInfoOfGuid(id.clsid, classInfo_.out());
    if (FAILED(hr)) throw Failure(hr, u"The type library lacks the control's type information");
  }
  virtual ~ControlBase() = default;
  ControlBase(const ControlBase&) = delete;
  ControlBase& operator=(const ControlBase&) = delete;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == id_.iid) {
      *out = static_cast<Interface*>(this);
    } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
      *out = static_cast<IProvideClassInfo2*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
      *out = static_cast<IConnectionPointContainer*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) {
      // The last reference goes: the control ends as the host ends it, on its own thread only.
      // The count is held up meanwhile, so that references taken and dropped inside do not free it.
      refs_ = 1;
      if (Module::instance().checkThread() == S_OK) terminate();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch, from the type information: names without letter case, arguments coerced or refused.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *out = dispatchInfo_.get();
    (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispGetIDsOfNames(dispatchInfo_.get(), names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argErr) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    return dispatchInfo_->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception, argErr);
  }

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = classInfo_.get();
    (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override {
    if (!out) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
      *out = GUID_NULL;
      return E_INVALIDARG;
    }
    *out = id_.events;
    return S_OK;
  }

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return enumConnectionPoints(&events_, out);
  }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != id_.events) return CONNECT_E_NOCONNECTION;
    *out = &events_;
    events_.AddRef();
    return S_OK;
  }

 protected:
  // Runs a member of the dual interface: the library's thread only, nothing thrown crosses it.
  template <class F>
  HRESULT member(F&& body) noexcept {
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    return boundary([&] {
      std::forward<F>(body)();
      return S_OK;
    });
  }
  // The control's termination handler, run once when the last reference goes.
  virtual void terminate() noexcept {}

 private:
  ModuleLock lock_;
  ControlIdentity id_;
  ConnectionPoint events_;
  ComPtr<ITypeInfo> dispatchInfo_;
  ComPtr<ITypeInfo> classInfo_;
  std::atomic<long> refs_{1};
};

}  // namespace vestrano::win32
