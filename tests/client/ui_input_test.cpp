// Widget layout, button hit testing and the mapping of window events into the
// engine's input layer, all headless (SDL events are plain structs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/components.h"
#include "input_scene.h"

namespace dw::client {
namespace {

const char* kUiScene = R"({
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
      "components": [ { "type": "Camera", "fieldOfView": 60 } ] },
    { "name": "Crate", "position": [0, 0, 0],
      "components": [ { "type": "MeshRenderer" }, { "type": "Collider", "shape": "box", "size": [2, 2, 2] } ] },
    { "name": "Sink", "components": [ { "type": "AudioSource", "clip": "click", "kind": "click" } ] },
    { "name": "Canvas", "children": [
      { "name": "Ok", "components": [ { "type": "Button", "anchor": [0.5, 0.5], "size": [200, 80],
          "onClick": [ { "target": "Sink", "method": "Play" } ] } ],
        "children": [ { "name": "Label", "components": [
          { "type": "Text", "text": "OK", "anchor": [0.5, 0.5], "size": [200, 80] } ] } ] },
      { "name": "Hidden", "active": false, "components": [ { "type": "Button", "anchor": [0.1, 0.1],
          "size": [100, 100], "onClick": [ { "target": "Sink", "method": "Play" } ] } ] },
      { "name": "Panel", "active": false, "children": [
        { "name": "Inner", "components": [ { "type": "Button", "anchor": [0.9, 0.9], "size": [100, 100],
            "onClick": [ { "target": "Sink", "method": "Play" } ] } ] } ] },
      { "name": "Off", "components": [ { "type": "Button", "anchor": [0.9, 0.1], "size": [100, 100],
          "interactable": false, "onClick": [ { "target": "Sink", "method": "Play" } ] } ] },
      { "name": "Name", "components": [ { "type": "InputField", "anchor": [0.5, 0.9], "size": [300, 50],
          "characterLimit": 5, "onSubmit": [ { "target": "Sink", "method": "Play" } ] } ] },
      { "name": "Bar", "components": [ { "type": "Slider", "anchor": [0, 1], "pivot": [0, 1], "offset": [20, -20],
          "size": [200, 20] } ],
        "children": [ { "name": "Fill", "components": [ { "type": "Image", "anchor": [0, 0.5], "pivot": [0, 0.5],
          "size": [100, 10] } ] } ] }
    ] }
  ]
})";

struct UiFixture : ::testing::Test, InputScene {
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(engine.loadSceneFromText("ui", kUiScene, &err)) << err;
        input.setWindowSize(1280, 720, 1280, 720);
    }
    int clicks() { return engine.scene()->findPath("Sink")->getComponent<AudioSource>()->playCount; }
    SDL_Event mouse(Uint32 type, int x, int yFromTop, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = yFromTop;
        e.button.which = 0;
        return e;
    }
    SDL_Event motion(int x, int yFromTop, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = yFromTop;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }
    SDL_Event key(Uint32 type, SDL_Keycode k, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        return e;
    }
    void click(int x, int yFromTop) {
        input.handle(mouse(SDL_MOUSEBUTTONDOWN, x, yFromTop));
        input.handle(mouse(SDL_MOUSEBUTTONUP, x, yFromTop));
    }
};

