/*
 * Replaces the malloc family and operator new for the whole program and keeps running totals in
 * four atomics. Under AddressSanitizer its hooks feed the totals; otherwise the functions here
 * forward to glibc's __libc_ entry points and count what comes back. operator new adds to its own
 * counter and then calls malloc, so its blocks also pass through the general count. The live total
 * balances because a block is measured the same way when taken and when freed.
 */
#include "heap_count.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so the counters are ready for allocations made by static constructors that
// run before this file's own.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gNew{0};
std::atomic<uint64_t> gBytes{0};
std::atomic<int64_t> gLive{0};

// asked is what the caller wanted, held what the allocator set aside: malloc(100) on 64-bit glibc
// adds 100 to the bytes and 104 to the live total.
void noteTaken(std::size_t asked, std::size_t held) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(asked, std::memory_order_relaxed);
  gLive.fetch_add(static_cast<int64_t>(held), std::memory_order_relaxed);
}
void noteGiven(std::size_t held) noexcept {
  gLive.fetch_sub(static_cast<int64_t>(held), std::memory_order_relaxed);
}

}  // namespace

namespace vestrano::heap {

// Allocates nothing itself, so taking a reading does not disturb it. The four loads are separate;
// while other threads allocate, they may belong to slightly different moments.
Counts counts() noexcept {
  return {gAllocations.load(std::memory_order_relaxed), gNew.load(std::memory_order_relaxed),
          gBytes.load(std::memory_order_relaxed), gLive.load(std::memory_order_relaxed)};
}

}  // namespace vestrano::heap

#if defined(__SANITIZE_ADDRESS__)

// The sanitizer's allocator serves the whole family itself and calls these for every block.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);

namespace {

// The hook is told just the requested size, which serves as both figures; the size asked for in
// onFree is the requested one too, so the two cancel out.
void onMalloc(const volatile void*, std::size_t size) { noteTaken(size, size); }
void onFree(const volatile void* p) { noteGiven(__sanitizer_get_allocated_size(p)); }
// The initializer installs the hooks, so blocks taken by earlier static initializers are not
// counted. Freeing one later still lowers the live total, which is why differences are meaningful
// rather than absolute values.
const int gHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

}  // namespace

#else

// glibc's own allocator under its exported names; the family below counts and forwards to it.
extern "C" {
// Calling malloc by its usual name from the replacements would only lead back into them.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// A failed allocation passes through as null and leaves the totals alone.
void* taken(void* p, std::size_t asked) noexcept {
  if (p) noteTaken(asked, malloc_usable_size(p));
  return p;
}

void* aligned(std::size_t alignment, std::size_t size) noexcept {
  return taken(__libc_memalign(alignment, size), size);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return taken(__libc_malloc(size), size); }

// The product may wrap for huge arguments, but __libc_calloc then returns null and taken() ignores
// the wrong size.
void* calloc(std::size_t n, std::size_t size) { return taken(__libc_calloc(n, size), n * size); }

void* realloc(void* p, std::size_t size) {
  // Must be read before the call, since the old block may be gone after it.
  const std::size_t before = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, size);
  // A failed realloc keeps the old block; a size of 0 frees it.
  if (!q && size != 0) return nullptr;
  // Counts as old block returned and new one taken, even if the block grew in place. With size 0
  // and a null result, only the return is counted.
  if (p) noteGiven(before);
  return taken(q, size);
}

void free(void* p) {
  if (!p) return;
  // The size has to be read while the block still exists.
  noteGiven(malloc_usable_size(p));
  __libc_free(p);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32 and
  // is refused. On either error *out is left untouched.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = aligned(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }
void* memalign(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }
void* valloc(std::size_t size) { return aligned(static_cast<std::size_t>(getpagesize()), size); }
void* pvalloc(std::size_t size) {
  const auto page = static_cast<std::size_t>(getpagesize());
  // Rounds up to whole pages, so with pages of 4096 a request for 100 is counted as 4096 bytes.
  return aligned(page, (size + page - 1) / page * page);
}

}  // extern "C"

#endif

// operator new takes its memory from the family above; these only tell its calls apart.
namespace {

void* counted(std::size_t size) noexcept {
  gNew.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which operator new would take for a failure, so at least one byte
  // is requested.
  return std::malloc(size == 0 ? 1 : size);
}
void* countedAligned(std::size_t size, std::align_val_t alignment) noexcept {
  gNew.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = countedAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = countedAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
// Plain and aligned blocks alike come from the malloc family, so free() takes them all and the
// size and alignment arguments are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
