#include "bench/allocations.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/support/code_owner.h"

// An allocation asked from the program's own code is ours, inlined standard
// containers included; one asked from a shared library (the GL driver's shader
// compiler) is not (tests/support/code_owner.h).
namespace {
using dwtest::inDriver;
using dwtest::inProgram;
thread_local int open = 0;
thread_local long long counted = 0, countedOurs = 0;

thread_local bool walking = false;

// Asked from this program's code, with no driver frame on the stack.
bool ours(const void* caller) {
    if (!inProgram(caller)) return false;
    if (walking) return true;
    walking = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    bool driver = false;
    for (int i = 1; i < n && !driver; ++i) driver = !inProgram(frames[i]) && inDriver(frames[i]);
    walking = false;
    return !driver;
}

void* allocate(std::size_t n, const void* caller) {
    if (open) {
        ++counted;
        if (ours(caller)) ++countedOurs;
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* allocateAligned(std::size_t n, std::align_val_t a, const void* caller) {
    if (open) {
        ++counted;
        if (ours(caller)) ++countedOurs;
    }
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n, __builtin_return_address(0)); }
void* operator new[](std::size_t n) { return allocate(n, __builtin_return_address(0)); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a, __builtin_return_address(0)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace dw::bench {
AllocationWindow::AllocationWindow() : start_(counted), startOurs_(countedOurs) {
    if (!open++) {
        void* warm[1];
        backtrace(warm, 1);  // loads what backtrace needs, once
    }
}
AllocationWindow::~AllocationWindow() { --open; }
long long AllocationWindow::count() const { return counted - start_; }
long long AllocationWindow::ours() const { return countedOurs - startOurs_; }
}  // namespace dw::bench
