#pragma once
// The benchmark binary counts every heap allocation (the malloc family and operator new, see
// tests/heap/heap_count.h), so that a benchmark can report how many one iteration makes.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace vestrano::bench {

struct Allocations {
  uint64_t count = 0;     // the whole malloc family, operator new's included
  uint64_t newCount = 0;  // of those, through operator new
  uint64_t bytes = 0;
};

// Allocations made since the process started.
Allocations allocations() noexcept;

// Counts what the iterations between construction and report() allocate, as counters per iteration.
class AllocationCounter {
 public:
  AllocationCounter() : start_(allocations()) {}
  void report(benchmark::State& state) const {
    const Allocations end = allocations();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(end.count - start_.count), benchmark::Counter::kAvgIterations);
    state.counters["new_allocs"] = benchmark::Counter(static_cast<double>(end.newCount - start_.newCount),
                                                      benchmark::Counter::kAvgIterations);
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(end.bytes - start_.bytes), benchmark::Counter::kAvgIterations);
  }

 private:
  Allocations start_;
};

}  // namespace vestrano::bench
