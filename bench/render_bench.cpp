// A frame of the sample project at 1280 x 1024 and its PNG.
#include <benchmark/benchmark.h>

#include "allocations.h"
#include "running.h"
#include "sim/render/font.h"
#include "sim/render/helpers.h"
#include "sim/render/png.h"
#include "sim/render/render.h"

namespace vestrano::bench {
namespace {

void Frame1280(benchmark::State& state) {
  Running r;
  r.tick();
  sim::Font font;
  sim::RenderOptions options;
  options.font = &font;
  sim::Helpers helpers;
  options.helpers = &helpers;
  // One canvas kept from frame to frame, as the live window keeps its own.
  sim::Canvas canvas(0, 0);
  sim::renderScreen(r.runtime, canvas, options);
  AllocationCounter counter;
  for (auto _ : state) {
    sim::renderScreen(r.runtime, canvas, options);
    benchmark::DoNotOptimize(canvas.pixels().data());
    benchmark::ClobberMemory();
  }
  counter.report(state);
}
BENCHMARK(Frame1280)->Unit(benchmark::kMillisecond);

void PngEncode1280(benchmark::State& state) {
  Running r;
  r.tick();
  const sim::Canvas frame = sim::renderScreen(r.runtime);
  // One encoder kept from PNG to PNG, as a scenario with snapshots keeps its own.
  sim::PngEncoder encoder;
  size_t bytes = 0;
  for (auto _ : state) bytes = encoder.encode(frame).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PngEncode1280)->Unit(benchmark::kMillisecond);

// The choices for a screenshot: our runs coder, or zlib with a row filter, its level and strategy
// (0 default, 3 run lengths).
void PngEncodeChoice(benchmark::State& state) {
  Running r;
  r.tick();
  const sim::Canvas frame = sim::renderScreen(r.runtime);
  const sim::PngOptions options{static_cast<sim::PngDeflate>(state.range(0)),
                                static_cast<sim::PngFilter>(state.range(1)), static_cast<int>(state.range(2)),
                                static_cast<int>(state.range(3))};
  sim::PngEncoder encoder(options);
  size_t bytes = 0;
  for (auto _ : state) bytes = encoder.encode(frame).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PngEncodeChoice)
    ->ArgNames({"zlib", "filter", "level", "strategy"})
    ->Args({0, 0, 0, 0})
    ->Args({1, 0, 1, 3})
    ->Args({1, 1, 1, 3})
    ->Args({1, 2, 1, 3})
    ->Args({1, 2, 1, 0})
    ->Args({1, 2, 3, 0})
    ->Args({1, 2, 6, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vestrano::bench
