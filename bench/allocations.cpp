#include "bench/allocations.h"

#include <execinfo.h>

#include "tests/support/allocations.h"
#include "tests/support/code_owner.h"

// An allocation asked from the program's own code is ours, inlined standard
// containers included; one asked from a shared library (the GL driver's shader
// compiler) is not (tests/support/code_owner.h).
namespace {
using dwtest::inDriver;
using dwtest::inProgram;
thread_local int open = 0;
thread_local long long countedOurs = 0;

// Asked from this program's code, with no driver frame on the stack.
void noteOurs(const void* caller) {
    if (!inProgram(caller)) return;
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 1; i < n; ++i)
        if (!inProgram(frames[i]) && inDriver(frames[i])) return;
    ++countedOurs;
}
}  // namespace

namespace dw::bench {
AllocationWindow::AllocationWindow() : start_(dwtest::allocationsSoFar()), startOurs_(countedOurs) {
    if (!open++) {
        void* warm[1];
        backtrace(warm, 1);  // loads what backtrace needs, once
        dwtest::watchAllocations(noteOurs);
    }
}
AllocationWindow::~AllocationWindow() {
    if (!--open) dwtest::watchAllocations(nullptr);
}
long long AllocationWindow::count() const { return dwtest::allocationsSoFar() - start_; }
long long AllocationWindow::ours() const { return countedOurs - startOurs_; }
}  // namespace dw::bench
