// Any bytes as a scenario script: steps the runner can perform, or one InputError that names the
// file and the line and quotes only a bounded part of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/cli/scenario.h"
#include "sim/cli/values.h"

namespace {

// Fixed text, the place and at most two excerpts of the line.
constexpr size_t kMessageBound = 400;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestrano::sim;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const Scenario scenario = parseScenario(bytes, "fuzz.txt");
    int line = 0;
    for (const Step& step : scenario.steps) {
      check(step.line > line);
      line = step.line;
      switch (step.command) {
        case Command::Tick:
          check(step.number >= 0 && step.number <= kMaxTicks);
          break;
        case Command::Advance:
          check(step.number >= 0 && step.number <= kMaxAdvanceMs);
          break;
        case Command::Page:
          check(step.number >= 1);
          break;
        case Command::Resize:
          check(step.width >= 0 && step.height >= 0);
          break;
        default:
          break;
      }
    }
  } catch (const InputError& e) {
    const std::string_view what = e.what();
    check(what.starts_with("fuzz.txt:"));
    check(what.size() <= kMessageBound);
  }
  return 0;
}
