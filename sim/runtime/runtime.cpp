/*
 * Runs pages of the simulated control against one shared clock, which advance moves. createPage
 * builds a page and initialises it; resize, show, click and terminate find it by its id, journal
 * the event and then run its handler, so whatever the handler journals follows its event. advance
 * takes the clock from one due tick to the next, while tick and ticksDue work from the same due
 * times. The journal reads the clock through a pointer, attached in the constructor and taken back
 * in the destructor.
 */
#include "sim/runtime/runtime.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/screen.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace {

std::string failureText(const std::exception& e) {
  if (const auto* f = dynamic_cast<const Failure*>(&e))
    return std::to_string(f->number()) + " " + toUtf8(f->description());
  return e.what();
}

}  // namespace

SimRuntime::SimRuntime(SimHost& host) : host_(host), library_(host), context_{host, library_, clock_} {
  host_.journal().attachClock(&clock_.now);
  setScreen(1280);
}

SimScreen SimRuntime::screen() const noexcept {
  const SimSettings& s = host_.settings();
  return {screenWidth_, screenHeight_, s.twipsPerPixelX > 0 ? s.twipsPerPixelX : 15.0f,
          s.twipsPerPixelY > 0 ? s.twipsPerPixelY : 15.0f};
}

// A height of 0 or less means the one known for the width, or else a 4:3 shape. The division comes
// first and rounds down: an unknown width of 1001 gives 250 * 3 = 750.
void SimRuntime::setScreen(int32_t width, int32_t height) noexcept {
  screenWidth_ = width;
  const int32_t known = screenHeightOf(width);
  screenHeight_ = height > 0 ? height : known > 0 ? known : width / 4 * 3;
}

// Pages go newest first, while the journal can still read the clock for their last events. The
// host outlives this object, so the journal must not keep a pointer to clock_.
SimRuntime::~SimRuntime() {
  while (!pages_.empty()) terminate(pages_.back()->id);
  terminated_.clear();
  host_.journal().attachClock(nullptr);
}

void SimRuntime::event(const SimPage& page, std::string_view handler, std::optional<int16_t> key) {
  EntryWriter entry =
      host_.journal().add(Operation::Event).object(std::string_view(page.name)).member(handler);
  if (key) entry.arg(Variant::integer(*key));
}

// The page lives on the heap, so the control's reference to the form and the pointers in timers
// stay good when its unique_ptr moves into pages_ and later into terminated_.
PageId SimRuntime::createPage(PageSettings settings, std::string name) noexcept {
  try {
    auto page = std::make_unique<SimPage>();
    page->id = nextId_;
    page->name = std::move(name);
    page->form = std::make_unique<SimForm>(vestranoDesign(), page->name, context_);
    // In the order of a COM host: created, its settings applied, then sited and initialised.
    page->control = std::make_unique<Vestrano>(library_, *page->form);
    page->control->applySettings(settings);
    for (const auto& c : page->form->controls())
      if (auto* t = dynamic_cast<TimerControl*>(c.get())) page->timers.push_back(t);
    SimPage& created = *pages_.emplace_back(std::move(page));
    // Counted up only once the page is in pages_, so a build that throws earlier leaves its id for
    // the next page.
    ++nextId_;
    event(created, "UserControl_Initialize");
    created.control->UserControl_Initialize();
    return created.id;
  } catch (const std::exception& e) {
    // Only a broken design or exhausted memory gets here; the host refuses the page.
    try {
      // Building this text can itself throw, and nothing may leave a noexcept function, hence the
      // inner try.
      host_.journal().add(Operation::Error).object("creating page: " + failureText(e));
    } catch (...) {
    }
    return kNoPage;
  }
}

bool SimRuntime::resize(PageId id, float width, float height) noexcept {
  SimPage* p = page(id);
  if (!p) return false;
  // Set before the handler runs, so that it finds the new size.
  p->form->surfaceState().setSize(width, height);
  event(*p, "UserControl_Resize");
  p->control->UserControl_Resize();
  return true;
}

bool SimRuntime::show(PageId id) noexcept {
  SimPage* p = page(id);
  if (!p) return false;
  event(*p, "UserControl_Show");
  p->control->UserControl_Show();
  return true;
}

