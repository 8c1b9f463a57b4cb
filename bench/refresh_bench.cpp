// The page's refresh and the panel's set-up in the simulated runtime with the sample project, each
// beside its yardstick: the bare reads or picture decodes it cannot do without.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "allocations.h"
#include "running.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::bench {
namespace {

// Warm-up ticks before counting, so that first-time growth of the runtime's tables is not counted.
constexpr int kWarmUp = 64;

const std::array<Text, 6>& rowNames() {
  static const std::array<Text, 6> names = {Text(variable::kTemp),   Text(variable::kFan),
                                            Text(variable::kVolt),   Text(variable::kBatt),
                                            Text(variable::kSchalt), Text(variable::kAccuCapacity)};
  return names;
}

void SteadyRefresh(benchmark::State& state) {
  Running r;
  for (int i = 0; i < kWarmUp; ++i) r.tick();
  AllocationCounter counter;
  for (auto _ : state) r.tick();
  counter.report(state);
}
BENCHMARK(SteadyRefresh);

// What a steady refresh cannot do without: the six readings, from the same store.
void SixBareReads(benchmark::State& state) {
  Running r;
  sim::VariableStore& store = r.host.variables();
  for (int i = 0; i < kWarmUp; ++i) r.tick();
  AllocationCounter counter;
  for (auto _ : state)
    for (const Text& name : rowNames()) benchmark::DoNotOptimize(store.read(name));
  counter.report(state);
}
BENCHMARK(SixBareReads);

// The temperature row flips between grey and yellow: one box colour and one status picture a tick.
void RowChangeRefresh(benchmark::State& state) {
  Running r;
  const Text name(variable::kTemp);
  int16_t reading = 1;
  for (int i = 0; i < kWarmUp; ++i) {
    reading = static_cast<int16_t>(3 - reading);
    r.host.variables().set(name, Variant::integer(reading));
    r.tick();
  }
  AllocationCounter counter;
  for (auto _ : state) {
    reading = static_cast<int16_t>(3 - reading);
    r.host.variables().set(name, Variant::integer(reading));
    r.tick();
  }
  counter.report(state);
}
BENCHMARK(RowChangeRefresh);

void RowPictureDecode(benchmark::State& state) {
  const std::string bytes = fileBytes(sourceDir() / "examples/project/Vestrano/Vestrano_Ok_1280.gif");
  for (auto _ : state) benchmark::DoNotOptimize(sim::decodePicture(bytes, "Vestrano\\Vestrano_Ok_1280.gif"));
}
BENCHMARK(RowPictureDecode);

// A fresh runtime each time, so nothing decoded before helps: the page's creation, which sets the
// panel up (layout, symbols, background, version lines).
void PanelSetup1280(benchmark::State& state) {
  for (auto _ : state) {
    auto host = std::make_unique<sim::SimHost>(sampleSettings());
    healthyValues(*host, 1280);
    auto runtime = std::make_unique<sim::SimRuntime>(*host);
    benchmark::DoNotOptimize(runtime->createPage());
    state.PauseTiming();
    runtime.reset();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(PanelSetup1280);

// Decoding, from memory, every picture the set-up loads.
void SetupPictureDecodes(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> pictures;  // name, bytes
  {
    sim::SimHost host(sampleSettings());
    healthyValues(host, 1280);
    sim::SimRuntime runtime(host);
    runtime.createPage();
    for (const std::string& line : host.journal().starting("load ")) {
      std::string name = line.substr(5);
      std::string relative = name;
      for (char& c : relative)
        if (c == '\\') c = '/';
      pictures.emplace_back(name, fileBytes(host.settings().project / relative));
    }
  }
  if (pictures.empty()) state.SkipWithError("the set-up loaded no picture");
  for (auto _ : state)
    for (const auto& [name, bytes] : pictures) benchmark::DoNotOptimize(sim::decodePicture(bytes, name));
  state.counters["pictures"] = static_cast<double>(pictures.size());
}
BENCHMARK(SetupPictureDecodes);

}  // namespace
}  // namespace vestrano::bench
