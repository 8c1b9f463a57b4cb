#pragma once
// What both controls are as COM objects: their default dual interface served from the type
// library's information, IProvideClassInfo2 and the connection point of their event interface.
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include "win32/com.h"
#include "win32/connection_point.h"
#include "win32/modal_box.h"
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
    if (left == 0) finalRelease(refs_);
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
    // The system's type information trusts its arrays: none reaches it unchecked.
    if (count > 0 && (!names || !ids)) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
      if (!names[i]) return E_INVALIDARG;
    return DispGetIDsOfNames(dispatchInfo_.get(), names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argErr) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    if (HRESULT hr = checkDispParams(flags, params); FAILED(hr)) return hr;
    const Entry entry(*this);
    if (ended()) return E_UNEXPECTED;
    const HRESULT hr =
        dispatchInfo_->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception, argErr);
    // Our members take at most their one value: the argument at fault is that one.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && argErr && params->cArgs == 1)
      *argErr = 0;
    return hr;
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
    const Entry entry(*this);
    if (ended()) return E_UNEXPECTED;
    return boundary([&] {
      std::forward<F>(body)();
      return S_OK;
    });
  }
  // The control's termination handler, run once when the last reference goes.
  virtual void terminate() noexcept {}
  // True once the termination handler has run: nothing of the library runs for it any more.
  virtual bool ended() const noexcept { return false; }
  // Its windows, which another thread's last release asks to end it on its own thread.
  virtual HWND ownWindow() const noexcept { return nullptr; }

  // Every call from the host holds a reference for its duration, so that a Close or the last
  // Release made inside it (from a message box's loop, from an outside call) waits for the
  // outermost call to return; the termination then runs once.
  class Entry {
   public:
    explicit Entry(ControlBase& c) noexcept : c_(c) {
      c_.AddRef();
      ++c_.depth_;
      enterControl(&c_);
    }
    ~Entry() {
      leaveControl(&c_);
      if (--c_.depth_ == 0 && c_.closePending_) {
        c_.closePending_ = false;
        c_.terminate();
      }
      c_.Release();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ControlBase& c_;
  };
  // Close: at once, or when the outermost call from the host returns.
  void closeWhenIdle() noexcept {
    if (depth_ > 0) {
      closePending_ = true;
    } else {
      terminate();
    }
  }

  // The last reference went: the control ends on its own thread, then goes. Released on another
  // thread it is handed to its own thread's window, or kept when it has none (never freed under a
  // window of its own).
  void finalRelease(std::atomic<long>& refs) noexcept {
    if (Module::instance().checkThread() != S_OK) {
      HWND window = ownWindow();
      if (window) PostMessageW(window, kEndControlMessage, 0, 0);
      return;
    }
    // Held up meanwhile, so that references taken and dropped inside do not free it again.
    refs = 1;
    terminate();
    delete this;
  }

 private:
  static HRESULT checkDispParams(WORD flags, const DISPPARAMS* params) noexcept {
    if (!params) return E_INVALIDARG;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    // A property put takes its value and nothing else: no member of ours has an index.
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && params->cArgs != 1)
      return DISP_E_BADPARAMCOUNT;
    return S_OK;
  }

  ModuleLock lock_;
  int depth_ = 0;
  bool closePending_ = false;
  ControlIdentity id_;
  ConnectionPoint events_;
  ComPtr<ITypeInfo> dispatchInfo_;
  ComPtr<ITypeInfo> classInfo_;
  std::atomic<long> refs_{1};
};

}  // namespace vestrano::win32
