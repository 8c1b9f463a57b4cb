/*
 * Sets up the sample project in a simulated host and runtime, ready for a benchmark to drive.
 * Running fills the host's variables first and only then creates and shows the page, so the page
 * starts from healthy values; tick() then moves the runtime on by a fixed step. The free functions
 * supply the settings and file contents and also serve benchmarks that build their own host.
 */
#pragma once
// The sample project in the simulated runtime with its page shown, as the benchmarks use it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/visiwin.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::bench {

inline std::filesystem::path sourceDir() { return VESTRANO_SOURCE_DIR; }

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  // Moving the stream lets str() hand over its buffer instead of copying it. A file that cannot be
  // opened gives an empty string, not an error.
  return std::move(out).str();
}

inline sim::SimSettings sampleSettings() {
  sim::SimSettings s;
  s.project = sourceDir() / "examples/project";
  s.drive = sourceDir() / "examples/drive";
  return s;
}

// A healthy machine: every row reads 1, the accumulator 85 %.
inline void healthyValues(sim::SimHost& host, int16_t width) {
  // The first pair fixes the list's element type; the braced entries after it are converted to
  // that type.
  for (auto [name, value] : {std::pair{variable::kAufloesung, width},
                             {variable::kArabisch, int16_t{0}},
                             {variable::kPasswort, int16_t{3}},
                             {variable::kTemp, int16_t{1}},
                             {variable::kFan, int16_t{1}},
                             {variable::kVolt, int16_t{1}},
                             {variable::kBatt, int16_t{1}},
                             {variable::kSchalt, int16_t{1}},
                             {variable::kAccuCapacity, int16_t{85}}})
    host.variables().set(Text(name), Variant::integer(value));
}

struct Running {
  explicit Running(int16_t width = 1280) : host(sampleSettings()), runtime(host) {
    healthyValues(host, width);
    page = runtime.createPage();
    runtime.show(page);
  }
  void tick() { runtime.advance(500); }

  // Declared before runtime, which is constructed from it and therefore has to be destroyed first.
  sim::SimHost host;
  sim::SimRuntime runtime;
  sim::PageId page = sim::kNoPage;
};

}  // namespace vestrano::bench