TEST(UiLayout, RectanglesFollowAnchorPivotOffsetAndScale) {
    struct Case { Vec2 anchor, pivot, offset, size; int w, h; Rect want; };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 80}, 1280, 720, {540, 320, 200, 80}},
        {{0, 1}, {0, 1}, {20, -20}, {200, 20}, 1280, 720, {20, 680, 200, 20}},
        {{1, 0}, {1, 0}, {-10, 10}, {100, 50}, 1280, 720, {1170, 10, 100, 50}},
        // Half the reference size: everything halves, anchors stay fractions.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {200, 80}, 640, 360, {320, 160, 100, 40}},
        {{1, 0}, {1, 0}, {-10, 10}, {100, 50}, 640, 360, {585, 5, 50, 25}},
    };
    for (const Case& c : cases) {
        Widget w;
        w.anchor = c.anchor; w.pivot = c.pivot; w.offset = c.offset; w.size = c.size;
        Rect screen{0, 0, static_cast<float>(c.w), static_cast<float>(c.h)};
        Rect r = widgetRect(w, screen, uiScale(c.w, c.h));
        EXPECT_NEAR(r.x, c.want.x, 0.01f); EXPECT_NEAR(r.y, c.want.y, 0.01f);
        EXPECT_NEAR(r.w, c.want.w, 0.01f); EXPECT_NEAR(r.h, c.want.h, 0.01f);
    }
    // The reference screen fits whatever the window's shape: the smaller ratio.
    EXPECT_NEAR(uiScale(2560, 720), 1.0f, 1e-5f);
    EXPECT_NEAR(uiScale(800, 600), 0.625f, 1e-5f);
    EXPECT_NEAR(uiScale(720, 1280), 0.5625f, 1e-5f);
}

TEST_F(UiFixture, LayoutSkipsHiddenWidgetsAndPlacesChildrenInTheirParent) {
    auto items = layoutUi(*engine.scene(), 1280, 720);
    auto find = [&](const std::string& path) -> const UiItem* {
        for (auto& i : items) if (i.object->path() == path) return &i;
        return nullptr;
    };
    EXPECT_EQ(find("Canvas/Hidden"), nullptr);
    EXPECT_EQ(find("Canvas/Panel/Inner"), nullptr);  // hidden by its parent
    ASSERT_NE(find("Canvas/Ok/Label"), nullptr);
    // The label written with its button's numbers covers the button.
    EXPECT_EQ(find("Canvas/Ok/Label")->rect, find("Canvas/Ok")->rect);
    // The fill is anchored in the slider's rectangle (20, 680, 200×20).
    const UiItem* fill = find("Canvas/Bar/Fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->rect.x, 20, 0.01f);
    EXPECT_NEAR(fill->rect.y, 685, 0.01f);
    // Drawing order: a parent before its children.
    EXPECT_LT(find("Canvas/Ok") - items.data(), find("Canvas/Ok/Label") - items.data());
}

TEST_F(UiFixture, ClickOnAButtonCallsItsHandlerAndHiddenOrDisabledButtonsTakeNone) {
    click(640, 360);  // the centre: "Ok"
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(engine.scene()->findPath("Canvas/Ok")->getComponent<Button>()->clicks, 1);
    // The same click is a touch beginning and the primary button pressed; quicker
    // than a frame, it still begins in the next frame.
    EXPECT_TRUE(engine.input().getMouseButtonDown(0));
    ASSERT_EQ(engine.input().touchCount(), 1);
    EXPECT_EQ(engine.input().touches()[0].phase, TouchPhase::Began);

    click(128, 720 - 72);    // where the hidden button would be
    click(1152, 72);         // where the inactive panel's button would be
    click(1152, 720 - 72);   // the non-interactable button
    click(10, 10);           // nothing there
    EXPECT_EQ(clicks(), 1);

    // Pressing on the button and releasing elsewhere is no click.
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 640, 360));
    input.handle(mouse(SDL_MOUSEBUTTONUP, 100, 100));
    EXPECT_EQ(clicks(), 1);

    // Showing the hidden button makes it clickable.
    engine.scene()->findPath("Canvas/Hidden")->setActive(true);
    click(128, 720 - 72);
    EXPECT_EQ(clicks(), 2);
}

TEST_F(UiFixture, HitTestingFollowsTheWindowSize) {
    input.setWindowSize(640, 360, 640, 360);
    click(320 + 45, 180 - 15);  // inside the 100×40 button at half size
    EXPECT_EQ(clicks(), 1);
    click(320 + 60, 180);       // outside it
    EXPECT_EQ(clicks(), 1);
}

