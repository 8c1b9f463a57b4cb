#pragma once
// The live window: the runtime's pages on an X11 screen, following the real clock.
#include <cstdint>
#include <functional>
#include <string>

#include "sim/render/texts.h"

namespace vestrano::sim {

class SimRuntime;

// The window has the size of the runtime's screen.
struct WindowOptions {
  const TextTable* texts = nullptr;
  // Called before every advance of the runtime's clock, e.g. to re-read the process values.
  std::function<void()> beforeTick;
  // Closes the window by itself after this many real milliseconds; 0 waits for the operator.
  int64_t quitAfterMs = 0;
  // When given, moves the runtime's clock by the real milliseconds passed instead of the window:
  // a replay plays its log at its own speed.
  std::function<void(int64_t realMs)> advance = nullptr;
  // When given, the window's title, asked again after every step.
  std::function<std::string()> title = nullptr;
};

// DISPLAY names a display that can be opened.
bool displayAvailable();

// Shows the runtime's pages until the window is closed, Escape is pressed or quitAfterMs passes.
// A click on a footer key goes to the page as the footer's key click; a message box of the logic
// is drawn over the page and waits for OK or Enter. Returns 0, or 1 with a message on stderr when
// no display can be opened or the window cannot be drawn.
int runWindow(SimRuntime& runtime, const WindowOptions& options);

}  // namespace vestrano::sim
