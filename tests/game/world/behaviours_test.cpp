// Compass, minimap follow and the small behaviours on inline scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ui.h"
#include "game/world/Compass.h"
#include "game/world/MiniMapFollow.h"
#include "game/world/SpinObject.h"
#include "tests/support/headless.h"

using dw::game::Compass;
using dw::game::MiniMapFollow;
using dw::game::SpinObject;

namespace {

using World = dwtest::HeadlessTest;

// Expected texts come from rounding to the nearest multiple of 5 and then looking for letters: 136
// gives 135 and so SE, 358 gives 360 and so N. Halfway values go to the even multiple: 12.5 / 5 =
// 2.5 becomes 2, so "10", while 17.5 / 5 = 3.5 becomes 4, so "20". 315 is expected in digits.
TEST(CompassReadout, LettersAtMainDirectionsAndRoundedDegreesElsewhere) {
    struct Case { float heading; const char* text; };
    const Case cases[] = {{0, "N"}, {90, "E"}, {136, "SE"}, {131, "130"}, {313, "315"}, {358, "N"}, {2, "N"},
                          {3, "5"}, {12.5f, "10"}, {17.5f, "20"}, {45, "NE"}, {180, "S"}, {224, "SW"},
                          {270, "W"}, {315, "315"}, {200, "200"}};
    for (const Case& c : cases) EXPECT_EQ(Compass::readout(c.heading), c.text) << c.heading;
    EXPECT_NEAR(Compass::headingOf({1, 0, 0}), 90.0f, 1e-4);
    // Headings run clockwise from +z, and height plays no part: the 0.5 of y leaves this at
    // exactly 180. Results stay in 0..360, so -x below is 270 and not -90.
    EXPECT_NEAR(Compass::headingOf({0, 0.5f, -1}), 180.0f, 1e-4);
    EXPECT_NEAR(Compass::headingOf({-1, 0, 0}), 270.0f, 1e-4);
}

// The map camera starts at (5, 3, 5), away from the player at the origin, so that a move to the
// player can be told from standing still.
const char* kCompassScene = R"({"objects": [
  {"name": "Player", "tag": "Player"},
  {"name": "Strip", "components": [{"type": "RawImage", "texture": "compass"}]},
  {"name": "Heading", "components": [{"type": "Text"}]},
  {"name": "Compass", "components": [{"type": "Compass", "CompassImage": "Strip", "Player": "Player",
                                      "CompassDirectionText": "Heading"}]},
  {"name": "MiniMap", "position": [5, 3, 5], "rotation": [90, 0, 0],
   "components": [{"type": "MiniMapFollow", "MiniMapHeight": 40}]}
]})";

TEST_F(World, CompassScrollsTheStripAndNamesTheHeading) {
    ASSERT_TRUE(load(kCompassScene));
    at("Player")->setLocalEulerAngles({0, 90, 0});
    step();
    auto* strip = at("Strip")->getComponent<dw::RawImage>();
    // The offset is heading / 360, here 90 / 360; the width in w stays at one whole strip.
    EXPECT_NEAR(strip->uvRect.x, 0.25f, 1e-4);
    EXPECT_EQ(strip->uvRect.w, 1.0f);
    EXPECT_EQ(at("Heading")->getComponent<dw::Text>()->text, "E");
    at("Player")->setLocalEulerAngles({0, 131, 0});
    step();
    EXPECT_EQ(at("Heading")->getComponent<dw::Text>()->text, "130");
    at("Player")->setLocalEulerAngles({0, -47, 0});  // 313
    step();
    EXPECT_EQ(at("Heading")->getComponent<dw::Text>()->text, "315");
    // The strip scrolls by the exact heading of 313, while the text beside it shows the rounded
    // 315.
    EXPECT_NEAR(strip->uvRect.x, 313.0f / 360.0f, 1e-3);
    // A broken (non-finite) rotation shows north, never an integer made of NaN.
    const float nan = std::nanf("");
    at("Player")->setLocalRotation({nan, nan, nan, nan});
    step();
    EXPECT_EQ(at("Heading")->getComponent<dw::Text>()->text, "N");
    EXPECT_EQ(strip->uvRect.x, 0.0f);
}

