#pragma once
// The plain kinds of the designs, which this library provides and draws itself: image, label,
// picture box and interval timer. Their members are reached by name, as the toolkit's are, and
// their container properties also by the extender's dispatch identifiers.
#include <windows.h>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/design.h"
#include "platform/host.h"
#include "win32/control/change.h"

namespace vestrano::win32 {

// A label's font: its size is all the logic changes.
class PlainFont final : public Object {
 public:
  explicit PlainFont(const FontDesign& design) : name_(design.name), bold_(design.bold), size_(design.size) {}
  Text typeName() const override { return u"Font"; }
  Variant get(TextView member, const Args& index = kNoArgs) override;
  void put(TextView member, const Variant& value, const Args& index = kNoArgs) override;

  const Text& name() const noexcept { return name_; }
  bool bold() const noexcept { return bold_; }
  float size() const noexcept { return size_; }
  // Told when a put changes the font; its label repaints.
  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  std::function<void()> changed_;
  Text name_;
  bool bold_;
  float size_;
};

class PlainControl final : public Object {
 public:
  // onTimer: switches the window timer of a timer on (interval in ms) or off (0).
  PlainControl(const DesignControl& design, float twipsPerPixelX, float twipsPerPixelY,
               std::function<void(int32_t)> onTimer = {});
  ~PlainControl() override;
  PlainControl(const PlainControl&) = delete;
  PlainControl& operator=(const PlainControl&) = delete;

  Text typeName() const override;
  Variant get(DispId id, const Args& index = kNoArgs) override;
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  Variant get(TextView member, const Args& index = kNoArgs) override;
  void put(TextView member, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(TextView member, const Variant& value, const Args& index = kNoArgs) override;

  const DesignControl& design() const noexcept { return design_; }
  float left() const noexcept { return left_; }
  float top() const noexcept { return top_; }
  float width() const noexcept { return width_; }
  float height() const noexcept { return height_; }
  bool visible() const noexcept { return visible_; }
  bool enabled() const noexcept { return enabled_; }

  // Draws the control into dc with its top-left corner at origin (pixels).
  void draw(HDC dc, POINT origin) const;
  // Told of every put that changes what is seen, and only of those.
  void setChangeListener(ChangeListener listener) { changed_ = std::move(listener); }

 private:
  // What a put can change of the control's look.
  struct Look {
    bool shown;
    TwipRect rect;
    std::optional<int32_t> backColor;
    Text caption;
    const Picture* picture;
    bool operator==(const Look&) const = default;
  };
  Look look() const;
  void tell(const Look& before) const;
  void putMember(TextView member, const Variant& value);

  ChangeListener changed_;
  DesignControl design_;
  float tppX_, tppY_;
  std::function<void(int32_t)> onTimer_;
  float left_, top_, width_, height_;
  bool visible_;
  std::optional<int32_t> backColor_;
  Text caption_;
  std::shared_ptr<PlainFont> font_;
  std::shared_ptr<Picture> picture_;
  bool enabled_ = false;  // a timer of the designs starts off
  int32_t interval_;
};

// Twips to whole pixels, floored: edges rather than lengths, so that controls that meet in twips
// meet on the screen. The allowance keeps a float product such as 1605 / 15 from falling short.
inline LONG pixelsOf(float twips, float twipsPerPixel) {
  return static_cast<LONG>(std::floor(twips / twipsPerPixel + 1e-3f));
}

// Renders an OLE picture into r.
void renderPicture(HDC dc, const Picture& picture, const RECT& r);

}  // namespace vestrano::win32