TEST_F(UiFixture, TextFieldTakesTypedTextAndBackspaceOnlyWhileFocused) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "ab");
    input.handle(text);
    auto* field = engine.scene()->findPath("Canvas/Name")->getComponent<InputField>();
    EXPECT_EQ(field->text, "");  // not focused yet
    click(640, 720 - 648);       // focus it
    input.handle(text);
    std::strcpy(text.text.text, "cdef");
    input.handle(text);
    EXPECT_EQ(field->text, "abcde");  // its character limit
    input.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    EXPECT_EQ(field->text, "abcd");
    // Typing is not playing: letters do not reach the game's keys.
    input.handle(key(SDL_KEYDOWN, SDLK_w));
    EXPECT_FALSE(engine.input().getKey("w"));
    click(10, 10);  // a press elsewhere takes the focus away
    input.handle(text);
    EXPECT_EQ(field->text, "abcd");
}

TEST_F(UiFixture, EnterSubmitsTheFieldAndAFieldComingIntoViewTakesTheFocusOnce) {
    auto* field = engine.scene()->findPath("Canvas/Name")->getComponent<InputField>();
    input.beginFrame(1.0f / 60);  // the form is on screen: its field has the caret
    EXPECT_EQ(ui.focused(), field);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "Ana");
    input.handle(text);
    input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_EQ(clicks(), 1) << "Enter runs the field's submit handlers";
    EXPECT_EQ(field->text, "Ana");
    EXPECT_EQ(ui.focused(), nullptr);
    // Let go, it is not taken again by itself; a field shown anew is.
    input.beginFrame(1.0f / 60);
    EXPECT_EQ(ui.focused(), nullptr);
    input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_EQ(clicks(), 1) << "Enter outside a field submits nothing";
    engine.scene()->findPath("Canvas/Name")->setActive(false);
    engine.scene()->findPath("Canvas/Panel")->setActive(true);
    auto* second = engine.scene()->findPath("Canvas/Panel")->addComponent<InputField>();
    input.beginFrame(1.0f / 60);
    EXPECT_EQ(ui.focused(), second);
}

TEST_F(UiFixture, SlidersFollowThePointerWithinTheirRange) {
    auto* bar = engine.scene()->findPath("Canvas/Bar")->getComponent<Slider>();
    bar->minValue = 10;
    bar->maxValue = 20;
    // The bar spans x 20..220 at y 680..700 (20 to 40 from the top).
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 70, 30));
    EXPECT_FLOAT_EQ(bar->value, 12.5f);
    input.handle(motion(170, 30, 100, 0));
    EXPECT_FLOAT_EQ(bar->value, 17.5f);
    input.handle(motion(900, 300, 730, 270));  // beyond its end: clamped
    EXPECT_FLOAT_EQ(bar->value, 20.0f);
    input.handle(mouse(SDL_MOUSEBUTTONUP, 900, 300));
    input.handle(motion(20, 30, -880, 0));  // released: no longer follows
    EXPECT_FLOAT_EQ(bar->value, 20.0f);
}

TEST_F(UiFixture, KeysGoInByNameAndMovementKeysHoldTheAxes) {
    input.handle(key(SDL_KEYDOWN, SDLK_w));
    input.handle(key(SDL_KEYDOWN, SDLK_LEFT));
    EXPECT_TRUE(engine.input().getKey("w"));
    EXPECT_TRUE(engine.input().getKeyDown("left"));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), -1.0f);
    engine.step(1.0f / 60);
    // Held axes stay across frames; released keys let them go.
    EXPECT_FLOAT_EQ(engine.input().getAxis("Vertical"), 1.0f);
    input.handle(key(SDL_KEYUP, SDLK_w));
    input.handle(key(SDL_KEYUP, SDLK_LEFT));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), 0.0f);

    // H released heals; 1 2 3 and space are keys of their own.
    input.handle(key(SDL_KEYDOWN, SDLK_h));
    input.handle(key(SDL_KEYUP, SDLK_h));
    EXPECT_TRUE(engine.input().getKeyUp("h"));
    input.handle(key(SDL_KEYDOWN, SDLK_2));
    input.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    EXPECT_TRUE(engine.input().getKeyDown("2"));
    EXPECT_TRUE(engine.input().getKey("space"));

    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_F11)), InputAction::ToggleFullscreen);
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)), InputAction::ToggleFullscreen);
    EXPECT_EQ(keyName(SDLK_F5), "");
}

