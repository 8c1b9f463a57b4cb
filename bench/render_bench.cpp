// A frame of the sample project at 1280 x 1024 and its PNG.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "allocations.h"
#include "running.h"
#include "sim/render/font.h"
#include "sim/render/render.h"

namespace vestrano::bench {
namespace {

void Frame1280(benchmark::State& state) {
  Running r;
  r.tick();
  sim::Font font;
  sim::RenderOptions options;
  options.font = &font;
  benchmark::DoNotOptimize(sim::renderScreen(r.runtime, 1280, 1024, options));
  AllocationCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(sim::renderScreen(r.runtime, 1280, 1024, options));
  counter.report(state);
}
BENCHMARK(Frame1280)->Unit(benchmark::kMillisecond);

void PngEncode1280(benchmark::State& state) {
  Running r;
  r.tick();
  const sim::Canvas frame = sim::renderScreen(r.runtime, 1280, 1024);
  const auto file = std::filesystem::temp_directory_path() / "vestrano-bench-frame.png";
  for (auto _ : state) frame.savePng(file);
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(PngEncode1280)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vestrano::bench
