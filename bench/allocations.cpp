/*
 * Copies one snapshot of the heap counters into the benchmarks' struct.
 */
#include "allocations.h"

#include "heap/heap_count.h"

namespace vestrano::bench {

Allocations allocations() noexcept {
  const heap::Counts c = heap::counts();
  return {c.allocations, c.newAllocations, c.bytes};
}

}  // namespace vestrano::bench
