// Playing by touch: a scripted thumb (no autoplay) through the first two
// waves of the wave match with the aim assist on and off, and the frame cost
// of the camera's spring arm (one ray a frame) on the real match map.
#include <benchmark/benchmark.h>

#include <cmath>

#include "apps/driver/driver.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/waves.h"
#include "kit/kit.h"

using dw::game::KitCharacter;
using dw::game::KitHealth;

namespace {

// A thumb on the stick and a finger dragging to aim, as a person plays: it
// turns towards the nearest enemy at a finger's pace and overshoots by a few
// degrees, walks in when the enemy is far, holds fire when it is roughly in
// front, and taps Heal when the hero is low. Everything goes in through the
// input layer, as the touch controls feed it.
struct Thumb {
    float wobble = 0;
    void frame(dw::Engine& e, dw::kit::Character& me, float dt) {
        dw::Input& in = e.input();
        dw::kit::World* world = me.world();
        dw::kit::Character* foe = world ? world->nearestHostile(me, 60.0f, false) : nullptr;
        in.setHeldAxis("Vertical", 0);
        in.mouseUp(0, {0, 0});
        if (auto* h = me.health(); h && h->health < h->maxHealth * 0.35f) {
            in.keyDown("h");
            in.keyUp("h");
        }
        if (!foe) return;
        const dw::Vec3 to = foe->position() - me.position();
        float off = std::atan2(to.x, to.z) * dw::kRad2Deg - me.yaw();
        off = std::remainder(off, 360.0f);
        wobble = std::sin(static_cast<float>(e.time()) * 1.7f) * 6.0f;  // a finger overshoots
        const float want = std::clamp(off + wobble, -120.0f * dt, 120.0f * dt);  // 120 degrees a second at most
        in.setAxis("Mouse X", want / 3.0f);
        const float d = std::hypot(to.x, to.z);
        if (d > 14.0f) in.setHeldAxis("Vertical", 1);
        if (std::fabs(off) < 15.0f && d < 30.0f) in.mouseDown(0, {0, 0});
    }
};

void BM_ThumbTwoWaves(benchmark::State& state) {
    const bool assist = state.range(0) != 0;
    double gameSeconds = 0, kills = 0, housesLeft = 0, survived = 0;
    for (auto _ : state) {
        dw::Driver d;
        d.store().setInt("hero", 1);
        d.engine().random().setSeed(11);
        d.handle({{"cmd", "load"}, {"scene", "wave0"}});
        d.engine().input().aimAssist = assist;
        dw::Scene& s = *d.engine().scene();
        auto* me = s.findPath("Heroes/Hero1")->getComponent<dw::kit::Character>();
        Thumb thumb;
        const float dt = d.frameTime();
        // Until the third wave comes (the first two survived) or the houses fall.
        int frames = 0;
        while (frames < 60 * 600 && d.store().getInt("onda") < 3 && d.engine().scene() == &s) {
            thumb.frame(d.engine(), *me, dt);
            d.stepFrame(dt);
            ++frames;
        }
        gameSeconds = frames * dt;
        survived = d.engine().scene() == &s && d.store().getInt("onda") >= 3 ? 1 : 0;
        kills = d.store().getInt("score");
        housesLeft = 0;
        if (d.engine().scene() == &s)
            for (const char* p : {"Houses/Casa1", "Houses/Casa2", "Houses/Casa3"})
                if (auto* o = s.findPath(p); o && o->activeInHierarchy())
                    if (auto* h = o->getComponent<KitHealth>(); h && h->health > 0) ++housesLeft;
    }
    state.counters["game_seconds"] = gameSeconds;
    state.counters["survived_two_waves"] = survived;
    state.counters["score"] = kills;
    state.counters["houses_left"] = housesLeft;
}
BENCHMARK(BM_ThumbTwoWaves)->ArgName("assist")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The camera's own step on the match map, with and without the spring arm's ray.
void BM_SpringArm(benchmark::State& state) {
    dw::Driver d;
    d.store().setInt("hero", 1);
    d.handle({{"cmd", "load"}, {"scene", "wave0"}});
    for (int i = 0; i < 60 * 7; ++i) d.stepFrame(d.frameTime());  // past the opening view
    dw::kit::ThirdPersonCamera* cam = nullptr;
    for (auto* c : d.engine().scene()->findComponentsOf<dw::kit::ThirdPersonCamera>()) cam = c;
    if (!cam) {
        state.SkipWithError("no match camera");
        return;
    }
    cam->springArm = state.range(0) != 0;
    for (auto _ : state) cam->lateUpdate();
    state.counters["arm_m"] = cam->armLength();
}
BENCHMARK(BM_SpringArm)->ArgName("arm")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