TEST_F(UiFixture, DraggingGivesMouseXAndAPressOnAColliderMakesItTheDragTarget) {
    // The crate sits in the middle of the view, under the button; press beside it.
    engine.scene()->findPath("Canvas")->setActive(false);
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 640, 360));
    ASSERT_TRUE(engine.dragTarget);
    EXPECT_EQ(engine.dragTarget->name, "Crate");
    input.handle(motion(660, 360, 20, 0));
    input.handle(motion(670, 360, 10, 0));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Mouse X"), 30 * input.mouseSensitivity);
    input.handle(mouse(SDL_MOUSEBUTTONUP, 670, 360));
    EXPECT_FALSE(engine.dragTarget);
    // Moving without a press (and no cursor lock) turns nothing.
    engine.step(1.0f / 60);
    input.handle(motion(700, 360, 30, 0));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Mouse X"), 0.0f);
    // With the cursor locked every movement turns the view.
    engine.input().cursorLocked = true;
    input.handle(motion(700, 360, 30, 0));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Mouse X"), 30 * input.mouseSensitivity);
    // A press on empty sky drags nothing.
    engine.input().cursorLocked = false;
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 20, 20));
    EXPECT_FALSE(engine.dragTarget);
}

struct TouchFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        input.touch.enabled = true;
        engine.scene()->findPath("Crate")->tag = "Player";
    }
    void finger(Uint32 type, SDL_FingerID id, Vec2 p, Vec2 d = {}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / static_cast<float>(input.width());
        e.tfinger.y = 1.0f - p.y / static_cast<float>(input.height());
        e.tfinger.dx = d.x / static_cast<float>(input.width());
        e.tfinger.dy = -d.y / static_cast<float>(input.height());
        input.handle(e);
    }
};

TEST_F(TouchFixture, MoveAimAndFireGoTogetherEachWithItsOwnFinger) {
    ASSERT_TRUE(input.touchControlsVisible());
    const TouchControls& tc = input.touch;
    // Left thumb pushes the stick right and up: the first touch already moves.
    const float diag = tc.stickRadius * 0.70711f;
    finger(SDL_FINGERDOWN, 11, {tc.stickCentre.x + diag, tc.stickCentre.y + diag});
    EXPECT_NEAR(engine.input().getAxis("Horizontal"), 0.7071f, 1e-3f);
    EXPECT_NEAR(engine.input().getAxis("Vertical"), 0.7071f, 1e-3f);
    // A second finger on open ground aims, and does not fire.
    Vec2 open{input.width() * 0.5f, input.height() * 0.75f};
    finger(SDL_FINGERDOWN, 22, open);
    finger(SDL_FINGERMOTION, 22, {open.x + 30, open.y}, {30, 0});
    EXPECT_FALSE(engine.input().getMouseButton(0));
    // A third holds fire and drags too: both fingers turn the view.
    finger(SDL_FINGERDOWN, 33, tc.fireCentre);
    finger(SDL_FINGERMOTION, 33, {tc.fireCentre.x + 10, tc.fireCentre.y}, {10, 0});
    EXPECT_TRUE(engine.input().getMouseButton(0));
    EXPECT_NEAR(engine.input().getAxis("Mouse X"), 40 * input.mouseSensitivity, 1e-3f);
    EXPECT_NEAR(engine.input().getAxis("Horizontal"), 0.7071f, 1e-3f) << "the stick still holds";
    finger(SDL_FINGERUP, 33, tc.fireCentre);
    finger(SDL_FINGERUP, 22, open);
    finger(SDL_FINGERUP, 11, tc.stickCentre);
    EXPECT_FALSE(engine.input().getMouseButton(0));
    EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), 0.0f);
    // Weapon 3 is a key; the scene's own buttons still take a tap.
    finger(SDL_FINGERDOWN, 44, tc.weaponCentre[2]);
    EXPECT_TRUE(engine.input().getKeyDown("3"));
    finger(SDL_FINGERUP, 44, tc.weaponCentre[2]);
    finger(SDL_FINGERDOWN, 55, {input.width() * 0.5f, input.height() * 0.5f});
    finger(SDL_FINGERUP, 55, {input.width() * 0.5f, input.height() * 0.5f});
    EXPECT_EQ(clicks(), 1);
    // Their pause button opens the pause menu, which hides them and takes the presses.
    finger(SDL_FINGERDOWN, 66, tc.pauseCentre);
    finger(SDL_FINGERUP, 66, tc.pauseCentre);
    ASSERT_TRUE(input.paused());
    EXPECT_FALSE(input.touchControlsVisible());
    EXPECT_EQ(input.pointerDown(0, input.menu.items().front().rect.centre(), true), InputAction::Resume);
    EXPECT_FALSE(input.paused());
}

