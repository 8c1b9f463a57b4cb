#pragma once
// A control's form in this server: its surface and its contained controls, built from its design
// table. The plain kinds are ours; every other kind is created by its ProgID and sited in a site
// of ours. Draws the whole control, in the design's stacking order, into any device context.
#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/form.h"
#include "win32/control/composition.h"
#include "win32/control/plain.h"
#include "win32/control/site.h"
#include "win32/win32_form.h"

namespace vestrano::win32 {

class ControlForm final : public Form, public SiteOwner {
 public:
  // settings: the file that may override ProgIDs; onTimer: the design's timer switched on (its
  // interval in ms) or off (0).
  ControlForm(Text name, const DesignTable& design, Text settings, std::function<void(int32_t)> onTimer);
  ~ControlForm() override;
  ControlForm(const ControlForm&) = delete;
  ControlForm& operator=(const ControlForm&) = delete;

  // Creates the contained controls; one that cannot be created fails every later use of it.
  void createControls();
  // The contained controls are closed and released.
  void closeControls() noexcept;
  // The container's own window: contained controls become active in it; none deactivates them.
  void setWindow(HWND window);
  // The host's ambients; the contained controls hear of those that changed.
  void setAmbients(ComPtr<IFontDisp> font, bool rightToLeft, bool userMode, bool notify);
  // Told once for every change of what the control shows (for the view's advise sink).
  void onViewChange(std::function<void()> changed) { viewChanged_ = std::move(changed); }
  void ambientChanged(DISPID id) noexcept;

  ObjectRef surface() override { return surface_; }
  ObjectRef control(TextView name, int16_t index = kNoIndex) override;
  // The contained control's own object, or none (a plain kind, or not created).
  IUnknown* comControl(TextView name, int16_t index = kNoIndex) const;

  // The control's own size in twips, as the logic set it.
  float width() const { return surface_->width(); }
  float height() const { return surface_->height(); }
  SIZE pixelSize();
  void draw(HDC dc, POINT origin);

  // SiteOwner
  HWND ownerWindow() override { return window_; }
  float twipsPerPixelX() override { return pitch_.x; }
  float twipsPerPixelY() override { return pitch_.y; }
  ComPtr<IFontDisp> ambientFont() override;
  bool rightToLeft() override { return rightToLeft_; }
  bool userMode() override { return userMode_; }
  std::vector<ComPtr<IUnknown>> containedObjects() override;
  void enableModeless(bool enable) override {
    if (onModeless_) onModeless_(enable);
  }
  // What a contained control's modal state is passed on to.
  void setModelessHandler(std::function<void(bool)> handler) { onModeless_ = std::move(handler); }
  void childUIActivated() override {
    if (onChildUIActive_) onChildUIActive_();
  }
  void childActiveObject(IOleInPlaceActiveObject* active) override {
    if (onChildActiveObject_) onChildActiveObject_(active);
  }
  // What a contained control's UI activation and its active object are passed on to.
  void setUIHandlers(std::function<void()> activated, std::function<void(IOleInPlaceActiveObject*)> active) {
    onChildUIActive_ = std::move(activated);
    onChildActiveObject_ = std::move(active);
  }
  void windowsChanged() override {
    if (!activatingAll_) composition_.arrange();
  }

 private:
  struct Entry {
    const DesignControl* design;
    std::shared_ptr<PlainControl> plain;
    ComPtr<Site> site;
    ObjectRef object;
    std::optional<Failure> failure;
  };
  const Entry* find(TextView name, int16_t index) const;
  POINT originOf(const Entry& e, POINT origin) const;
  // A model marked part of what it shows as changed: that part of the window is drawn again.
  void dirty(const controls::ControlModel& control, const controls::Area& area);
  // The one way a change reaches the screen: r, in the window's pixels, is drawn again.
  void invalidate(const RECT& r);

  const DesignTable& design_;
  Text settings_;
  std::function<void(int32_t)> onTimer_;
  std::shared_ptr<Surface> surface_;
  std::vector<Entry> entries_;
  HWND window_ = nullptr;
  controls::Pitch pitch_;
  ComPtr<IFontDisp> font_;
  ComPtr<IFontDisp> ownFont_;
  bool rightToLeft_ = false;
  bool userMode_ = true;
  std::function<void(bool)> onModeless_;
  std::function<void()> onChildUIActive_;
  std::function<void(IOleInPlaceActiveObject*)> onChildActiveObject_;
  Composition composition_;
  // While every contained control is activated in a new window, the windows are arranged once
  // at the end rather than after each: each arrangement moves every sibling again.
  bool activatingAll_ = false;
  std::function<void()> viewChanged_;
};

}  // namespace vestrano::win32