bool SimRuntime::terminate(PageId id) noexcept {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if ((*it)->id != id) continue;
    event(**it, "UserControl_Terminate");
    (*it)->control->UserControl_Terminate();
    try {
      // At the limit the oldest terminated page is destroyed to make room, so the list does not
      // grow with every page closed.
      if (terminated_.size() == kTerminatedKept) terminated_.erase(terminated_.begin());
      terminated_.push_back(std::move(*it));
    } catch (...) {
      // Without memory to keep it, the page simply goes.
    }
    pages_.erase(it);
    return true;
  }
  return false;
}

bool SimRuntime::click(PageId id, int16_t key) noexcept {
  SimPage* p = page(id);
  if (!p) return false;
  event(*p, "Fußzeile_TasteClick", key);
  int16_t number = key;
  p->control->Fusszeile_TasteClick(number);
  return true;
}

// Refuses a negative step or one past the horizon, changing nothing; the test subtracts so that
// the sum cannot overflow. A step of 0 succeeds without delivering any tick.
bool SimRuntime::advance(int64_t milliseconds) noexcept {
  if (milliseconds < 0 || milliseconds > kClockHorizonMs - clock_.now) return false;
  if (milliseconds == 0) return true;
  const int64_t until = clock_.now + milliseconds;
  for (;;) {
    // The earliest tick due by then; a handler may switch any timer, so look again after each.
    SimPage* next = nullptr;
    TimerControl* timer = nullptr;
    // One past the end, so a tick due exactly at until still counts. The strict comparison below
    // gives a tie to the page created first, then to its first timer.
    int64_t when = until + 1;
    for (const auto& p : pages_) {
      for (TimerControl* t : p->timers) {
        if (const auto due = t->due(); due && *due < when) {
          when = *due;
          next = p.get();
          timer = t;
        }
      }
    }
    if (!next) break;
    // The clock must stand at the tick before the handler runs, because a timer changed there is
    // due one interval from now.
    clock_.now = when;
    timer->fired();
    ++ticksDelivered_;
    event(*next, "Timer_Timer");
    next->control->Timer_Timer();
  }
  clock_.now = until;
  return true;
}

int64_t SimRuntime::designTickMs() noexcept {
  for (const DesignControl& row : vestranoDesign().controls)
    if (row.kind == ControlKind::Timer) return row.interval;
  return 0;
}

// Counts as if no handler changed a timer. At time 0, with a first tick due at 300 and an interval
// of 300, a span of 1000 gives (1000 - 300) / 300 + 1 = 3. A span past the horizon is cut to it,
// where advance would refuse.
uint64_t SimRuntime::ticksDue(int64_t milliseconds) const noexcept {
  if (milliseconds <= 0) return 0;
  const int64_t until =
      milliseconds > kClockHorizonMs - clock_.now ? kClockHorizonMs : clock_.now + milliseconds;
  uint64_t n = 0;
  for (const auto& p : pages_)
    for (const TimerControl* t : p->timers)
      if (const auto due = t->due(); due && *due <= until) {
        const auto more = static_cast<uint64_t>((until - *due) / t->interval()) + 1;
        // Stops at the largest count instead of wrapping round.
        n = more > UINT64_MAX - n ? UINT64_MAX : n + more;
      }
  return n;
}

size_t SimRuntime::timersRunning() const noexcept {
  size_t n = 0;
  for (const auto& p : pages_)
    for (const TimerControl* t : p->timers) n += t->due().has_value();
  return n;
}

// Moves to the earliest due time, so every timer due at that moment fires. At least 1 ms is asked
// for, since advance(0) delivers nothing; with no timer running, the clock moves by the design's
// interval.
bool SimRuntime::tick() noexcept {
  std::optional<int64_t> next;
  for (const auto& p : pages_)
    for (const auto& c : p->form->controls())
      if (const auto* t = dynamic_cast<const TimerControl*>(c.get()))
        if (const auto due = t->due(); due && (!next || *due < *next)) next = due;
  return advance(next ? std::max<int64_t>(*next - clock_.now, 1) : designTickMs());
}

std::vector<PageId> SimRuntime::pages() const {
  std::vector<PageId> ids;
  for (const auto& p : pages_) ids.push_back(p->id);
  return ids;
}

// Gives null for an unknown id and for a terminated page, which has left pages_.
SimPage* SimRuntime::page(PageId id) noexcept {
  for (const auto& p : pages_)
    if (p->id == id) return p.get();
  return nullptr;
}

const SimPage* SimRuntime::page(PageId id) const noexcept {
  for (const auto& p : pages_)
    if (p->id == id) return p.get();
  return nullptr;
}

}  // namespace vestrano::sim
