#pragma once
// What makes both classes ActiveX controls that a form host creates, sites, activates, sizes,
// shows, drives and destroys: IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IOleControl,
// IViewObject2, IPersistStreamInit and IPersistPropertyBag over the COM object of ControlBase, a
// window of their own as a child of the host's, a window timer, and their contained controls.
//
// The host's calls map onto the life-cycle handlers: creation runs once the contained controls
// exist (no site or ambient is needed); a change of the extent or of the rectangle's size runs
// the resize handler; becoming in-place active with a visible window, or visible again after a
// hide, runs the show handler; Close or the final release, whichever comes first, runs the
// termination handler once. Windowless activation and quick activation are refused: the timer
// needs a window.
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <cmath>
#include <optional>
#include <utility>

#include "win32/control/control_form.h"
#include "win32/control/progids.h"
#include "win32/control/view_snapshot.h"
#include "win32/control_base.h"

namespace vestrano::win32 {

// The handlers running at this moment, in every control of the library. A tick that arrives while
// one runs can only come from a modal loop inside it (a message box): it is dropped, so that the
// refresh never runs inside itself.
struct HandlerState {
  int running = 0;
  long droppedTicks = 0;
};
HandlerState& handlerState() noexcept;

// The window class of our controls; the window procedure calls back into the control.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual void onTimerMessage(UINT_PTR id) noexcept = 0;
  virtual void onPaint(HDC dc) noexcept = 0;
  // The window became visible or hidden, however the host made it (verb, ShowWindow, placement).
  virtual void onVisibility(bool visible) noexcept = 0;
  // The last reference went on another thread: the control ends here, on its own.
  virtual void onEndControl() noexcept = 0;
  // The user clicked into the window or gave it the focus.
  virtual void onUserActivation() noexcept = 0;
};
HWND createControlWindow(WindowOwner& owner, HWND parent, const RECT& r, bool visible);
// A hidden message-only window of the control's own: its timer and its end do not depend on the
// in-place window.
HWND createTimerWindow(WindowOwner& owner);
// The window, told nothing more of its control first.
void destroyControlWindow(HWND window) noexcept;
// The window class goes with the module: true when it was registered and is no more.
bool unregisterControlWindowClass() noexcept;

constexpr DWORD kControlMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                     OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

inline LONG himetricOfTwips(float twips) { return controls::himetricOfTwips(twips); }

