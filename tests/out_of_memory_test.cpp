// Exhausted memory inside a guarded step: the report may be lost, the procedure goes on.
// The test binary's operator new refuses on demand: after a given number of allocations, every
// further one throws std::bad_alloc until the test allows them again.
#include <cstdlib>
#include <exception>
#include <new>

#include "fixture.h"
#include "services/guard.h"

namespace {

// Allocations still granted while refusing; below 0 every allocation is granted.
long allowance = -1;

void* allocate(std::size_t size) {
  if (allowance == 0) throw std::bad_alloc();
  if (allowance > 0) --allowance;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vestrano {
namespace {

class OutOfMemory : public testing::SimTest {
 protected:
  // Runs a procedure whose first step fails for want of memory while only `granted` further
  // allocations succeed; the second step runs with memory back.
  bool procedure(long granted) {
    Guard guard(library_, u"WerteLesen");
    guard.step([&] {
      allowance = granted;
      throw std::bad_alloc();
    });
    allowance = -1;
    bool wentOn = false;
    guard.step([&] { wentOn = true; });
    return wentOn;
  }
};

TEST_F(OutOfMemory, TheReportComesWithThePreparedFailureWhenMemoryIsBack) {
  EXPECT_TRUE(procedure(-1));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, err::kOutOfMemory);
  EXPECT_EQ(reports()[0].description, u"Out of memory");
  EXPECT_EQ(reports()[0].procedure, u"WerteLesen");
}

TEST_F(OutOfMemory, AnyAllocationOfTheReportMayFailAndTheProcedureStillGoesOn) {
  // From no allocation at all to enough for the whole report, its server included.
  for (long granted = 0; granted <= 64; ++granted) {
    SCOPED_TRACE(granted);
    const size_t before = reports().size();
    EXPECT_TRUE(procedure(granted));
    EXPECT_LE(reports().size(), before + 1);
  }
  EXPECT_FALSE(reports().empty()) << "with enough memory granted the report arrives";
  for (const auto& r : reports()) EXPECT_EQ(r.number, err::kOutOfMemory);
}

TEST(OutOfMemoryVariant, ACopyThatRunsOutOfMemoryThrowsAndLeavesBothSound) {
  const Variant text = Variant::text(u"a text too long to be held without the heap");
  Variant target = Variant::text(u"another text held on the heap as well");
  allowance = 0;
  EXPECT_THROW(Variant copy(text), std::bad_alloc);
  EXPECT_THROW(target = text, std::bad_alloc);
  allowance = -1;
  EXPECT_EQ(target.toText(), u"another text held on the heap as well");
  Variant copy(text);
  EXPECT_EQ(copy, text);
}

TEST_F(OutOfMemory, AFailureCopiedWithoutMemoryIsLostNotFatal) {
  Guard guard(library_, u"BildShow");
  // Made beforehand and rethrown without a copy, so that only the report needs memory.
  const auto failure =
      std::make_exception_ptr(Failure(err::kFileNotFound, u"File not found: c:\\Software.txt"));
  guard.step([&] {
    allowance = 0;
    std::rethrow_exception(failure);
  });
  allowance = -1;
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(guard.step([] {}));
}

}  // namespace
}  // namespace vestrano
