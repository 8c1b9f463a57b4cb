// The interval timer: the model holds its members, the simulated clock its ticks.
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

// --- TimerControl ---

TimerControl::TimerControl(const DesignControl& design, const SimContext& context)
    : SimControl(design, context) {}

void TimerControl::store(Member member, const Variant& v, const Args& index) {
  // Counting starts when the timer is switched on or its interval changes; switching on a
  // running timer leaves it running as it was.
  const bool wasOn = enabled();
  SimControl::store(member, v, index);
  if (member == Member::Enabled && enabled() && !wasOn) nextDue_ = context_.clock.now + interval();
  if (member == Member::Interval) nextDue_ = context_.clock.now + interval();
}

}  // namespace vestrano::sim
