#pragma once
// Counts the C++ heap allocations (operator new) of the running thread while a
// window is open: all of them, and those asked from the program's own code
// (ours, standard containers inlined in it included). C libraries allocate
// with malloc and are not counted; the GL driver's shader compiler is C++ and
// counts among all, not ours.
namespace dw::bench {

struct AllocationWindow {
    AllocationWindow();
    ~AllocationWindow();
    long long count() const;
    long long ours() const;
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

private:
    long long start_, startOurs_;
};

}  // namespace dw::bench
