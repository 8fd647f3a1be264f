// A steady client frame (the match stepped, its sound followed, the whole
// picture drawn with the touch controls over it) asks nothing of the heap from
// our own code. The GL driver allocates as it likes; an allocation is ours when
// this program asked for it and no driver code is on its stack. Skipped,
// saying why, where no OpenGL context can be made.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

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
thread_local long long ours = 0;
constexpr int kStacksKept = 8;
constexpr int kDepth = 24;
thread_local void* stacks[kStacksKept][kDepth];
thread_local int depths[kStacksKept];
thread_local int kept = 0;

// Watches each allocation while a frame is counted.
void noteOurs(const void* caller) {
    void* frames[kDepth];
    const int n = backtrace(frames, kDepth);
    // The stack from the caller of operator new on; the frames above it are
    // the counting's own.
    int from = 0;
    while (from < n && frames[from] != caller) ++from;
    if (from == n) from = n < 3 ? n : 3;  // not found: past the usual three
    bool driver = false, program = false;
    for (int i = from; i < n && !driver; ++i) {
        if (inProgram(frames[i])) program = true;
        else driver = inDriver(frames[i]);
    }
    if (program && !driver) {
        // One stack kept per place that allocates (its caller and theirs).
        const int depth = n - from;
        bool known = false;
        for (int k = 0; k < kept && !known; ++k)
            known = depths[k] == depth && depth > 1 && stacks[k][0] == frames[from] &&
                    stacks[k][1] == frames[from + 1];
        if (!known && kept < kStacksKept) {
            std::memcpy(stacks[kept], frames + from, sizeof(void*) * depth);
            depths[kept++] = depth;
        }
        ++ours;
    }
}
}  // namespace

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
        dwtest::watchAllocations(noteOurs);
        frame();
        dwtest::watchAllocations(nullptr);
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
