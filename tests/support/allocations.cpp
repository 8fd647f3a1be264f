#include "tests/support/allocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long long every = 0;
thread_local dwtest::AllocationWatcher watcher = nullptr;
thread_local bool inWatcher = false;

void note(const void* caller) {
    ++every;
    if (!watcher || inWatcher) return;
    inWatcher = true;
    watcher(caller);
    inWatcher = false;
}
void* allocate(std::size_t n) { return std::malloc(n ? n : 1); }
void* allocateAligned(std::size_t n, std::align_val_t a) {
    const std::size_t al = static_cast<std::size_t>(a);
    return std::aligned_alloc(al, (n + al - 1) / al * al);
}
void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

long long dwtest::allocationsSoFar() { return every; }
void dwtest::watchAllocations(AllocationWatcher w) { watcher = w; }

#define CALLER __builtin_return_address(0)
void* operator new(std::size_t n) { return note(CALLER), orThrow(allocate(n)); }
void* operator new[](std::size_t n) { return note(CALLER), orThrow(allocate(n)); }
void* operator new(std::size_t n, std::align_val_t a) { return note(CALLER), orThrow(allocateAligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return note(CALLER), orThrow(allocateAligned(n, a)); }
// The GL driver's libraries ask with the nothrow forms too; every form must
// meet the same delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return note(CALLER), allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return note(CALLER), allocate(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return note(CALLER), allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return note(CALLER), allocateAligned(n, a);
}
#undef CALLER
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
