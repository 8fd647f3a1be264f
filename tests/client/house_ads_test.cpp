// The advert card's life, headless: shown by a loading scene when ready, gone
// after a tap or four seconds of real time, and the player's input kept from the
// scene meanwhile (events go through the card first, as in the game's loop).
#include <gtest/gtest.h>

#include <algorithm>

#include "client/house_ads.h"
#include "client/input_map.h"
#include "client/ui_layout.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

using json = nlohmann::json;

struct CardFixture : dwtest::PlayedTest {
    HouseAds card{engine()};
    UiPointer ui;
    InputMapper input{engine(), ui};
    void SetUp() override {
        engine().setAds(&card);
        input.setWindowSize(1280, 720, 1280, 720);
    }
    // One frame of the game's loop: events through the card, then the step.
    bool was = false;
    void frame(std::initializer_list<SDL_Event> events = {}) {
        for (const SDL_Event& e : events)
            if (!card.takeEvent(e)) input.handle(e);
        d.stepFrame(d.frameTime());
        if (card.shown() && !was) input.releaseAll();
        card.update();
        was = card.shown();
    }
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(s * 60.0 + 0.5); i < n; ++i) frame();
    }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.5f;
        return e;
    }
    static SDL_Event keyEvent(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }
    int cardLines() {
        auto lines = d.engine().log().take();
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::string(HouseAds::shownLine)));
    }
};

TEST_F(CardFixture, ALoadingSceneShowsTheCardForFourSecondsOfRealTime) {
    ASSERT_TRUE(load("loadgame0"));
    EXPECT_TRUE(card.shown());
    EXPECT_EQ(cardLines(), 1);
    // Game time running slow changes nothing: the card counts real time.
    d.engine().setTimeScale(0.25f);
    seconds(3.9);
    EXPECT_TRUE(card.shown());
    EXPECT_GT(card.progress(), 0.9f);
    seconds(0.15);
    EXPECT_FALSE(card.shown());
    EXPECT_EQ(card.shownCount(), 1);
}

TEST_F(CardFixture, AClockOfItsOwnCountsTheSeconds) {
    double now = 100.0;
    card.clock = [&] { return now; };
    ASSERT_TRUE(load("loadgame0"));
    ASSERT_TRUE(card.shown());
    seconds(10);  // frames without the clock moving
    EXPECT_TRUE(card.shown());
    now = 103.99;
    card.update();
    EXPECT_TRUE(card.shown());
    now = 104.0;
    card.update();
    EXPECT_FALSE(card.shown());
}

TEST_F(CardFixture, NotReadyMeansNeverShown) {
    d.engine().settings().adsReady = false;
    ASSERT_TRUE(load("loadgame0"));
    seconds(0.5);
    card.showInterstitial();  // even when asked directly
    EXPECT_FALSE(card.shown());
    EXPECT_EQ(card.shownCount(), 0);
    EXPECT_EQ(cardLines(), 0);

    // Nor before the service was initialised by a loading scene.
    Driver fresh;
    HouseAds other(fresh.engine());
    EXPECT_FALSE(other.isInterstitialReady());
    other.showInterstitial();
    EXPECT_FALSE(other.shown());
}

// A tap or click dismisses the card and is the card's, release included; keys
// pressed meanwhile reach nothing; the window's own events pass.
TEST_F(CardFixture, ATapDismissesTheCardAndNeverReachesTheScene) {
    ASSERT_TRUE(load("loadgame0"));
    ASSERT_TRUE(card.shown());
    Input& in = d.engine().input();

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(card.takeEvent(quit));
    EXPECT_FALSE(card.takeEvent(keyEvent(SDL_KEYDOWN, SDLK_F11)));
    EXPECT_TRUE(card.takeEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)));

    frame({keyEvent(SDL_KEYDOWN, SDLK_h)});
    EXPECT_FALSE(in.getKey("h"));
    frame({keyEvent(SDL_KEYUP, SDLK_h), mouse(SDL_MOUSEBUTTONDOWN, 640, 360)});
    EXPECT_FALSE(card.shown());
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonDown(0));
    frame({mouse(SDL_MOUSEBUTTONUP, 640, 360)});
    EXPECT_FALSE(in.getMouseButtonUp(0)) << "the dismissing click's release is the card's too";

    // Afterwards input flows again.
    frame({keyEvent(SDL_KEYDOWN, SDLK_h)});
    EXPECT_TRUE(in.getKey("h"));
    frame({keyEvent(SDL_KEYUP, SDLK_h), mouse(SDL_MOUSEBUTTONDOWN, 10, 10)});
    EXPECT_TRUE(in.getMouseButton(0));

    // A finger works the same way.
    card.showInterstitial();
    ASSERT_TRUE(card.shown());
    EXPECT_TRUE(card.takeEvent(finger(SDL_FINGERDOWN, 7)));
    EXPECT_FALSE(card.shown());
    EXPECT_TRUE(card.takeEvent(finger(SDL_FINGERUP, 7)));
    EXPECT_FALSE(card.takeEvent(finger(SDL_FINGERDOWN, 8)));
}

// What the player held when the card came up is let go, and nothing is clicked.
TEST_F(CardFixture, WhatWasHeldGoesWhenTheCardComesUp) {
    ASSERT_TRUE(load("wave0"));
    d.engine().settings().adsReady = true;
    card.initialize();
    frame({keyEvent(SDL_KEYDOWN, SDLK_w), mouse(SDL_MOUSEBUTTONDOWN, 900, 300)});
    Input& in = d.engine().input();
    ASSERT_TRUE(in.getKey("w"));
    ASSERT_GT(in.getAxis("Vertical"), 0.5f);
    ASSERT_TRUE(in.getMouseButton(0));
    card.showInterstitial();
    frame();
    EXPECT_FALSE(in.getKey("w"));
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
    EXPECT_FALSE(in.getMouseButton(0));
    // The late releases are the card's, and pressing again after it went works.
    frame({keyEvent(SDL_KEYUP, SDLK_w), mouse(SDL_MOUSEBUTTONUP, 900, 300)});
    card.dismiss();
    frame({keyEvent(SDL_KEYDOWN, SDLK_w)});
    EXPECT_TRUE(in.getKey("w"));
}

}  // namespace
}  // namespace dw::client
