#pragma once
// What a put on one of our own controls changed on the screen: the control's rectangle before and
// after, in twips relative to its container, or none where it was or is not shown.
#include <functional>
#include <optional>

namespace vestrano::win32 {

struct TwipRect {
  float left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TwipRect&) const = default;
};

using ChangeListener =
    std::function<void(const std::optional<TwipRect>& before, const std::optional<TwipRect>& after)>;

}  // namespace vestrano::win32
