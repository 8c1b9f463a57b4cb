// The cost of one refresh of the page on a steady machine (no reading changed) and on a machine
// whose readings change every tick, in the simulated runtime with the sample project.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/visiwin.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_host.h"

namespace vestrano {
namespace {

struct Running {
  Running() : host(settings()), runtime(host) {
    for (auto [name, value] : {std::pair{variable::kAufloesung, 1280},
                               {variable::kArabisch, 0},
                               {variable::kPasswort, 3},
                               {variable::kTemp, 1},
                               {variable::kFan, 1},
                               {variable::kVolt, 1},
                               {variable::kBatt, 1},
                               {variable::kSchalt, 1},
                               {variable::kAccuCapacity, 85}})
      host.variables().set(Text(name), Variant::integer(static_cast<int16_t>(value)));
    page = runtime.createPage();
    runtime.show(page);
  }
  static sim::SimSettings settings() {
    sim::SimSettings s;
    s.project = std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project";
    s.drive = std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/drive";
    return s;
  }
  void tick(int64_t n) {
    runtime.advance(500);
    // The journal keeps every operation; keep it from growing without bound here.
    if ((n & 4095) == 0) host.journal().clear();
  }

  sim::SimHost host;
  sim::SimRuntime runtime;
  sim::PageId page = sim::kNoPage;
};

void SteadyRefresh(benchmark::State& state) {
  Running r;
  int64_t n = 0;
  for (auto _ : state) r.tick(++n);
}
BENCHMARK(SteadyRefresh);

void ChangingRefresh(benchmark::State& state) {
  Running r;
  int64_t n = 0;
  for (auto _ : state) {
    // Row 0 flips between yellow and red and the accumulator between two charges: two rows
    // redrawn, three pictures loaded per tick.
    r.host.variables().set(Text(variable::kTemp), Variant::integer((n & 1) ? 2 : 3));
    r.host.variables().set(Text(variable::kAccuCapacity), Variant::integer((n & 1) ? 84 : 85));
    r.tick(++n);
  }
}
BENCHMARK(ChangingRefresh);

}  // namespace
}  // namespace vestrano
