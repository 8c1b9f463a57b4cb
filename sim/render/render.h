#pragma once
// The renderer: draws the live pages of a simulated runtime as the HMI host would show them.
#include <cstdint>
#include <optional>

#include "platform/text.h"
#include "sim/render/canvas.h"
#include "sim/render/texts.h"

namespace vestrano::sim {

class Helpers;
class SimRuntime;

struct RenderOptions {
  const TextTable* texts = nullptr;  // resolves "@" keys; without a table a key shows as itself
  const Text* messageBox = nullptr;  // drawn as a modal box with an OK button over everything
  // Kept by a caller that draws many frames, so its glyphs are rendered once; else one per frame.
  Font* font = nullptr;
  // Kept the same way: threads that share out the copy of a screen-sized picture.
  Helpers* helpers = nullptr;
};

// Every live page at (0, 0) at its size in pixels, in creation order, each control clipped to
// its container and everything to the runtime's screen. Throws std::runtime_error when no font
// is found.
Canvas renderScreen(const SimRuntime& runtime, const RenderOptions& options = {});
// The same into a canvas that takes the screen's size: a caller that draws frame after frame
// keeps one and its memory. Whatever the canvas held before is drawn over entirely.
void renderScreen(const SimRuntime& runtime, Canvas& canvas, const RenderOptions& options = {});

// Where footer key 1 to 12 lies inside the footer's band (screen pixels): equal widths, small gaps.
Rect footerKeyRect(const Rect& band, int key) noexcept;
// The footer key under a screen pixel of the topmost page there, or nothing when the pixel is not
// on a key or another control lies over it.
std::optional<int16_t> footerKeyAt(const SimRuntime& runtime, int32_t x, int32_t y);
// The same with the page the key belongs to, for delivering the click.
struct FooterHit {
  int32_t page = 0;  // a PageId
  int16_t key = 0;
};
std::optional<FooterHit> footerHitAt(const SimRuntime& runtime, int32_t x, int32_t y);

Rect messageBoxRect(int32_t screenWidth, int32_t screenHeight) noexcept;
Rect messageBoxOkButton(int32_t screenWidth, int32_t screenHeight) noexcept;

}  // namespace vestrano::sim
