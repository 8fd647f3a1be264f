// Linked programs kept between runs: a second renderer reads every program
// back instead of compiling it, and a damaged or foreign file is compiled
// afresh and replaced. Skipped where there is no GL context, or where the
// driver gives out no program binaries.
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/renderer.h"
#include "client/window.h"

namespace dw::client {
namespace {

namespace fs = std::filesystem;

TEST(ProgramCache, ASecondRunReadsItsProgramsBackAndADamagedOneIsCompiledAgain) {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    preferOffscreenWithoutDisplay();
    GlWindow win;
    std::string err;
    if (!win.open(64, 64, false, false, false, &err)) GTEST_SKIP() << "no OpenGL context here (" << err << ")";
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) GTEST_SKIP() << "this driver gives out no program binaries";

    const fs::path dir = fs::temp_directory_path() / ("duskward-programs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    auto init = [&] {
        Renderer r;
        r.programCache = dir.string();
        EXPECT_TRUE(r.init(&err, win.es())) << err;
        return r.programsFromCache();
    };
    EXPECT_EQ(init(), 0);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) EXPECT_EQ(f.extension(), ".bin") << f;  // no half-written files left

    EXPECT_EQ(init(), static_cast<int>(files.size()));

    // One cut short, one with its blob spoiled (the sources' hash still right).
    fs::resize_file(files[0], fs::file_size(files[0]) / 2);
    if (files.size() > 1) {
        std::fstream f(files[1], std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(24);
        const std::string junk(64, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const int damaged = files.size() > 1 ? 2 : 1;
    EXPECT_EQ(init(), static_cast<int>(files.size()) - damaged);
    EXPECT_EQ(init(), static_cast<int>(files.size()));  // written again
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dw::client