TEST_F(World, MiniMapStaysAboveThePlayerOrTurnsWithIt) {
    ASSERT_TRUE(load(kCompassScene));
    dw::SceneObject* cam = at("MiniMap");
    dw::SceneObject* player = at("Player");
    // No step has run yet, so loading alone must have placed it, with y taken from MiniMapHeight
    // instead of the scene's 3.
    EXPECT_EQ(cam->position(), (dw::Vec3{0, 40, 0}));  // moved above the player at creation
    player->setPosition({3, 0, -7});
    player->setLocalEulerAngles({0, 70, 0});
    step();
    EXPECT_EQ(cam->position(), (dw::Vec3{3, 40, -7}));
    EXPECT_EQ(cam->parent(), nullptr);
    EXPECT_NEAR(cam->eulerAngles().y, 0.0f, 1e-3);  // keeps its own orientation
    // The switch is read while running: the next step makes the camera a child of the player. The
    // player's yaw is 70 at that moment, which is the base for the turn measured below.
    cam->getComponent<MiniMapFollow>()->RotateWithPlayer = true;
    step();
    EXPECT_EQ(cam->parent(), player);
    player->setLocalEulerAngles({0, 160, 0});
    player->setPosition({10, 0, 10});
    step();
    EXPECT_NEAR(cam->position().y, 40.0f, 1e-3);
    EXPECT_NEAR(cam->position().x, 10.0f, 1e-3);  // it was straight above, and turns about the player
    EXPECT_NEAR(cam->position().z, 10.0f, 1e-3);
    // Adding 360 before fmod folds a yaw reported as negative into 0..360, so -270 would also pass
    // as 90.
    EXPECT_NEAR(std::fmod(cam->eulerAngles().y + 360.0f, 360.0f), 90.0f, 0.1f);  // 160 - 70 of turn added
    // Clearing the switch must undo the parenting in the next step, not only stop the turning.
    cam->getComponent<MiniMapFollow>()->RotateWithPlayer = false;
    step();
    EXPECT_EQ(cam->parent(), nullptr);
}

TEST_F(World, SpinnerUsesRealTimeAndDestroyersUseGameTime) {
    ASSERT_TRUE(load(R"({"objects": [
      {"name": "Spin", "components": [{"type": "SpinObject", "SpinSpeed": [0, 90, 0]}]},
      {"name": "Now", "components": [{"type": "DestroyByTime", "lifetime": 0}]},
      {"name": "Two", "components": [{"type": "DestroyByTime", "lifetime": 2}]},
      {"name": "Ten", "components": [{"type": "destroy"}]},
      {"name": "Turn", "components": [{"type": "rotate1"}, {"type": "Collider"}], "position": [4, 0, 4]}
    ]})"));
    // An ObjRef turns false once its object is destroyed, where a plain pointer would dangle. They
    // are taken before the first step because that step already removes "Now".
    dw::ObjRef now(at("Now")), two(at("Two")), ten(at("Ten"));
    step();
    EXPECT_FALSE(now);
    engine.setTimeScale(0.5f);
    auto* spin = at("Spin")->getComponent<SpinObject>();
    float before = at("Spin")->localEulerAngles().y;
    // At 90 degrees a second, real time gives 90 degrees here; game time at scale 0.5 would give
    // only 45.
    step(60);  // one real second at half speed
    // The difference of two angles can be negative, and fmod keeps the sign, so 720 is added
    // first.
    float turned = std::fmod(at("Spin")->localEulerAngles().y - before + 720.0f, 360.0f);
    EXPECT_NEAR(turned, 90.0f, 0.5f);
    // The component's own deltaTime is the unscaled frame time, not dt * 0.5.
    EXPECT_NEAR(spin->deltaTime, dt, 1e-4);
    // Two: 2 s of game time; 1 real second at 0.5 gave 0.5 s so far.
    EXPECT_TRUE(two);
    engine.setTimeScale(1.0f);
    double t = engine.time();
    while (two) step();
    // The age of "Two" is the time since t, plus 0.5 s from the slow second, plus dt from the very
    // first step. Both bounds together require it to go on the first frame at or after 2 s, at
    // most one frame late.
    EXPECT_GE(engine.time() - t + 0.5 + dt, 2.0 - 1e-4);
    EXPECT_LE(engine.time() - t + 0.5 + dt, 2.0 + dt + 1e-4);
    EXPECT_TRUE(ten);
    while (ten && engine.time() < 20) step();
    // The scene gives "Ten" no lifetime, so this checks the built-in 10 s. The limit of 20 in the
    // loop makes an object that stays fail here instead of hanging the test.
    EXPECT_NEAR(engine.time(), 10.0, 0.02);
    // Dragging right by 1 turns anticlockwise by 20 degrees, about its own position.
    engine.dragTarget = dw::ObjRef(at("Turn"));
    engine.input().setAxis("Mouse X", 1.0f);
    step();
    // 340 is -20 folded into 0..360.
    EXPECT_NEAR(std::fmod(at("Turn")->eulerAngles().y + 360.0f, 360.0f), 340.0f, 1e-3);
    // The object stands off the origin on purpose: a turn about the world's centre would have
    // moved it.
    EXPECT_EQ(at("Turn")->position(), (dw::Vec3{4, 0, 4}));
}

}  // namespace
