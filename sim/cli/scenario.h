#pragma once
// Scenario scripts for vestrano-sim: one command per line, parsed whole before anything runs.
//   create
//   show
//   set Ch1.T_diagnose2<.mb_temp_ist> 3
//   tick 2
//   snapshot red.png
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/vestrano.h"
#include "platform/variant.h"
#include "sim/runtime/faults.h"
#include "sim/runtime/runtime.h"

namespace vestrano::sim {

class TextTable;

enum class Command : uint8_t {
  Set,
  Remove,
  Fail,
  Env,
  Unenv,
  Width,
  Values,
  Create,
  Page,
  Resize,
  Show,
  Terminate,
  Tick,
  Advance,
  Click,
  Snapshot,
  Dump,
  Echo,
  Lift,
  Record,
};

// One step moves the clock at most to its horizon from the start.
inline constexpr int64_t kMaxAdvanceMs = kClockHorizonMs;
// What one run may ask for, so that any script plays in bounded time and memory: the timer ticks
// delivered in all (each page's refresh counts; a few seconds of a run with a report on every
// refresh), the pages live at once (about 50 KB each), the faults armed at once and the steps of
// a script (about 350 bytes each once parsed, where a line may be 5).
inline constexpr int64_t kMaxTicks = 1'000'000;
inline constexpr size_t kMaxSteps = 100'000;
inline constexpr size_t kMaxLivePages = 64;
inline constexpr size_t kMaxFaults = 1024;

struct Step {
  Command command{};
  int line = 0;
  std::string written;  // the line as written, for the log
  Text name;            // variable or environment name
  Variant value;        // set: the value; env: the text; fail: the description
  std::string text;     // file name, or what echo prints
  int64_t number = 0;   // count, milliseconds, key, page, width, failure number
  float width = 0, height = 0;
  std::optional<Fault> fault;  // fail KIND ...: the fault; lift KIND ...: what to lift
};

struct Scenario {
  std::string file;
  std::vector<Step> steps;
};

// Both throw InputError with file:line and what was expected.
Scenario parseScenario(std::string_view script, const std::string& fileName);
Scenario loadScenario(const std::filesystem::path& file);

struct ScenarioContext {
  SimRuntime& runtime;
  PageSettings pageSettings;
  const TextTable* texts = nullptr;
};

// Runs every step in order and prints one line for each to log. Throws InputError with the
// script's file:line for a step that cannot run (no page yet, a file that cannot be written).
void runScenario(const Scenario& scenario, ScenarioContext& context, std::ostream& log);

}  // namespace vestrano::sim
