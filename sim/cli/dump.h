#pragma once
// The state dump of vestrano-sim: everything a run left behind, as JSON.
#include <string>

namespace vestrano::sim {

class SimRuntime;

// The screen state, the error reporter, every live page with its controls and panel, the
// reports, CloseMe count, message boxes, variable writes and values, and the journal.
std::string dumpState(const SimRuntime& runtime);

}  // namespace vestrano::sim
