// Steady match frames allocate nothing: a frame that creates, loads or removes
// nothing must not reach the heap (a frame's allocations are its hitches on a
// phone, and the web build's heap only grows). Every operator new of this test
// program is counted (tests/support/allocations.h) over a frame on the main
// thread.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include "game/match/KitCharacter.h"
#include "game/match/waves.h"
#include "kit/health.h"
#include "kit/weapons.h"
#include "tests/support/allocations.h"
#include "tests/support/played.h"

namespace {
thread_local bool traced = false;  // the stack of a window's first allocation, once

void traceFirst(const void*) {
    if (traced) return;
    traced = true;
    void* frames[32];
    int n = backtrace(frames, 32);
    static const char kHead[] = "first allocation of a steady frame:\n";
    (void)!write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
}
}  // namespace

namespace {

using dw::game::KitCharacter;

// Allocations over `frames` frames, and the first frame that made any.
struct Count {
    long long total = 0;
    int firstFrame = -1;
};
Count countFrames(dwtest::Played& p, int frames) {
    void* warm[1];
    backtrace(warm, 1);  // loads what backtrace needs before the window opens
    traced = false;
    Count c;
    for (int i = 0; i < frames; ++i) {
        dwtest::watchAllocations(traceFirst);
        const long long before = dwtest::allocationsSoFar();
        p.step();
        const long long allocations = dwtest::allocationsSoFar() - before;
        dwtest::watchAllocations(nullptr);
        if (allocations && c.firstFrame < 0) c.firstFrame = i;
        c.total += allocations;
    }
    return c;
}

long long shots(dw::Scene& s) {
    long long n = 0;
    for (auto* a : s.findComponentsOf<dw::kit::Arsenal>()) n += a->shots;
    return n;
}

void toughen(dw::Scene& s) {
    for (auto* c : s.findComponentsOf<KitCharacter>())
        if (auto* h = c->health()) h->maxHealth = h->health = 1.0e12f;
}

TEST(SteadyFrames, BattleFramesAllocateNothing) {
    dwtest::Played p;
    p.store().setInt("hero", 1);
    p.store().setInt("modo", 0);
    p.engine().random().setSeed(3);
    p.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(p.load("gameplay"));
    p.step(30);
    // Nobody dies: every frame has all the fighters hunting and shooting.
    toughen(*p.engine().scene());
    p.engine().input().mouseDown(0, {640, 360});  // the ring starts shrinking
    p.step(600);                                   // they meet and fight
    long long before = shots(*p.engine().scene());
    Count c = countFrames(p, 600);
    EXPECT_GT(shots(*p.engine().scene()), before + 100);  // the frames were a fight
    EXPECT_EQ(c.total, 0) << "first at steady frame " << c.firstFrame;
}

TEST(SteadyFrames, WaveFramesAllocateNothing) {
    dwtest::Played p;
    p.store().setInt("hero", 1);
    p.engine().random().setSeed(3);
    p.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(p.load("wave0"));
    dw::Scene& s = *p.engine().scene();
    auto* w = s.findComponentOf<dw::game::waves>();
    ASSERT_NE(w, nullptr);
    dw::Random& r = p.engine().random();
    for (int i = 0; i < 200; ++i) {  // a crowd spread over the map
        dw::Vec3 at{r.range(-13.0f, 50.0f), 0.0f, r.range(-31.0f, 57.0f)};
        s.instantiate(*w->inimigos.get(), at, dw::Quat::identity());
    }
    p.step(30);
    toughen(s);
    p.run(7.0);  // past the opening camera switch, which shows objects for the first time
    // Ten seconds of fighting, before the first wave comes at 30 s.
    long long before = shots(s);
    Count c = countFrames(p, 600);
    EXPECT_GT(shots(s), before + 100);
    EXPECT_EQ(c.total, 0) << "first at steady frame " << c.firstFrame;
}

}  // namespace
