// The replay of a day logged every second (86,400 lines of six variables, 172,801 refreshes)
// beside its yardstick: as many steady refreshes plus reading the same log. And the command's peak
// memory replaying an hour's and a week's log, which a streamed replay keeps alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loggen.h"
#include "running.h"
#include "sim/cli/logcsv.h"
#include "sim/cli/replay.h"

extern char** environ;

namespace vestrano::bench {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 86'400;

// A log of the given length in the temporary folder, written once per run of the binary.
fs::path logFile(int64_t seconds) {
  const fs::path file =
      fs::temp_directory_path() / ("vestrano-bench-log-" + std::to_string(seconds) + ".csv");
  static std::vector<fs::path> written;
  if (std::find(written.begin(), written.end(), file) == written.end()) {
    std::ofstream out(file, std::ios::binary);
    loggen::steadyLog(out, seconds);
    written.push_back(file);
  }
  return file;
}

void Replay24h(benchmark::State& state) {
  const fs::path file = logFile(kDay);
  uint64_t refreshes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<sim::SimHost>(sampleSettings());
    healthyValues(*host, 1280);
    auto runtime = std::make_unique<sim::SimRuntime>(*host);
    uint64_t changes = 0;
    state.ResumeTiming();
    const auto result = sim::playLog(*runtime, {}, file, {}, [&](const sim::PageChange&) { ++changes; });
    refreshes = result.refreshes;
    benchmark::DoNotOptimize(changes);
    state.PauseTiming();
    runtime.reset();
    host.reset();
    state.ResumeTiming();
  }
  state.counters["refreshes"] = static_cast<double>(refreshes);
  state.counters["refreshes/s"] =
      benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Replay24h)->Unit(benchmark::kMillisecond);

// What the replay cannot do without: the same number of steady refreshes, and reading the log.
void Replay24hYardstick(benchmark::State& state) {
  const fs::path file = logFile(kDay);
  // From the first line's second to the last's: 2 a second and the first.
  constexpr uint64_t kRefreshes = 2 * (kDay - 1) + 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto r = std::make_unique<Running>();
    state.ResumeTiming();
    for (uint64_t i = 1; i < kRefreshes; ++i) r->tick();
    sim::LogReader reader(file);
    sim::LogSample sample;
    uint64_t samples = 0;
    while (reader.next(sample)) ++samples;
    benchmark::DoNotOptimize(samples);
    state.PauseTiming();
    r.reset();
    state.ResumeTiming();
  }
  state.counters["refreshes/s"] =
      benchmark::Counter(static_cast<double>(kRefreshes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Replay24hYardstick)->Unit(benchmark::kMillisecond);

// The command's peak resident memory in MB replaying a log, or a negative figure when it failed.
double peakMegabytes(const fs::path& log) {
  const std::string command = (fs::path(VESTRANO_BINARY_DIR) / "vestrano-sim").string();
  std::vector<std::string> args = {command, "--replay", log.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, command.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

void ReplayPeakMemory(benchmark::State& state) {
  const fs::path hour = logFile(3600), week = logFile(7 * kDay);
  double hourMb = 0, weekMb = 0;
  for (auto _ : state) {
    hourMb = peakMegabytes(hour);
    weekMb = peakMegabytes(week);
  }
  if (hourMb < 0 || weekMb < 0) state.SkipWithError("vestrano-sim --replay failed");
  state.counters["hour_MB"] = hourMb;
  state.counters["week_MB"] = weekMb;
  state.counters["growth_MB"] = weekMb - hourMb;
  state.counters["week_log_MB"] = static_cast<double>(fs::file_size(week)) / (1024.0 * 1024.0);
}
BENCHMARK(ReplayPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

}  // namespace
}  // namespace vestrano::bench