TEST_F(TouchFixture, ControlsStayInTheirCornersAndGrowTowardsAThumbsSizeOnDenseScreens) {
    struct Case { int w, h; float perMm; bool roomForThumbs; };
    const Case cases[] = {{1280, 720, 0, false}, {800, 600, 0, false}, {1920, 1080, 16, true},
                          {2400, 1080, 16, true}, {1080, 2400, 16, false}, {720, 1280, 11, false}};
    for (const Case& c : cases) {
        input.setWindowSize(c.w, c.h, c.w, c.h);
        input.setDisplayDensity(c.perMm);
        const TouchControls& tc = input.touch;
        const auto zones = tc.zones();
        const auto corners = TouchControls::corners(c.w, c.h, c.perMm);
        ASSERT_EQ(zones.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const Rect &z = zones[i], &k = corners[i];
            EXPECT_TRUE(z.x >= k.x - 0.01f && z.y >= k.y - 0.01f && z.x + z.w <= k.x + k.w + 0.01f &&
                        z.y + z.h <= k.y + k.h + 0.01f)
                << "zone " << i << " leaves its corner at " << c.w << "x" << c.h;
        }
        const float s = uiScale(c.w, c.h);
        EXPECT_GE(tc.stickRadius, 96 * s - 0.01f) << "never under the HUD's own scale";
        EXPECT_GE(tc.fireRadius, 70 * s - 0.01f);
        if (c.roomForThumbs) {
            EXPECT_GE(tc.stickRadius, 10 * c.perMm - 0.01f) << c.w << "x" << c.h;
            EXPECT_GE(tc.fireRadius, 8 * c.perMm - 0.01f) << c.w << "x" << c.h;
        }
    }
}

}  // namespace
}  // namespace dw::client

namespace dw::client {
namespace {

// The real main menu by keys alone: the arrows walk its buttons in the
// direction pressed, skipping none a press could not reach, and Enter presses.
TEST(MenuKeys, ArrowsWalkTheButtonsAndEnterPressesTheLitOne) {
    SettingsStore store;
    store.setInt("hero", 1);
    store.setInt("block1", 2);
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneNow("menu", &err)) << err;
    engine.step(1.0f / 60);
    UiPointer ui;
    InputMapper input(engine, ui);
    input.setWindowSize(844, 390, 844, 390);
    auto press = [&](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        input.handle(e);
        e.type = SDL_KEYUP;
        input.handle(e);
    };
    auto lit = [&] { return ui.hovered() ? ui.hovered()->path() : std::string("none"); };
    press(SDLK_DOWN);
    EXPECT_EQ(lit(), "Canvas/Main/TopBar/Settings") << "the first press lights the top left button";
    press(SDLK_LEFT);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Equip");
    press(SDLK_LEFT);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Heroes");
    press(SDLK_LEFT);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Heroes") << "at the edge the light stays";
    press(SDLK_DOWN);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Look");
    press(SDLK_DOWN);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Scores");
    press(SDLK_UP);
    EXPECT_EQ(lit(), "Canvas/Home/MenuPanel/Look");
    press(SDLK_RETURN);
    engine.step(1.0f / 60);
    EXPECT_TRUE(engine.scene()->findPath("Canvas/Appearance")->activeSelf()) << "Enter pressed LOOK";
}

}  // namespace
}  // namespace dw::client
