#pragma once
// How a form's contained controls reach the screen on Windows. The windows of the foreign controls
// are stacked as the design stacks them, whatever order they were made in (each new child window
// lands at the bottom of its siblings). Each of our own controls that the design puts inside a
// foreign control is shown by a small window of ours inside that control's window: the container's
// window clips its children, so nothing drawn on the container's own surface could appear there.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "win32/com.h"
#include "win32/control/plain.h"
#include "win32/control/site.h"

namespace vestrano::win32 {

// Our control shown in the window of the foreign control that contains it, over that control's
// own look and clipped to it.
class Overlay final {
 public:
  Overlay(const PlainControl& plain, Site& container, float twipsPerPixelX, float twipsPerPixelY);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  const PlainControl& plain() const noexcept { return plain_; }
  const Site& container() const noexcept { return *container_.get(); }
  HWND window() const noexcept { return window_; }
  // Made in the container's window once it has one, placed where the control stands, shown or
  // hidden with it; a new place or visibility repaints what it uncovers.
  void sync();
  void invalidate() const;
  void paint(HDC dc) const;
  void forget() noexcept { window_ = nullptr; }

 private:
  RECT rectInContainer() const;

  const PlainControl& plain_;
  ComPtr<Site> container_;
  float tppX_, tppY_;
  HWND window_ = nullptr;
};

// A foreign control that contains overlays, as the logic reaches it: every put and call goes to the
// control, and afterwards the overlays inside it are repainted over its new look. Its window may
// clip its children, so its own repaint need not reach them.
class OverlaidControl final : public Object {
 public:
  OverlaidControl(ObjectRef control, std::function<void()> changed)
      : control_(std::move(control)), changed_(std::move(changed)) {}
  Text typeName() const override { return control_->typeName(); }
  Variant get(DispId id, const Args& index = kNoArgs) override { return control_->get(id, index); }
  Variant get(TextView name, const Args& index = kNoArgs) override { return control_->get(name, index); }
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override {
    control_->put(id, value, index);
    changed_();
  }
  void put(TextView name, const Variant& value, const Args& index = kNoArgs) override {
    control_->put(name, value, index);
    changed_();
  }
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override {
    control_->putRef(id, value, index);
    changed_();
  }
  void putRef(TextView name, const Variant& value, const Args& index = kNoArgs) override {
    control_->putRef(name, value, index);
    changed_();
  }
  Variant invoke(TextView name, Args& args) override {
    Variant result = control_->invoke(name, args);
    changed_();
    return result;
  }

 private:
  ObjectRef control_;
  std::function<void()> changed_;
};

class Composition final {
 public:
  Composition(float twipsPerPixelX, float twipsPerPixelY) : tppX_(twipsPerPixelX), tppY_(twipsPerPixelY) {}

  // In the design's order, bottom to top.
  void addWindowed(Site& site) { windowed_.emplace_back(&site); }
  void addContained(const PlainControl& plain, Site& container);
  // True when the control is shown by an overlay, not on the form's surface.
  bool contains(const PlainControl& plain) const;
  // True when overlays lie inside the foreign control.
  bool containsOverlays(const Site& container) const;

  // After a contained control's window was made or destroyed: the stacking restored, the
  // overlays made in their containers' new windows.
  void arrange();
  // One of the overlays' controls changed what is seen.
  void changed(const PlainControl& plain);
  // The foreign control may look different: the overlays inside it repaint over it.
  void containerChanged(const Site& container);
  void clear() noexcept;

 private:
  void restack();

  float tppX_, tppY_;
  std::vector<ComPtr<Site>> windowed_;
  std::vector<std::unique_ptr<Overlay>> overlays_;
};

// The symbol windows' class goes with the module, once no window of ours is left.
bool unregisterOverlayWindowClass() noexcept;

}  // namespace vestrano::win32