template <class Interface>
class ActiveControl : public ControlBase<Interface>,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IOleInPlaceActiveObject,
                      public IOleControl,
                      public IViewObject2,
                      public IPersistStreamInit,
                      public IPersistPropertyBag,
                      public WindowOwner,
                      public ModalOwner {
  using Base = ControlBase<Interface>;

 public:
  ActiveControl(const ControlIdentity& id, Text name, const DesignTable& design)
      : Base(id),
        clsid_(id.clsid),
        settings_(settingsFileBeside(Module::instance().handle())),
        form_(std::move(name), design, settings_, [this](int32_t ms) { switchTimer(ms); }) {
    timerWindow_ = createTimerWindow(*this);
    form_.setModelessHandler([this](bool enable) { enableFrameModeless(enable); });
    form_.setUIHandlers([this] { uiActivate(); }, [this](IOleInPlaceActiveObject* a) { setActiveChild(a); });
    registerModalOwner(modalKey(), this);
    form_.createControls();
    form_.onViewChange([this] { viewChanged(); });
  }
  ~ActiveControl() override {
    unregisterModalOwner(modalKey());
    // No window of ours may outlive the control it points to.
    destroyControlWindow(window_);
    destroyControlWindow(timerWindow_);
  }

  ControlForm& form() noexcept { return form_; }
  const Text& settings() const noexcept { return settings_; }

  // IUnknown, one count for every interface
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IOleObject) {
      *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
      *out = static_cast<IOleInPlaceObject*>(this);
    } else if (iid == IID_IOleInPlaceActiveObject) {
      *out = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (iid == IID_IOleControl) {
      *out = static_cast<IOleControl*>(this);
    } else if (iid == IID_IViewObject || iid == IID_IViewObject2) {
      *out = static_cast<IViewObject2*>(this);
    } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
      *out = static_cast<IPersistStreamInit*>(this);
    } else if (iid == IID_IPersistPropertyBag) {
      *out = static_cast<IPersistPropertyBag*>(this);
    } else {
      return Base::QueryInterface(iid, out);
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) this->finalRelease(refs_);
    return static_cast<ULONG>(left);
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    return guarded([&] {
      site_ = site;
      if (site) readAmbients();
      return S_OK;
    });
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_.get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    return guarded([&] {
      // Inside a call of the host's (a message box's loop, an outside call) the end waits for it.
      this->closeWhenIdle();
      return S_OK;
    });
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent, LPCRECT rect) override {
    return guarded([&]() -> HRESULT {
      if (terminated_) return E_UNEXPECTED;
      switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
          return activate(active ? active : site_.get(), parent, rect);
        case OLEIVERB_UIACTIVATE:
          if (HRESULT hr = activate(active ? active : site_.get(), parent, rect); FAILED(hr)) return hr;
          return uiActivate();
        case OLEIVERB_HIDE:
          if (window_) ShowWindow(window_, SW_HIDE);
          visible_ = false;
          return S_OK;
        default:
          if (verb < 0) return E_NOTIMPL;
          // A verb we do not know runs the primary one.
          if (HRESULT hr = activate(active ? active : site_.get(), parent, rect); FAILED(hr)) return hr;
          return OLEOBJ_S_INVALIDVERB;
      }
    });
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** out) override { return OleRegEnumVerbs(clsid_, out); }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* out) override { return GetClassID(out); }
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* out) override {
    return OleRegGetUserType(clsid_, form, out);
  }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    return guarded([&] {
      // Whatever unit the host means, a different extent is a resize; the page keeps its own size.
      if (!hostExtent_ || hostExtent_->cx != size->cx || hostExtent_->cy != size->cy) {
        hostExtent_ = *size;
        run([&] { onResize(); });
        placeWindow();
      }
      return S_OK;
    });
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    return guarded([&] {
      *size = SIZEL{himetricOfTwips(form_.width()), himetricOfTwips(form_.height())};
      return S_OK;
    });
  }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_INVALIDARG;
    if (!adviseHolder_) {
      if (HRESULT hr = CreateOleAdviseHolder(adviseHolder_.out()); FAILED(hr)) return hr;
    }
    return adviseHolder_->Advise(sink, cookie);
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return adviseHolder_ ? adviseHolder_->EnumAdvise(out) : E_FAIL;
  }
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = aspect == DVASPECT_CONTENT ? kControlMiscStatus : 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    return guarded([&] {
      deactivate();
      return S_OK;
    });
  }
  STDMETHODIMP UIDeactivate() override {
    return guarded([&] {
      uiDeactivate();
      return S_OK;
    });
  }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_POINTER;
    return guarded([&] {
      position_ = POINT{pos->left, pos->top};
      const SIZE given{pos->right - pos->left, pos->bottom - pos->top};
      if (!hostRect_ || hostRect_->cx != given.cx || hostRect_->cy != given.cy) {
        hostRect_ = given;
        run([&] { onResize(); });
      }
      placeWindow();
      return S_OK;
    });
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  // Keys go to the contained control that is UI-active, if any.
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override {
    if (!msg) return E_INVALIDARG;
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    const typename Base::Entry entry(*this);
    if (terminated_ || !activeChild_) return S_FALSE;
    const ComPtr<IOleInPlaceActiveObject> child = activeChild_;
    return child->TranslateAccelerator(msg);
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) override {
    if (!info) return E_POINTER;
    info->cb = sizeof(CONTROLINFO);
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
  }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) override {
    return guarded([&] {
      readAmbients(false);
      form_.ambientChanged(id);
      return S_OK;
    });
  }
  STDMETHODIMP FreezeEvents(BOOL freeze) override {
    frozen_ += freeze ? 1 : (frozen_ > 0 ? -1 : 0);
    return S_OK;
  }

  // IViewObject2: the whole control scaled into the bounds, whatever their size (a design-time or
  // print host asks for others than the control's own).
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    return guarded([&] {
      if (viewFrozen_ && !snapshot_.empty()) {
        snapshot_.drawInto(dc, *bounds);
        return S_OK;
      }
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, bounds->left, bounds->top, bounds->right, bounds->bottom);
      const SIZE own = form_.pixelSize();
      const LONG w = bounds->right - bounds->left, h = bounds->bottom - bounds->top;
      if ((w == own.cx && h == own.cy) || own.cx <= 0 || own.cy <= 0) {
        form_.draw(dc, POINT{bounds->left, bounds->top});
      } else {
        // A world transform scales everything drawn, pictures and text too, in any mapping mode.
        SetGraphicsMode(dc, GM_ADVANCED);
        const XFORM scale{static_cast<FLOAT>(w) / static_cast<FLOAT>(own.cx),
                          0,
                          0,
                          static_cast<FLOAT>(h) / static_cast<FLOAT>(own.cy),
                          static_cast<FLOAT>(bounds->left),
                          static_cast<FLOAT>(bounds->top)};
        ModifyWorldTransform(dc, &scale, MWT_LEFTMULTIPLY);
        form_.draw(dc, POINT{0, 0});
      }
      RestoreDC(dc, saved);
      return S_OK;
    });
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  // A frozen view draws what it showed when frozen, and tells of changes only once thawed (a
  // banded print of it stays one picture). The cookie is the aspect's.
  STDMETHODIMP Freeze(DWORD aspect, LONG, void*, DWORD* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *cookie = DVASPECT_CONTENT;
    if (viewFrozen_) return VIEW_S_ALREADY_FROZEN;
    return guarded([&] {
      snapshot_.take(form_.pixelSize(), [&](HDC dc) { form_.draw(dc, POINT{0, 0}); });
      viewFrozen_ = true;
      changedWhileFrozen_ = false;
      return S_OK;
    });
  }
  STDMETHODIMP Unfreeze(DWORD cookie) override {
    if (!viewFrozen_ || cookie != DVASPECT_CONTENT) return OLE_E_NOCONNECTION;
    viewFrozen_ = false;
    snapshot_.reset();
    if (std::exchange(changedWhileFrozen_, false)) viewChanged();
    return S_OK;
  }
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
    viewSink_ = sink;
    viewAspects_ = aspects;
    viewFlags_ = flags;
    return S_OK;
  }
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
    if (aspects) *aspects = viewAspects_;
    if (flags) *flags = viewFlags_;
    if (sink) {
      *sink = viewSink_.get();
      if (*sink) (*sink)->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    return GetExtent(aspect, size);
  }

  // IPersistStreamInit and IPersistPropertyBag: nothing of ours is persisted.
  STDMETHODIMP GetClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = clsid_;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM stream) override {
    if (!stream) return E_POINTER;
    return initialise();
  }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return initialise(); }
  STDMETHODIMP Load(IPropertyBag* bag, IErrorLog*) override {
    if (!bag) return E_POINTER;
    return initialise();
  }
  STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) override { return S_OK; }

  // WindowOwner
  void onTimerMessage(UINT_PTR id) noexcept override {
    const typename Base::Entry entry(*this);
    checkVisibility();
    if (id != kRefreshTimer) return;
    HandlerState& state = handlerState();
    if (state.running > 0) {
      ++state.droppedTicks;
      return;
    }
    run([&] { onTick(); });
  }
  void onPaint(HDC dc) noexcept override {
    if (terminated_) return;
    try {
      form_.draw(dc, POINT{0, 0});
    } catch (...) {
      // nothing is drawn rather than anything thrown through the window procedure
    }
  }
  void onVisibility(bool visible) noexcept override {
    const typename Base::Entry entry(*this);
    if (!visible) {
      visible_ = false;
      watchVisibility(false);
    } else {
      checkVisibility();
    }
  }
  void onUserActivation() noexcept override {
    const typename Base::Entry entry(*this);
    uiActivate();
  }
  void onEndControl() noexcept override {
    if (refs_ != 0) return;
    refs_ = 1;
    terminate();
    delete this;
  }

  // ModalOwner
  HWND modalOwnerWindow() noexcept override {
    if (window_) return GetAncestor(window_, GA_ROOT);
    HWND w = nullptr;
    if (frame_ && SUCCEEDED(frame_->GetWindow(&w)) && w) return GetAncestor(w, GA_ROOT);
    if (inPlaceSite_ && SUCCEEDED(inPlaceSite_->GetWindow(&w)) && w) return GetAncestor(w, GA_ROOT);
    return nullptr;
  }
  bool enableFrameModeless(bool enable) noexcept override {
    if (!frame_) return false;
    frame_->EnableModeless(enable ? TRUE : FALSE);
    return true;
  }

 protected:
  virtual void onResize() noexcept {}
  virtual void onShow() noexcept {}
  virtual void onTick() noexcept {}
  // The termination handler; the contained controls still exist while it runs.
  virtual void onTerminate() noexcept {}

  // Runs a life-cycle handler of the logic, counted as running; none once the control has ended.
  template <class F>
  void run(F&& handler) noexcept {
    if (terminated_) return;
    ++handlerState().running;
    std::forward<F>(handler)();
    --handlerState().running;
  }

  // The view's sink hears of every change of what the control shows.
  void viewChanged() noexcept {
    if (viewFrozen_) {
      changedWhileFrozen_ = true;
      return;
    }
    if (!viewSink_ || !(viewAspects_ & DVASPECT_CONTENT)) return;
    const ComPtr<IAdviseSink> sink = viewSink_;
    if (viewFlags_ & ADVF_ONLYONCE) viewSink_ = ComPtr<IAdviseSink>();
    sink->OnViewChange(DVASPECT_CONTENT, -1);
  }

  // Runs once, at Close or at the final release, whichever comes first.
  void terminate() noexcept final {
    if (terminated_) return;
    ++handlerState().running;
    onTerminate();
    --handlerState().running;
    terminated_ = true;
    switchTimer(0);
    deactivate();
    form_.closeControls();
    if (adviseHolder_) adviseHolder_->SendOnClose();
    adviseHolder_ = ComPtr<IOleAdviseHolder>();
    viewSink_ = ComPtr<IAdviseSink>();
    site_ = ComPtr<IOleClientSite>();
  }

 private:
  bool ended() const noexcept override { return terminated_; }
  HWND ownWindow() const noexcept override { return timerWindow_; }
  const void* modalKey() noexcept { return static_cast<const void*>(static_cast<Base*>(this)); }

  template <class F>
  HRESULT guarded(F&& body) noexcept {
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    const typename Base::Entry entry(*this);
    return boundary(std::forward<F>(body));
  }

  HRESULT initialise() {
    if (initialised_) return CO_E_ALREADYINITIALIZED;
    initialised_ = true;
    return S_OK;
  }

  // Visible is shown on the screen: the window and every window it lies in. One that is shown
  // while a window it lies in is hidden is watched until that one is shown too, since Windows
  // tells a child nothing when its parent is shown.
  void checkVisibility() noexcept {
    if (!window_ || terminated_) return;
    if (IsWindowVisible(window_)) {
      watchVisibility(false);
      becameVisible();
      return;
    }
    visible_ = false;
    if (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) watchVisibility(true);
  }
  // The watch's timer is set and killed only when it changes: each is a call to the window
  // system's server, many times the cost of a refresh.
  void watchVisibility(bool on) noexcept {
    if (on == watching_ || !timerWindow_) return;
    if (on) {
      watching_ = SetTimer(timerWindow_, kVisibilityTimer, kVisibilityWatchMs, nullptr) != 0;
    } else {
      watching_ = false;
      KillTimer(timerWindow_, kVisibilityTimer);
    }
  }

  // The show handler, on every change from hidden to visible.
  void becameVisible() {
    if (visible_ || !window_ || terminated_) return;
    visible_ = true;
    run([&] { onShow(); });
  }

  // notify: the contained controls hear of the ambients that changed.
  void readAmbients(bool notify = true) {
    ComPtr<IDispatch> ambients;
    ComPtr<IFontDisp> font;
    bool rightToLeft = false;
    bool userMode = true;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDispatch, ambients.outVoid()))) {
      VARIANT v;
      VariantInit(&v);
      DISPPARAMS none{};
      if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_FONT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v,
                                     nullptr, nullptr)) &&
          v.vt == VT_DISPATCH && v.pdispVal)
        v.pdispVal->QueryInterface(IID_IFontDisp, font.outVoid());
      VariantClear(&v);
      if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_RIGHTTOLEFT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v,
                                     nullptr, nullptr)) &&
          v.vt == VT_BOOL)
        rightToLeft = v.boolVal == VARIANT_TRUE;
      VariantClear(&v);
      if (SUCCEEDED(ambients->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v,
                                     nullptr, nullptr)) &&
          v.vt == VT_BOOL)
        userMode = v.boolVal != VARIANT_FALSE;
      VariantClear(&v);
    }
    // Missing ambients: the design's font for every control, left to right, user mode.
    form_.setAmbients(font, rightToLeft, userMode, notify);
  }

  HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT rect) {
    if (terminated_) return E_UNEXPECTED;
    if (!window_) {
      if (!site) return E_UNEXPECTED;
      ComPtr<IOleInPlaceSite> inPlace;
      if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, inPlace.outVoid()))) return E_NOINTERFACE;
      if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
      if (HRESULT hr = inPlace->OnInPlaceActivate(); FAILED(hr)) return hr;
      inPlaceSite_ = inPlace;
      HWND hostWindow = nullptr;
      if (FAILED(inPlace->GetWindow(&hostWindow)) || !hostWindow) hostWindow = parent;
      ComPtr<IOleInPlaceFrame> frame;
      ComPtr<IOleInPlaceUIWindow> document;
      RECT pos = rect ? *rect : RECT{};
      RECT clip = pos;
      OLEINPLACEFRAMEINFO info{};
      info.cb = sizeof info;
      if (SUCCEEDED(inPlace->GetWindowContext(frame.out(), document.out(), &pos, &clip, &info))) {
        frame_ = frame;
        document_ = document;
        const SIZE given{pos.right - pos.left, pos.bottom - pos.top};
        if (!hostRect_ || hostRect_->cx != given.cx || hostRect_->cy != given.cy) {
          hostRect_ = given;
          run([&] { onResize(); });
        }
      }
      position_ = POINT{pos.left, pos.top};
      const SIZE own = form_.pixelSize();
      window_ = createControlWindow(*this, hostWindow,
                                    RECT{pos.left, pos.top, pos.left + own.cx, pos.top + own.cy}, false);
      if (!window_) return HRESULT_FROM_WIN32(GetLastError());
      form_.setWindow(window_);
    }
    if (!visible_) {
      // The window's own notice runs the show handler; a window already visible is seen here.
      ShowWindow(window_, SW_SHOWNA);
      checkVisibility();
    }
    return S_OK;
  }

  // UI-active: the host's site and frame hear of it, and the window has the focus.
  HRESULT uiActivate() noexcept {
    if (terminated_ || !window_ || !inPlaceSite_) return E_UNEXPECTED;
    if (uiActive_) return S_OK;
    uiActive_ = true;
    const ComPtr<IOleInPlaceSite> site = inPlaceSite_;
    site->OnUIActivate();
    auto* self = static_cast<IOleInPlaceActiveObject*>(this);
    if (frame_) frame_->SetActiveObject(self, nullptr);
    if (document_) document_->SetActiveObject(self, nullptr);
    HWND focus = GetFocus();
    if (window_ && focus != window_ && !IsChild(window_, focus)) SetFocus(window_);
    return S_OK;
  }

  void uiDeactivate() noexcept {
    if (!uiActive_) return;
    uiActive_ = false;
    setActiveChild(nullptr);
    if (frame_) frame_->SetActiveObject(nullptr, nullptr);
    if (document_) document_->SetActiveObject(nullptr, nullptr);
    if (const ComPtr<IOleInPlaceSite> site = inPlaceSite_) site->OnUIDeactivate(FALSE);
  }

  // The contained control that takes the keys; the one before it is UI-deactivated.
  void setActiveChild(IOleInPlaceActiveObject* active) noexcept {
    if (activeChild_.get() == active) return;
    const ComPtr<IOleInPlaceActiveObject> before =
        std::exchange(activeChild_, ComPtr<IOleInPlaceActiveObject>(active));
    ComPtr<IOleInPlaceObject> inPlace;
    if (before && SUCCEEDED(before->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
      inPlace->UIDeactivate();
  }

  // The contained controls are deactivated before their windows' parent goes.
  void deactivate() noexcept {
    if (!window_) return;
    uiDeactivate();
    form_.setWindow(nullptr);
    HWND window = std::exchange(window_, nullptr);
    visible_ = false;
    watchVisibility(false);
    DestroyWindow(window);
    frame_ = ComPtr<IOleInPlaceFrame>();
    document_ = ComPtr<IOleInPlaceUIWindow>();
    if (ComPtr<IOleInPlaceSite> site = std::move(inPlaceSite_)) site->OnInPlaceDeactivate();
  }

  // The window takes the rectangle the host gives. The host is asked once
  // for each size of the control's own that differs from its rectangle, never again for the same
  // one, so a host that answers with a rectangle of its choice settles the negotiation.
  void placeWindow() {
    if (!window_) return;
    const SIZE own = form_.pixelSize();
    const SIZE given = hostRect_ ? *hostRect_ : own;
    MoveWindow(window_, position_.x, position_.y, given.cx, given.cy, TRUE);
    if (!inPlaceSite_ || !hostRect_ || (hostRect_->cx == own.cx && hostRect_->cy == own.cy)) return;
    if (askedSize_ && askedSize_->cx == own.cx && askedSize_->cy == own.cy) return;
    askedSize_ = own;
    const RECT r{position_.x, position_.y, position_.x + own.cx, position_.y + own.cy};
    ComPtr<IOleInPlaceSite> site = inPlaceSite_;
    site->OnPosRectChange(&r);
  }

  void switchTimer(int32_t ms) {
    timerInterval_ = ms;
    if (!timerWindow_) return;
    if (ms > 0 && !terminated_) {
      SetTimer(timerWindow_, kRefreshTimer, static_cast<UINT>(ms), nullptr);
    } else {
      KillTimer(timerWindow_, kRefreshTimer);
    }
  }

  static constexpr UINT_PTR kRefreshTimer = 1, kVisibilityTimer = 2;
  static constexpr UINT kVisibilityWatchMs = 100;

  CLSID clsid_;
  Text settings_;
  ControlForm form_;
  ComPtr<IOleClientSite> site_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleInPlaceFrame> frame_;
  ComPtr<IOleInPlaceUIWindow> document_;
  ComPtr<IOleInPlaceActiveObject> activeChild_;
  bool uiActive_ = false;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
  HWND window_ = nullptr;
  HWND timerWindow_ = nullptr;
  POINT position_{};
  std::optional<SIZE> askedSize_;
  std::optional<SIZEL> hostExtent_;
  std::optional<SIZE> hostRect_;
  bool visible_ = false;
  bool watching_ = false;
  bool terminated_ = false;
  bool initialised_ = false;
  bool viewFrozen_ = false;
  bool changedWhileFrozen_ = false;
  ViewSnapshot snapshot_;
  int frozen_ = 0;
  int32_t timerInterval_ = 0;
  std::atomic<long> refs_{1};
};

}  // namespace vestrano::win32
