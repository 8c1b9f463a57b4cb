#pragma once
// The simulated HMI runtime that hosts pages: it builds each page's form, runs the page's handlers
// in the order a host does, moves a simulated clock and delivers timer ticks and footer clicks.
// Nothing throws out of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "page/vestrano.h"
#include "platform/library.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_form.h"

namespace vestrano::sim {

class SimHost;

// The simulated clock runs to about 31,700 years: far from overflow, whatever timer interval is
// added to it, and exact as a double.
inline constexpr int64_t kClockHorizonMs = 1'000'000'000'000'000;

using PageId = int32_t;

// The panel's screen in pixels, and the host's twips per pixel on each axis.
struct SimScreen {
  int32_t width = 0;
  int32_t height = 0;
  float twipsPerPixelX = 15.0f;
  float twipsPerPixelY = 15.0f;
};
inline constexpr PageId kNoPage = 0;

// One live page: its form (with the panel inside) and its logic.
struct SimPage {
  PageId id = kNoPage;
  std::string name;
  std::unique_ptr<SimForm> form;
  std::unique_ptr<Vestrano> control;  // after form: it goes first
  std::vector<TimerControl*> timers;  // the form's timers, found once
};

class SimRuntime {
 public:
  // One per process: every page shares its Library.
  explicit SimRuntime(SimHost& host);
  // Terminates the pages still live, as a host closing down does.
  ~SimRuntime();
  SimRuntime(const SimRuntime&) = delete;
  SimRuntime& operator=(const SimRuntime&) = delete;

  SimHost& host() noexcept { return host_; }
  Library& library() noexcept { return library_; }
  const SimContext& context() const noexcept { return context_; }
  int64_t now() const noexcept { return clock_.now; }

  // The screen the pages are shown on: 1280 x 1024 until set. The pages learn the width from the
  // process variable, not from here, so a variable that disagrees shows as it would on a panel.
  SimScreen screen() const noexcept;
  // A height of 0 is the panels' own for 800, 1024 and 1280, and 3:4 of any other width.
  void setScreen(int32_t width, int32_t height = 0) noexcept;

  // Builds a page and runs its creation handler; the name is the one its journal lines carry.
  // kNoPage when the page cannot be built.
  PageId createPage(PageSettings settings = {}, std::string name = "Vestrano") noexcept;
  // The host sizes the page, then the page's resize handler runs. False for no such page.
  bool resize(PageId page, float width, float height) noexcept;
  bool show(PageId page) noexcept;
  // Runs the termination handler, then the page and its form go.
  bool terminate(PageId page) noexcept;
  // The operator clicks a footer key of the page.
  bool click(PageId page, int16_t key) noexcept;
  // Moves the clock on; every tick that falls due on the way is delivered, in time order (pages
  // in the order of their creation when ticks coincide). False, with the clock untouched, for a
  // negative step or one that would take the clock beyond kClockHorizonMs.
  bool advance(int64_t milliseconds) noexcept;
  // Moves the clock on to the next tick due and delivers it; with no timer running, by the
  // interval of the page design's timer. False, as for advance, beyond the horizon.
  bool tick() noexcept;
  // The interval of the page design's timer.
  static int64_t designTickMs() noexcept;
  // How many ticks advance(milliseconds) would deliver if no handler switched a timer; saturates.
  uint64_t ticksDue(int64_t milliseconds) const noexcept;
  // Timer running on the live pages now.
  size_t timersRunning() const noexcept;
  // Ticks delivered since the runtime was made.
  uint64_t ticksDelivered() const noexcept { return ticksDelivered_; }

  // Live pages in the order of their creation.
  std::vector<PageId> pages() const;
  // Pages terminated, with the state they ended in; the most recent kTerminatedKept of them.
  static constexpr size_t kTerminatedKept = 8;
  const std::vector<std::unique_ptr<SimPage>>& terminatedPages() const noexcept { return terminated_; }
  SimPage* page(PageId id) noexcept;
  const SimPage* page(PageId id) const noexcept;

 private:
  void event(const SimPage& page, std::string_view handler, std::optional<int16_t> key = std::nullopt);

  SimHost& host_;
  SimClock clock_;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  Library library_;
  SimContext context_;
  std::vector<std::unique_ptr<SimPage>> pages_;
  std::vector<std::unique_ptr<SimPage>> terminated_;
  PageId nextId_ = 1;
  uint64_t ticksDelivered_ = 0;
};

}  // namespace vestrano::sim
