#pragma once
// One counting operator new for the programs that measure their allocations
// (the steady tests, the client tests, the benchmarks): link
// duskward_counted_new and every C++ heap allocation of a thread is counted.
// C libraries allocate with malloc and are not counted.
namespace dwtest {

// How many times this thread has asked operator new so far; a stretch is
// measured by the difference.
long long allocationsSoFar();

// Called on this thread's every operator new while set, with the address it
// was asked from. What the watcher itself allocates does not reach it.
using AllocationWatcher = void (*)(const void* caller);
void watchAllocations(AllocationWatcher watcher);  // nullptr stops

}  // namespace dwtest
