#pragma once
// A contained control in a site of ours: created by its ProgID, sited (client site, in-place site,
// control site, ambient properties), placed through the extender's Left, Top, Width, Height and
// Visible in twips, activated in its container's window, drawn on demand, closed at the end.
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <vector>

#include "platform/design.h"
#include "platform/object.h"
#include "win32/com.h"
#include "win32/module.h"

namespace vestrano::win32 {

// What the sites see of the control that contains them.
class SiteOwner {
 public:
  virtual ~SiteOwner() = default;
  // The container's window, or none while it is not in-place active.
  virtual HWND ownerWindow() = 0;
  virtual float twipsPerPixelX() = 0;
  virtual float twipsPerPixelY() = 0;
  // The ambients the contained controls get: the container's font and reading order.
  virtual ComPtr<IFontDisp> ambientFont() = 0;
  virtual bool rightToLeft() = 0;
  // A contained control's window was made or destroyed: the design's stacking is restored.
  virtual void windowsChanged() {}
  // The container's own user mode, as its host says it (true without one).
  virtual bool userMode() = 0;
  // The contained controls' objects, for the container the sites give.
  virtual std::vector<ComPtr<IUnknown>> containedObjects() = 0;
  // A modal state of a contained control, passed on to the container's own frame.
  virtual void enableModeless(bool enable) = 0;
  // A contained control became UI-active (the container becomes UI-active too), or told its frame
  // which object of it takes the keys (none: it no longer does).
  virtual void childUIActivated() = 0;
  virtual void childActiveObject(IOleInPlaceActiveObject* active) = 0;
};

// The site is also the contained control's in-place frame and document window: no menus, tools or
// borders, its window the container's.
class Site final : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleControlSite,
                   public IDispatch,
                   public IOleInPlaceFrame {
 public:
  Site(SiteOwner& owner, const DesignControl& design);
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  // Creates the control, with its runtime licence key when it has one, and sites it; throws
  // Failure when it cannot be created.
  void create(const Text& progId, const Text& licenceKey = Text());
  // In-place activates a visible control once the container has a window; hides an invisible one.
  void activate();
  // The container's window goes: an active control leaves it first, to come back in the next one.
  void deactivate() noexcept;
  // Hands the extender's place to an active control.
  void place();
  // Close, unsite, release: the control goes.
  void close() noexcept;
  void ambientChanged(DISPID id) noexcept;

  // The extender: twips relative to the container.
  Variant extender(DispId id) const;
  void setExtender(DispId id, const Variant& value);
  IDispatch* dispatch() const noexcept { return dispatch_.get(); }
  IUnknown* control() const noexcept { return object_.get(); }
  const DesignControl& design() const noexcept { return design_; }
  bool visible() const noexcept { return visible_; }
  RECT pixelRect() const;
  // The active control's own window, or none.
  HWND window() const;

  void draw(HDC dc, POINT origin) const;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override;
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override;
  STDMETHODIMP GetContainer(IOleContainer** out) override;
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow, IOleInPlaceSite
  STDMETHODIMP GetWindow(HWND* out) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
  // IOleControlSite: nothing of ours depends on these; the container keeps the control's place.
  STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
  STDMETHODIMP GetExtendedControl(IDispatch** out) override;
  STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }
  // IDispatch: the ambient properties
  STDMETHODIMP GetTypeInfoCount(UINT* n) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;
  // IOleInPlaceUIWindow, IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) override;
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) override;
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~Site() = default;
  Text displayName() const;
  void adoptExtent() const;
  void applyDesign();

  ModuleLock lock_;  // a foreign control may hold its site after the page has gone
  SiteOwner& owner_;
  DesignControl design_;
  float left_, top_;
  mutable float width_, height_;  // the control's own extent when it sizes itself
  bool visible_;
  ComPtr<IOleObject> object_;
  ComPtr<IDispatch> dispatch_;
  ComPtr<IOleInPlaceObject> inPlace_;
  bool active_ = false;
  long refs_ = 1;
};

// A contained control as the logic sees it: the extender's members here, every other member the
// control's own, through its IDispatch.
class ContainedControl final : public Object {
 public:
  ContainedControl(ComPtr<Site> site, ObjectRef control)
      : site_(std::move(site)), control_(std::move(control)) {}
  Text typeName() const override { return control_->typeName(); }
  Variant get(DispId id, const Args& index = kNoArgs) override;
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  Variant get(TextView name, const Args& index = kNoArgs) override;
  void put(TextView name, const Variant& value, const Args& index = kNoArgs) override;
  // The extender's members are values, never objects: a reference assignment is the control's.
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override {
    control_->putRef(id, value, index);
  }
  void putRef(TextView name, const Variant& value, const Args& index = kNoArgs) override {
    control_->putRef(name, value, index);
  }
  Variant invoke(TextView name, Args& args) override { return control_->invoke(name, args); }

 private:
  ComPtr<Site> site_;
  ObjectRef control_;
};

// The extender's dispatch identifier for a name, or 0 when the name is none of its.
DispId extenderIdOf(TextView name) noexcept;

}  // namespace vestrano::win32
