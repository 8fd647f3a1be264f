// Pickups as presentation sees them, on the real wave match: a prize the hero
// walks into is heard taken once, where it lay; one out of reach never; a
// pickup's bob moves only its picture. And the button click: one per click,
// none over the scene's own sound for the button.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include "client/audio.h"
#include "client/pickups.h"
#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/objref.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"

namespace dw::client {
namespace {

TEST(Pickups, APrizeWalkedIntoIsTakenOnceWhereItLay) {
    SettingsStore store;
    store.setInt("hero", 1);
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
    for (int i = 0; i < 30; ++i) engine.step(1.0f / 60);
    Scene& scene = *engine.scene();
    SceneObject* hero = scene.findPath("Heroes/Hero1");
    ASSERT_NE(hero, nullptr);
    const SceneObject* prize = scene.findTemplate("wave_prize");
    ASSERT_NE(prize, nullptr);
    const Vec3 far = hero->position() + Vec3{30, 0, 30};
    SceneObject* away = scene.instantiate(*prize, far, Quat::identity(), nullptr);
    ASSERT_TRUE(isPickup(*away));

    PickupWatch watch;
    std::vector<Vec3> taken;
    watch.update(scene, taken);
    EXPECT_TRUE(taken.empty()) << "a prize first seen is not taken";
    SceneObject* near = scene.instantiate(*prize, hero->position() + Vec3{0, 0.6f, 0}, Quat::identity(), nullptr);
    const Vec3 at = near->position();
    watch.update(scene, taken);  // seen lying there before the hero's contact
    ObjRef nearRef(near);
    // A potion's glow on the hero comes and goes: the hero's own, no pickup.
    SceneObject* heal = hero->findChild("Heal");
    ASSERT_NE(heal, nullptr);
    for (int i = 0; i < 240; ++i) {  // 4 s: taken, then removed by its own routine
        if (i % 40 == 0) heal->setActive(i % 80 == 0);
        engine.step(1.0f / 60);
        watch.update(scene, taken);
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(nearRef.get()) << "removed by its own routine after the pick-up";
    EXPECT_LT(distance(taken[0], at), 1.5f);

    // The bob lifts the picture, never the object.
    const Vec3 before = away->position();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 40; ++i) {
        const float b = pickupBob(*away, i * 0.05);
        lo = std::min(lo, b);
        hi = std::max(hi, b);
    }
    EXPECT_GT(hi - lo, 0.1f);
    EXPECT_GE(lo, 0.0f) << "never sinks into the ground";
    EXPECT_EQ(away->position().y, before.y);
}

TEST(Pickups, AClickSoundsOnceUnlessTheSceneAnswersIt) {
    auto raw = std::filesystem::temp_directory_path() / ("dw_click_" + std::to_string(::getpid()) + ".raw");
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    {
        Audio audio;
        if (!audio.open(true)) GTEST_SKIP() << "SDL's disk audio driver is not available";
        SettingsStore store;
        Engine engine(store);
        std::string err;
        ASSERT_TRUE(engine.loadSceneFromText("clicks", R"({"objects": [
          {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
          {"name": "Click", "components": [{"type": "AudioSource", "clip": "click", "kind": "click"}]}]})", &err)) << err;
        audio.prepare(*engine.scene());
        auto frame = [&](int clicks) {
            engine.step(1.0f / 60);
            audio.noteClicks(clicks);
            audio.update(engine);
        };
        frame(3);  // clicks before the first frame are not this scene's
        EXPECT_EQ(audio.cuesPlayed(), 0);
        frame(4);
        EXPECT_EQ(audio.cuesPlayed(), 1);
        frame(4);
        EXPECT_EQ(audio.cuesPlayed(), 1);
        engine.scene()->findPath("Click")->getComponent<AudioSource>()->play();
        frame(5);
        EXPECT_EQ(audio.cuesPlayed(), 1) << "the scene's own click stands for it";
        EXPECT_EQ(audio.played(), 1);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(raw);
}

}  // namespace
}  // namespace dw::client
