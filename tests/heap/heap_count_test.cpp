// The heap counter sees every member of the malloc family and operator new, and the live bytes
// come back to where they were once everything is freed.
#include "heap/heap_count.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace vestrano::heap {
namespace {

// Keeps the compiler from dropping an allocation whose block is never used.
void* volatile gKept = nullptr;

TEST(HeapCount, EveryAllocationFunctionIsCounted) {
  struct Case {
    const char* what;
    std::function<void*()> allocate;
    bool byNew = false;
  };
  // Each row asks for at least 100 bytes, the lower bound checked below; aligned_alloc takes 128
  // because its size should be a multiple of 64.
  const Case cases[] = {
      {"malloc", [] { return std::malloc(100); }},
      {"calloc", [] { return std::calloc(10, 10); }},
      {"realloc of nothing", [] { return std::realloc(nullptr, 100); }},
      {"posix_memalign",
       [] {
         void* p = nullptr;
         return ::posix_memalign(&p, 64, 100) == 0 ? p : nullptr;
       }},
      {"aligned_alloc", [] { return std::aligned_alloc(64, 128); }},
      {"memalign", [] { return ::memalign(64, 100); }},
      {"valloc", [] { return ::valloc(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read after SCOPED_TRACE, which may allocate for its message. Nothing but the call under test
    // may allocate before the next reading, or the exact +1 fails.
    const Counts before = counts();
    void* p = c.allocate();
    ASSERT_NE(p, nullptr);
    gKept = p;
    const Counts during = counts();
    EXPECT_EQ(during.allocations, before.allocations + 1);
    EXPECT_GE(during.bytes, before.bytes + 100);
    EXPECT_GE(during.live, before.live + 100);
    std::free(p);
    EXPECT_EQ(counts().live, before.live);
  }
}

// malloc and realloc make two allocations, yet the live total grows by about one block of 1 MiB.
// The 4096 bytes of slack allow for the allocator rounding the block up.
TEST(HeapCount, ReallocCountsTheNewBlockAndGivesBackTheOld) {
  const Counts before = counts();
  void* p = std::malloc(16);
  gKept = p;
  p = std::realloc(p, 1 << 20);
  ASSERT_NE(p, nullptr);
  gKept = p;
  const Counts during = counts();
  EXPECT_EQ(during.allocations, before.allocations + 2);
  EXPECT_GE(during.live - before.live, 1 << 20);
  EXPECT_LT(during.live - before.live, (1 << 20) + 4096) << "the old block is no longer live";
  std::free(p);
  EXPECT_EQ(counts().live, before.live);
}

// Two blocks are expected: the string object and its buffer, as 200 characters do not fit inside
// the object. Both totals rise by 2, so the malloc beneath operator new is not counted as a
// further allocation.
TEST(HeapCount, OperatorNewIsCountedOnceAndToldApart) {
  const Counts before = counts();
  auto text = std::make_unique<std::string>(200, 'x');
  const Counts during = counts();
  EXPECT_EQ(during.allocations, before.allocations + 2);
  EXPECT_EQ(during.newAllocations, before.newAllocations + 2);
  text.reset();
  EXPECT_EQ(counts().live, before.live);
}

}  // namespace
}  // namespace vestrano::heap
