#pragma once
// Whose code a return address lies in, for counting the allocations that are
// our own: the program's (GNU linkers mark its text), or the GL driver's and
// the window system's — theirs even when they call this program's copies of
// the standard library's templates.
#include <dlfcn.h>

#include <cstring>

extern "C" char __executable_start;
extern "C" char etext;

namespace dwtest {

inline bool inProgram(const void* a) { return a >= &__executable_start && a < &etext; }

inline bool inDriver(const void* a) {
    Dl_info info;
    if (!dladdr(a, &info) || !info.dli_fname) return false;
    static const char* const kLibraries[] = {"dri", "LLVM", "libGL", "libEGL", "libgallium", "libglapi",
                                             "libepoxy", "libX", "libxcb", "libSDL2", "libwayland", "libgbm"};
    for (const char* l : kLibraries)
        if (std::strstr(info.dli_fname, l)) return true;
    return false;
}

}  // namespace dwtest
