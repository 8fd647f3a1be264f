// A steady client frame (the match stepped, its sound followed, the whole
// picture drawn with the touch controls over it) asks nothing of the heap from
// our own code. The GL driver allocates as it likes; an allocation is ours when
// this program asked for it and no driver code is on its stack. Skipped,
// saying why, where no OpenGL context can be made.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "client/audio.h"
#include "client/input_map.h"
#include "client/renderer.h"
#include "client/ui_layout.h"
#include "client/window.h"
#include "kit/character.h"
#include "kit/health.h"
#include "tests/support/allocations.h"
#include "tests/support/code_owner.h"
#include "tests/support/played.h"


namespace {
using dwtest::inDriver;
using dwtest::inProgram;
thread_local bool counting = false;
thread_local bool inside = false;  // backtrace and dladdr run inside the count
thread_local long long ours = 0;
constexpr int kStacksKept = 8;
constexpr int kDepth = 24;
thread_local void* stacks[kStacksKept][kDepth];
thread_local int depths[kStacksKept];
thread_local int kept = 0;
thread_local long long every = 0;  // every allocation of this thread, counted or not

void note() {
    if (!counting || inside) return;
    inside = true;
    void* frames[kDepth];
    const int n = backtrace(frames, kDepth);
    // frames[0] is here, frames[1] the operator new below.
    bool driver = false, program = false;
    for (int i = 2; i < n && !driver; ++i) {
        if (inProgram(frames[i])) program = true;
        else driver = inDriver(frames[i]);
    }
    if (program && !driver) {
        // One stack kept per place that allocates (its caller and theirs).
        bool known = false;
        for (int k = 0; k < kept && !known; ++k)
            known = depths[k] == n && stacks[k][2] == frames[2] && stacks[k][3] == frames[3];
        if (!known && kept < kStacksKept) {
            std::memcpy(stacks[kept], frames, sizeof frames);
            depths[kept++] = n;
        }
        ++ours;
    }
    inside = false;
}

void* allocate(std::size_t n) {
    ++every;
    note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
    ++every;
    note();
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
}  // namespace

long long dwtest::allocationsSoFar() { return every; }

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
// The driver's libraries ask with the nothrow forms too; every form must meet
// the same delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    note();
    std::size_t al = static_cast<std::size_t>(a);
    return std::aligned_alloc(al, (n + al - 1) / al * al);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
    return operator new(n, a, t);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace dw::client {
namespace {

constexpr int kWidth = 844, kHeight = 390;  // a phone held sideways

struct Case {
    const char* scene;
    int modo;  // the battle's mode; unused by the wave match
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.scene; }

class SteadyClientFrames : public ::testing::TestWithParam<Case> {
protected:
    GlWindow win;
    void SetUp() override {
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(kWidth, kHeight, false, false, false, &err))
            GTEST_SKIP() << "no OpenGL context here (" << err << "); the frame check needs Xvfb or EGL";
    }
};

TEST_P(SteadyClientFrames, AllocateNothingOfOurOwn) {
    dwtest::Played p;
    p.store().setInt("hero", 1);
    p.store().setInt("modo", GetParam().modo);
    p.store().setInt("suportehero0", 2);  // portraits on the HUD
    p.engine().random().setSeed(3);
    p.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(p.load(GetParam().scene));
    Engine& engine = p.engine();
    engine.setScreenSize(kWidth, kHeight);

    Renderer renderer;
    RenderTarget target;
    std::string err;
    ASSERT_TRUE(renderer.init(&err, win.es()) && target.create(kWidth, kHeight, &err)) << err;
    UiPointer ui;
    InputMapper input(engine, ui);
    input.setWindowSize(kWidth, kHeight, kWidth, kHeight);
    input.setDisplayDensity(16.0f);  // a phone's: press targets grow
    input.touch.enabled = true;
    Audio audio;
    const bool sound = audio.open();
    if (sound) audio.prepare(*engine.scene());
    OverlayState ov;
    ov.input = &input;
    ov.ui = &ui;

    auto frame = [&] {
        input.beginFrame(dwtest::Play::dt);
        p.step();
        if (sound) audio.update(engine);
        target.bind();
        renderer.render(engine, kWidth, kHeight, ov);
        engine.takeSounds();
    };
    for (int i = 0; i < 30; ++i) frame();
    // Nobody dies: the frames stay a fight of the same fighters.
    for (auto* c : engine.scene()->findComponentsOf<kit::Character>())
        if (auto* h = c->health()) h->maxHealth = h->health = 1.0e12f;
    engine.input().mouseDown(0, {kWidth * 0.5f, kHeight * 0.5f});  // the battle's ring starts shrinking
    for (int i = 0; i < 420; ++i) frame();  // past the opening flight; everything has been shown once

    void* warm[1];
    backtrace(warm, 1);  // loads what backtrace needs before counting
    ours = 0;
    kept = 0;
    int firstFrame = -1;
    for (int i = 0; i < 600; ++i) {
        const long long before = ours;
        counting = true;
        frame();
        counting = false;
        if (ours > before && firstFrame < 0) firstFrame = i;
    }
    for (int k = 0; k < kept; ++k) {
        static const char kHead[] = "a place of ours that allocates in a steady client frame:\n";
        (void)!write(2, kHead, sizeof kHead - 1);
        backtrace_symbols_fd(stacks[k], depths[k], 2);
    }
    EXPECT_EQ(ours, 0) << "first at steady frame " << firstFrame;
}

INSTANTIATE_TEST_SUITE_P(Matches, SteadyClientFrames,
                         ::testing::Values(Case{"wave0", 0}, Case{"gameplay", 0}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace dw::client
