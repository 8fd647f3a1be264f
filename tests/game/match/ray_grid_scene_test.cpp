// Ray casts in a real wave match with a crowd: every ray a probe casts between
// the bodies' steps finds what the scan over every collider finds.
#include <gtest/gtest.h>

#include "engine/core/physics.h"
#include "game/match/KitCharacter.h"
#include "game/match/waves.h"
#include "tests/support/played.h"

using dw::game::KitCharacter;

namespace {

// Casts the match's kinds of rays each frame from where it runs in the frame
// order: shots from a body's chest along its facing past itself, a camera's
// look down at a body, a tap with triggers counted.
class RayProbe : public dw::Component {
    DW_COMPONENT(RayProbe)
public:
    int rays = 0, hits = 0, differ = 0;
    size_t next = 0;
    void update() override {
        dw::Scene& s = scene();
        const dw::Physics& ph = engine().physics();
        auto bodies = s.findComponentsOf<KitCharacter>();
        for (int k = 0; k < 6 && !bodies.empty(); ++k) {
            KitCharacter* c = bodies[next++ % bodies.size()];
            dw::Vec3 chest = c->position() + dw::Vec3{0, 1.3f, 0};
            cast(ph, s, {chest, c->facing()}, 30.0f, false, c->object());
            cast(ph, s, {c->position() + dw::Vec3{-4, 12, -6}, dw::Vec3{4, -12, 6}}, 200.0f, false, nullptr);
            cast(ph, s, {chest, dw::Vec3{1, -0.1f, 0.5f}}, 60.0f, true, nullptr);
        }
    }
    void cast(const dw::Physics& ph, const dw::Scene& s, dw::Ray ray, float len, bool triggers,
              const dw::SceneObject* ignore) {
        ++rays;
        auto got = ph.raycast(s, ray, len, triggers, ignore);
        auto want = ph.raycastEveryCollider(s, ray, len, triggers, ignore);
        if (want) ++hits;
        bool same = got.has_value() == want.has_value() &&
                    (!want || (got->collider == want->collider && got->distance == want->distance));
        if (!same) ++differ;
    }
};

}  // namespace
DW_REGISTER(RayProbe);

namespace {

TEST(RayGridScene, ShotsCameraAndTapsInACrowdedWaveMatchFindWhatTheFullScanFinds) {
    dwtest::Played p;
    p.store().setInt("hero", 1);
    p.engine().random().setSeed(5);
    p.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(p.load("wave0"));
    dw::Scene& s = *p.engine().scene();
    auto* w = s.findComponentOf<dw::game::waves>();
    ASSERT_NE(w, nullptr);
    dw::Random& r = p.engine().random();
    auto spawn = [&](int n) {
        for (int i = 0; i < n; ++i) {
            dw::Vec3 at{r.range(-13.0f, 50.0f), 0.0f, r.range(-31.0f, 57.0f)};
            s.instantiate(*w->inimigos.get(), at, dw::Quat::identity());
        }
    };
    spawn(150);
    // One probe in the middle of the frame order, one at its end; bodies born
    // later step after both.
    RayProbe* early = s.createObject("ProbeEarly")->addComponent<RayProbe>();
    spawn(150);
    RayProbe* late = s.createObject("ProbeLate")->addComponent<RayProbe>();
    for (int second = 0; second < 12; ++second) {
        p.run(1.0);
        if (second % 4 == 0) spawn(20);
    }
    for (RayProbe* probe : {early, late}) {
        EXPECT_EQ(probe->differ, 0) << probe->object()->name << " of " << probe->rays << " rays";
        EXPECT_GT(probe->hits, probe->rays / 4);
        EXPECT_GT(probe->rays, 10000);
    }
}

}  // namespace
