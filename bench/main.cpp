// The benchmark binary's entry: runs the benchmarks (by default 21 interleaved repetitions, medians
// shown) and then sets each goal's measure against its yardstick from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The counters start at -1 because 0 is a real result: an allocation goal must tell "none" from
// "not counted".
struct Figure {
  double seconds = 0;
  double allocs = -1;  // per iteration, the whole malloc family; -1 when not counted
  double newAllocs = -1;
  double growthMb = -1;
};

// Keeps each benchmark's median (or its only run without repetitions) while the console shows all.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Runs may arrive as single repetitions, aggregates or both, so the loop accepts either order: a
  // median replaces a single run, and a single run never replaces a median.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A failed run stores nothing; with no other run, its goal shows as not run.
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Mean, deviation and the other aggregates would overwrite the median under the same name.
      if (!median && run.run_type == Run::RT_Aggregate) continue;
      // The function name alone, without suffixes such as the iteration count, so that
      // ReplayPeakMemory, registered with fixed iterations, still matches its entry in kGoals.
      // Variants that differ only in arguments share one entry, and the last one reported stays.
      const std::string& name = run.run_name.function_name;
      if (!median && medians_.count(name)) continue;
      Figure f;
      // The adjusted time is in the benchmark's own unit; dividing by the units per second gives
      // seconds, so 2 ms becomes 2 / 1000 = 0.002 and benchmarks with different units can be
      // compared.
      f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (const auto it = run.counters.find("allocs"); it != run.counters.end()) f.allocs = it->second.value;
      if (const auto it = run.counters.find("new_allocs"); it != run.counters.end())
        f.newAllocs = it->second.value;
      if (const auto it = run.counters.find("growth_MB"); it != run.counters.end())
        f.growthMb = it->second.value;
      figures_[name] = f;
      if (median) medians_[name] = true;
    }
  }
  const std::map<std::string, Figure>& figures() const { return figures_; }

 private:
  std::map<std::string, Figure> figures_;
  std::map<std::string, bool> medians_;
};

enum class Kind { Ratio, Milliseconds, Allocations, GrowthMb };

struct Goal {
  std::string_view what;
  Kind kind;
  std::string_view measured;
  std::string_view yardstick;  // Ratio only
  // Inclusive, in the kind's unit: a factor, milliseconds, allocations per iteration or MB.
  double limit;
};

// The names must match the benchmark functions exactly; a goal whose name finds no figure is
// printed as not run.
constexpr Goal kGoals[] = {
    {"steady refresh: allocations", Kind::Allocations, "SteadyRefresh", "", 0},
    {"steady refresh / its six bare reads", Kind::Ratio, "SteadyRefresh", "SixBareReads", 1.2},
    {"refresh with a changed row / its picture decode", Kind::Ratio, "RowChangeRefresh", "RowPictureDecode",
     1.0},
    {"panel set-up at 1280 / reading and decoding its pictures", Kind::Ratio, "PanelSetup1280",
     "SetupPictureFiles", 1.2},
    {"frame 1280 x 1024, PNG excluded", Kind::Milliseconds, "Frame1280", "", 2.0},
    {"PNG encode / the frame", Kind::Ratio, "PngEncode1280", "Frame1280", 1.0},
    {"cold start --headless / --version", Kind::Ratio, "ColdStartHeadless", "ColdStartVersion", 10.0},
    {"replay of 24 h / its steady refreshes + CSV read", Kind::Ratio, "Replay24h", "Replay24hYardstick", 2.0},
    {"replay peak memory: a week's log - an hour's", Kind::GrowthMb, "ReplayPeakMemory", "", 4.0},
};

std::string shown(double seconds) {
  char b[32];
  if (seconds < 1e-3)
    std::snprintf(b, sizeof b, "%.2f us", seconds * 1e6);
  else
    std::snprintf(b, sizeof b, "%.2f ms", seconds * 1e3);
  return b;
}

void report(const std::map<std::string, Figure>& figures) {
  std::printf("\n%-58s %12s %12s %10s %8s  %s\n", "goal", "measured", "yardstick", "figure", "limit", "met");
  for (const Goal& g : kGoals) {
    const auto m = figures.find(std::string(g.measured));
    const auto y = figures.find(std::string(g.yardstick));
    // Only a ratio needs, and later dereferences, the yardstick; the other kinds go on without
    // one.
    if (m == figures.end() || (g.kind == Kind::Ratio && y == figures.end())) {
      std::printf("%-58s %12s\n", std::string(g.what).c_str(), "(not run)");
      continue;
    }
    double figure = 0;
    std::string yard = "-";
    const char* unit = "";
    switch (g.kind) {
      case Kind::Ratio:
        figure = m->second.seconds / y->second.seconds;
        yard = shown(y->second.seconds);
        unit = "x";
        break;
      case Kind::Milliseconds:
        figure = m->second.seconds * 1e3;
        unit = " ms";
        break;
      case Kind::Allocations:
        // A benchmark that counted nothing has not shown that it allocates nothing.
        if (m->second.allocs < 0) {
          std::printf("%-58s %12s  NO\n", std::string(g.what).c_str(), "(not counted)");
          continue;
        }
        figure = m->second.allocs;
        break;
      case Kind::GrowthMb:
        figure = m->second.growthMb;
        unit = " MB";
        break;
    }
    // Compares the unrounded figure, so 1.204 against 1.2 prints as 1.20x and still says NO. A
    // limit of 0 allows no allocation at all, not even one in many iterations.
    const bool met = figure <= g.limit;
    std::printf("%-58s %12s %12s %9.2f%s %7.2f%s  %s\n", std::string(g.what).c_str(),
                shown(m->second.seconds).c_str(), yard.c_str(), figure, unit, g.limit, unit,
                met ? "yes" : "NO");
  }
  std::printf("\n%-58s %13s %12s\n", "allocations per iteration", "malloc family", "operator new");
  for (const auto& [name, f] : figures)
    if (f.allocs >= 0) std::printf("%-58s %13.1f %12.1f\n", name.c_str(), f.allocs, f.newAllocs);
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults for a comparison: interleaved repetitions, so that the machine's drift touches every
  // benchmark alike, and medians. Flags given on the command line come later and win.
  std::vector<char*> args{argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=21", "--benchmark_enable_random_interleaving=true",
                            "--benchmark_min_time=0.05", "--benchmark_display_aggregates_only=true"};
  for (auto& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  // Taken before the terminating null is added, which argc does not count.
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the flags it knows and lowered count; whatever remains besides the
  // program name is a mistake and stops the run before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  report(reporter.figures());
  return 0;
}
