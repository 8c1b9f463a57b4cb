// The interval timer: the model holds its members, the simulated clock its ticks.
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

// --- TimerControl ---

TimerControl::TimerControl(const DesignControl& design, const SimContext& context)
    : SimControl(design, context) {}

void TimerControl::timerChanged(const controls::ControlModel&) { nextDue_ = context_.clock.now + interval(); }

}  // namespace vestrano::sim
