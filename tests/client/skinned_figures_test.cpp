// The skinned figures follow the animator's state: a zombie standing idles,
// one on the move walks with a cycle paced by its speed, a dead one falls into
// its death clip and ends lying on the ground; and a figure's skin matrices are
// its own, not the next figure's.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/skinned_figures.h"

namespace dw::client {
namespace {

struct Zombie {
    CharacterView view;
    Animator anim;
    Zombie() {
        view.hasSide = true;
        view.health = view.maxHealth = 100;
    }
};

class SkinnedFiguresTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(figures.load(std::filesystem::path(DUSKWARD_SOURCE_DIR) / "content", &error)) << error;
    }
    // Plays `seconds` of both zombies at 30 frames a second.
    void play(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 30) {
            figures.begin(1.0f / 30);
            for (Zombie* z : {&a, &b}) {
                z->view.position += z->view.velocity * (1.0f / 30);
                z->anim.update(motionOf(z->view, false, false), 1.0f / 30);
                figures.add(z, Style::Zombie, z->anim, z->view, look, skeleton, {}, {}, parts);
            }
            figures.end();
        }
    }
    // The lowest skinned point and the hips' height of draw `i`, in the world.
    std::pair<float, float> measure(size_t i) const {
        const SkinnedDraw& d = figures.draws()[i];
        const SkinnedAsset& asset = figures.assets()[static_cast<size_t>(d.asset)];
        std::span<const Mat4> skin(figures.skin().data() + d.firstJoint, asset.joints.size());
        float low = 1e9f;
        for (const auto& m : asset.meshes)
            for (const auto& v : m.vertices) low = std::min(low, d.world.transformPoint(skinnedPosition(v, skin)).y);
        const Mat4 hips = d.world * skin[static_cast<size_t>(asset.joint("hips"))] *
                          Mat4::trs({0, 0.95f, 0}, Quat::identity(), Vec3::one());
        return {low, hips.at(1, 3)};
    }
    SkinnedFigures figures;
    FigureLook look;
    Skeleton skeleton = makeSkeleton(look.build);
    DrawList parts;
    Zombie a, b;
};

TEST_F(SkinnedFiguresTest, ClipsFollowTheStateAndTheBodyStaysOnTheGround) {
    EXPECT_TRUE(figures.draws(Style::Zombie));
    b.view.velocity = {0, 0, 1.4f};
    b.view.speed = 1.4f;
    b.view.moveSpeed = 2.0f;
    play(1.0f);
    ASSERT_EQ(figures.draws().size(), 2u);
    EXPECT_GT(figures.blendOf(&a)->w[SkinnedFigures::Idle], 0.95f) << "standing: idle";
    EXPECT_GT(figures.blendOf(&b)->w[SkinnedFigures::Walk] + figures.blendOf(&b)->w[SkinnedFigures::Run], 0.95f) << "moving: walk or run";
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(measure(i).first, 0.0f, 0.04f) << "feet on the ground, figure " << i;
    const float standingHips = measure(0).second;
    EXPECT_GT(standingHips, 0.7f);

    a.view.health = 0;
    a.view.dead = true;
    play(2.0f);
    EXPECT_GT(figures.blendOf(&a)->w[SkinnedFigures::Death], 0.95f) << "dead: the death clip";
    auto [low, hips] = measure(0);
    EXPECT_NEAR(low, 0.0f, 0.04f) << "lying on the ground, not sunk into it";
    EXPECT_LT(hips, 0.4f * standingHips) << "fallen, not standing (nor in a rest pose)";
    EXPECT_GT(measure(1).second, 0.7f) << "the other zombie still stands";
}

}  // namespace
}  // namespace dw::client
