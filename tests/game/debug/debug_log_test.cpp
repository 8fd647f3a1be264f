// The debug log helpers: the throttled counter shared by logxx and logx, and
// asserts that log (and pause only in the development environment).
#include <gtest/gtest.h>

#include "apps/host/host.h"
#include "engine/core/engine.h"
#include "game/debug/D.h"

using dw::game::D;

namespace {

TEST(DebugLog, CounterThrottlesLogxxAndIsSharedWithLogx) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    D::attach(&engine);
    D::cnt = 0;
    D::developmentEnvironment = true;  // logx to the debug log, so the test can read it
    for (int i = 0; i < 61; ++i) D::logxx("tick {0}", i);
    auto lines = engine.log().take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0 tick 0");
    EXPECT_EQ(lines[1], "60 tick 60");
    D::cnt = 0;
    D::logx("first");                         // 0, then the counter is 1
    for (int i = 0; i < 60; ++i) D::logxx("x");  // writes at 60 only
    lines = engine.log().take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0 first");
    EXPECT_EQ(lines[1], "60 x");
    D::developmentEnvironment = false;
    D::logx("out {0}", 5);
    EXPECT_EQ(engine.log().take(), std::vector<std::string>{"61 out 5"}) << "the plain output is the log too";
    EXPECT_EQ(D::standardOutputLines().back(), "61 out 5");
    D::attach(nullptr);
}

// The host attaches the debug log to its session's log as it starts, and no
// line of it reaches standard output, which is the driver's answer channel.
TEST(DebugLog, TheHostAttachesItAndStandardOutputNeverCarriesIt) {
    {
        dw::Host host;
        EXPECT_EQ(D::attached(), &host.engine());
        host.log().take();
        ::testing::internal::CaptureStdout();
        for (bool development : {false, true}) {
            D::developmentEnvironment = development;
            D::logx("line {0}", development);
            D::log("plain");
        }
        D::developmentEnvironment = false;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        const auto lines = host.log().take();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_NE(lines[0].find("line False"), std::string::npos);
        EXPECT_NE(lines[2].find("line True"), std::string::npos);
    }
    EXPECT_EQ(D::attached(), nullptr) << "a host that ends leaves nothing attached";
}

TEST(DebugLog, AssertsLogFailuresAndPauseOnlyInTheDevelopmentEnvironment) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    D::attach(&engine);
    D::developmentEnvironment = false;
    (D::assert)(true, "never");
    (D::assert)(false, "ammo below zero");
    (D::assert)(false);
    D::log("{0} + {1} = {2}", 1, 2.5, "3.5");
    D::warn("careful");
    D::error("bad {0}", true);
    auto lines = engine.log().take();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("assert failed! ammo below zero"), std::string::npos);
    EXPECT_NE(lines[1].find("assert failed! "), std::string::npos);
    EXPECT_NE(lines[2].find("1 + 2.5 = 3.5"), std::string::npos);
    EXPECT_NE(lines[4].find("bad True"), std::string::npos);
    EXPECT_EQ(engine.timeScale(), 1.0f);  // a release build carries on
    D::developmentEnvironment = true;
    (D::assert)(false, "no pause asked", false);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    (D::assert)(false);
    EXPECT_EQ(engine.timeScale(), 0.0f);
    D::developmentEnvironment = false;
    D::attach(nullptr);
}

}  // namespace
