// Every press target of the screens a player goes through, at phone shapes and
// densities, through the driver's `layout`: a thumb's size (9 mm; the score
// board's 3D keys 7 mm), 2 mm apart, none covered where it shows, none under a
// safe-area inset, every text at least 2.2 mm high; a portrait window only asks
// for the phone to be turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apps/driver/driver.h"

using json = nlohmann::json;

namespace {

struct Shape {
    int w, h;
    double dpi;
    const char* safe;  // insets L,T,R,B in pixels, "" for none
};
// Phones in landscape (the browser's CSS pixels and a 720p phone's), a 4:3
// tablet window, a phone with its notch's insets on both sides, and one with a
// gesture bar too.
const Shape kShapes[] = {{844, 390, 153, ""},         {915, 412, 146, ""},  {1280, 720, 267, ""},
                         {800, 600, 160, ""},         {2400, 1080, 400, ""}, {844, 390, 153, "47,0,47,0"},
                         {844, 390, 153, "47,0,47,21"}};

struct Screen {
    const char* name;
    std::vector<json> reach;  // the commands that open it
    const char* overlay = "";  // the client's own menu drawn over it
};

json press(const char* p) { return {{"cmd", "press"}, {"path", p}}; }
json load(const char* s) { return {{"cmd", "load"}, {"scene", s}}; }
json steps(int n) { return {{"cmd", "step"}, {"frames", n}}; }

const std::vector<Screen>& screens() {
    static const std::vector<Screen> s = {
        {"intro", {load("intro"), steps(5)}},
        {"name entry", {load("nome"), steps(5)}},
        {"main menu", {load("menu"), steps(5)}},
        {"hero screen", {load("menu"), steps(5), press("Canvas/Home/MenuPanel/Heroes"), steps(2)}},
        {"look", {load("menu"), steps(5), press("Canvas/Home/MenuPanel/Look"), steps(2)}},
        {"team", {load("menu"), steps(5), press("Canvas/Home/MenuPanel/Equip"), steps(2)}},
        {"rank panel", {load("menu"), steps(5), press("Canvas/Home/MenuPanel/Rank"), steps(2)}},
        {"wave match", {load("wave0"), steps(30)}},
        {"squad wave match", {load("wave1"), steps(30)}},
        {"leaving the match", {load("wave0"), steps(30), press("HUD/QuitButton"), steps(1)}},
        {"score board keyboard",
         {{{"cmd", "set"}, {"key", "CurrentScore"}, {"value", 120}},
          {{"cmd", "set"}, {"key", "CurrentScore2"}, {"value", 1}}, load("rank"), steps(30)}},
        {"battle", {load("gameplay"), steps(30)}},
        {"zombie battle", {load("gameplayzombie"), steps(30)}},
        {"pause menu", {load("wave0"), steps(5)}, "pause"},
        {"quit question", {load("wave0"), steps(5)}, "quit"},
        {"settings", {load("menu"), steps(5)}, "settings"},
    };
    return s;
}

// Touch controls are circles: their rectangles are the circles' bounds.
double apart(const json& a, const json& b) {
    const auto& r = a["rect"];
    const auto& q = b["rect"];
    if (a["kind"] == "touch" && b["kind"] == "touch") {
        const double ax = r[0].get<double>() + r[2].get<double>() / 2, ay = r[1].get<double>() + r[3].get<double>() / 2;
        const double bx = q[0].get<double>() + q[2].get<double>() / 2, by = q[1].get<double>() + q[3].get<double>() / 2;
        return std::hypot(ax - bx, ay - by) - r[2].get<double>() / 2 - q[2].get<double>() / 2;
    }
    const double gx = std::max(q[0].get<double>() - r[0].get<double>() - r[2].get<double>(),
                               r[0].get<double>() - q[0].get<double>() - q[2].get<double>());
    const double gy = std::max(q[1].get<double>() - r[1].get<double>() - r[3].get<double>(),
                               r[1].get<double>() - q[1].get<double>() - q[3].get<double>());
    return std::max(gx, gy);
}

TEST(Layout, EveryPressTargetOfThePathIsAThumbsSizeApartAndInTheSafeArea) {
    for (const Screen& screen : screens())
        for (const Shape& sh : kShapes) {
            const std::string at = std::string(screen.name) + " at " + std::to_string(sh.w) + "x" +
                                   std::to_string(sh.h) + (*sh.safe ? " with insets " + std::string(sh.safe) : "");
            dw::Driver d;
            d.handle({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
            for (const json& c : screen.reach) ASSERT_TRUE(d.handle(c)["ok"]) << at << ": " << c.dump();
            json l = d.handle({{"cmd", "layout"}, {"width", sh.w}, {"height", sh.h}, {"dpi", sh.dpi}, {"safe", sh.safe}, {"overlay", screen.overlay}});
            ASSERT_TRUE(l["ok"]) << l.dump();
            const double mm = l["pixels_per_mm"].get<double>();
            const auto& safe = l["safe_rect"];
            std::vector<json> shown;
            for (const json& t : l["targets"]) {
                if (t["hidden"]) continue;
                shown.push_back(t);
                const std::string what = t["path"].get<std::string>() + ", " + at;
                const double least = t["kind"] == "3d" ? 7.0 : 9.0;
                EXPECT_GE(std::min(t["mm"][0].get<double>(), t["mm"][1].get<double>()), least - 0.05) << what;
                const auto& r = t["rect"];
                const double x = r[0], y = r[1], w = r[2], h = r[3];
                EXPECT_TRUE(x >= safe[0].get<double>() - 0.5 && y >= safe[1].get<double>() - 0.5 &&
                            x + w <= safe[0].get<double>() + safe[2].get<double>() + 0.5 &&
                            y + h <= safe[1].get<double>() + safe[3].get<double>() + 0.5)
                    << what << " leaves the safe area";
            }
            EXPECT_FALSE(shown.empty()) << at;
            for (const json& t : l["texts"])
                EXPECT_GE(t["mm"].get<double>(), 2.2 - 0.01) << t["path"] << " text, " << at;
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    // The keyboard's keys sit as close as a keyboard's: their boxes, seen
                    // in perspective, may touch (the ray takes the nearer).
                    const double gap = shown[i]["kind"] == "3d" && shown[j]["kind"] == "3d" ? -1.0 * mm : 2.0 * mm;
                    EXPECT_GE(apart(shown[i], shown[j]), gap - 0.6)
                        << shown[i]["path"] << " and " << shown[j]["path"] << " are too close, " << at;
                }
        }
}

TEST(Layout, APortraitWindowShowsOnlyTheRequestToTurnThePhone) {
    for (const char* scene : {"menu", "wave0", "rank"}) {
        dw::Driver d;
        d.handle({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
        ASSERT_TRUE(d.handle(load(scene))["ok"]);
        d.handle(steps(5));
        json portrait = d.handle({{"cmd", "layout"}, {"width", 390}, {"height", 844}, {"dpi", 153}});
        EXPECT_TRUE(portrait["turn"]) << scene;
        EXPECT_TRUE(portrait["targets"].empty()) << scene;
        json landscape = d.handle({{"cmd", "layout"}, {"width", 844}, {"height", 390}, {"dpi", 153}});
        EXPECT_FALSE(landscape["turn"]) << scene;
        EXPECT_FALSE(landscape["targets"].empty()) << scene;
    }
}

TEST(Layout, RefusesABadSafeArea) {
    dw::Driver d;
    ASSERT_TRUE(d.handle(load("menu"))["ok"]);
    for (const char* bad : {"1,2,3", "a,b,c,d", "1,2,3,4,5", "-1,0,0,0", "nan,0,0,0"}) {
        json a = d.handle({{"cmd", "layout"}, {"safe", bad}});
        EXPECT_FALSE(a["ok"]) << bad;
        EXPECT_NE(a["error"].get<std::string>().find("safe"), std::string::npos) << bad;
    }
}

}  // namespace
