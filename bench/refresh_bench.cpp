// The page's refresh and the panel's set-up in the simulated runtime with the sample project, each
// beside its yardstick: the bare reads or picture decodes it cannot do without.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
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
  AllocationCounter counter;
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
  counter.report(state);
}
BENCHMARK(PanelSetup1280);

// A picture file read as the host reads one: opened, measured, then its bytes in order.
class FileSource : public sim::PictureSource {
 public:
  explicit FileSource(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat figures {};
    if (fd_ < 0 || ::fstat(fd_, &figures) != 0) throw Failure::of(err::kFileNotFound);
    size_ = static_cast<uint64_t>(figures.st_size);
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  uint64_t size() const noexcept override { return size_; }
  void read(char* out, size_t n) override {
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at_));
      if (got <= 0) throw Failure::of(err::kPathAccess);
      out += got, n -= static_cast<size_t>(got), at_ += static_cast<uint64_t>(got);
    }
  }
  void skip(uint64_t n) override { at_ += n; }

 private:
  int fd_;
  uint64_t size_ = 0;
  uint64_t at_ = 0;
};

// Reading and decoding, from their files, every picture the set-up loads: the part of the set-up's
// job that is not its own.
void SetupPictureFiles(benchmark::State& state) {
  std::vector<std::pair<std::string, std::filesystem::path>> pictures;  // name, file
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
      pictures.emplace_back(name, host.settings().project / relative);
    }
  }
  if (pictures.empty()) state.SkipWithError("the set-up loaded no picture");
  AllocationCounter counter;
  for (auto _ : state)
    for (const auto& [name, file] : pictures) {
      FileSource source(file);
      benchmark::DoNotOptimize(sim::decodePicture(source, name));
    }
  counter.report(state);
  state.counters["pictures"] = static_cast<double>(pictures.size());
}
BENCHMARK(SetupPictureFiles);

}  // namespace
}  // namespace vestrano::bench
