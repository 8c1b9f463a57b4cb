#pragma once
// Counts every heap allocation of the process: the whole malloc family (malloc, calloc, realloc,
// posix_memalign, aligned_alloc, memalign, valloc, pvalloc, free) and so operator new, which takes
// its memory from malloc; under AddressSanitizer through its allocator's hooks. Linked into a
// program, it replaces those functions for the whole program, decoders in C libraries included.
#include <cstdint>

namespace vestrano::heap {

struct Counts {
  uint64_t allocations = 0;     // calls that handed out memory, operator new's among them
  uint64_t newAllocations = 0;  // of those, through operator new
  uint64_t bytes = 0;           // bytes asked for by them
  int64_t live = 0;             // bytes held now, as the allocator sized the blocks
};

Counts counts() noexcept;

}  // namespace vestrano::heap
