// The pause menu, the question before the game closes, and the settings screen:
// worked by pointer and keys through the client's input layer, and the settings
// kept in the configuration's file between runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/host/player_settings.h"
#include "client/overlay_menu.h"
#include "input_scene.h"
#include "recording_painter.h"

namespace dw::client {
namespace {

namespace fs = std::filesystem;
namespace ps = playersettings;

struct Menu : ::testing::Test, InputScene {
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(engine.loadSceneFromText("t", R"({"objects": []})", &err)) << err;
        input.setWindowSize(1280, 720, 1280, 720);
    }
    InputAction key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        return input.handle(e);
    }
    const OverlayMenu::Item& item(const std::string& id) {
        for (const auto& it : input.menu.items())
            if (it.id == id) return it;
        throw std::runtime_error("no item " + id);
    }
    InputAction tap(const std::string& id) {
        Vec2 p = item(id).rect.centre();
        InputAction a = input.pointerDown(0, p, true);
        input.pointerUp(0, p);
        return a;
    }
};

TEST_F(Menu, QuitGameAsksFirstAndEscapeGoesBackAPage) {
    key(SDLK_ESCAPE);
    ASSERT_EQ(input.menu.page(), OverlayMenu::Page::Pause);
    EXPECT_EQ(item("quit").label, "Quit game");
    EXPECT_EQ(tap("quit"), InputAction::None) << "the game does not close at once";
    ASSERT_EQ(input.menu.page(), OverlayMenu::Page::ConfirmQuit);
    EXPECT_EQ(key(SDLK_RETURN), InputAction::None) << "the question's first choice is Cancel";
    EXPECT_EQ(input.menu.page(), OverlayMenu::Page::Pause);
    tap("quit");
    EXPECT_EQ(key(SDLK_ESCAPE), InputAction::None);
    EXPECT_EQ(input.menu.page(), OverlayMenu::Page::Pause);
    tap("quit");
    EXPECT_EQ(tap("confirm"), InputAction::Quit);
    // Esc on the pause menu resumes; while paused no key reaches the game.
    input.menu.openPause();
    key(SDLK_w);
    EXPECT_FALSE(engine.input().getKey("w"));
    EXPECT_EQ(key(SDLK_ESCAPE), InputAction::Resume);
    EXPECT_FALSE(input.paused());
}

TEST_F(Menu, SettingsChangeByPointerAndKeysAndDoneReturnsToThePauseMenu) {
    key(SDLK_ESCAPE);
    tap("settings");
    ASSERT_EQ(input.menu.page(), OverlayMenu::Page::Settings);
    PlayerSettings& s = input.menu.settings;
    // A slider follows the pointer along its track, in steps.
    const Rect track = input.menu.track(item(ps::kMasterVolume));
    EXPECT_EQ(input.pointerDown(0, {track.x + track.w * 0.25f, track.centre().y}, true), InputAction::SettingsChanged);
    EXPECT_NEAR(s.masterVolume, 0.25f, 1e-4f);
    input.pointerMove(0, {track.x + track.w * 0.52f, track.centre().y}, {});
    EXPECT_NEAR(s.masterVolume, 0.5f, 1e-4f);
    input.pointerUp(0, {});
    EXPECT_EQ(input.menu.valueText(ps::kMasterVolume), "50%");
    // Switches and choices by a tap; the left half of a choice goes back.
    EXPECT_EQ(tap(ps::kInvertLook), InputAction::SettingsChanged);
    EXPECT_TRUE(s.invertLook);
    const Rect caps = item(ps::kFrameCap).rect;
    input.pointerDown(0, {caps.x + caps.w * 0.9f, caps.centre().y}, true);
    input.pointerUp(0, {});
    EXPECT_EQ(s.frameCap, 144);
    input.pointerDown(0, {caps.x + caps.w * 0.1f, caps.centre().y}, true);
    input.pointerDown(1, {caps.x + caps.w * 0.1f, caps.centre().y}, false);
    EXPECT_EQ(s.frameCap, 60);
    // Keys: down to the next row, right to change it.
    key(SDLK_UP);  // from the frame cap to the full-screen switch
    EXPECT_EQ(key(SDLK_RIGHT), InputAction::SettingsChanged);
    EXPECT_TRUE(s.fullscreen);
    for (int i = 0; i < 6; ++i) key(SDLK_UP);  // the music volume
    key(SDLK_LEFT);
    EXPECT_NEAR(s.musicVolume, 0.55f, 1e-4f);
    EXPECT_EQ(tap("done"), InputAction::SettingsDone);
    EXPECT_EQ(input.menu.page(), OverlayMenu::Page::Pause);
    // Opened from the main menu, Done closes the screen.
    input.menu.openSettings(false);
    EXPECT_EQ(key(SDLK_ESCAPE), InputAction::SettingsDone);
    EXPECT_FALSE(input.paused());
    // Inverted look turns the view the other way for the same drag.
    input.invertLook = true;
    input.pointerDown(0, {640, 360}, true);
    input.pointerMove(0, {650, 360}, {10, 0});
    EXPECT_FLOAT_EQ(engine.input().getAxis("Mouse X"), -10 * input.mouseSensitivity);
}

TEST_F(Menu, EveryPageFitsTheScreenWithoutOverlapAndDrawsItsValues) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}, std::pair{720, 1280}}) {
        input.setWindowSize(w, h, w, h);
        input.menu.openPause();
        std::vector<std::vector<OverlayMenu::Item>> pages{input.menu.items()};
        tap("quit");
        pages.push_back(input.menu.items());
        input.menu.openSettings(true);
        pages.push_back(input.menu.items());
        const Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        for (const auto& page : pages)
            for (size_t i = 0; i < page.size(); ++i) {
                const Rect& a = page[i].rect;
                EXPECT_TRUE(screen.contains({a.x, a.y}) && screen.contains({a.x + a.w, a.y + a.h}))
                    << page[i].id << " at " << w << "x" << h;
                for (size_t j = i + 1; j < page.size(); ++j) {
                    const Rect& b = page[j].rect;
                    EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                        << page[i].id << " and " << page[j].id << " at " << w << "x" << h;
                }
            }
        RecordingPainter paint;
        input.menu.draw(paint, {}, uiScale(w, h));
        int values = 0;
        for (const auto& l : paint.labels) values += l.text == "100%" || l.text == "Auto" || l.text == "120 fps";
        EXPECT_EQ(values, 5) << "master volume, resolution, touch controls, frame cap and quality show their values";
    }
}

TEST(PlayerSettingsKept, TheSettingsFileKeepsThemAndEverythingElseItHolds) {
    const fs::path dir = fs::temp_directory_path() / ("dw-player-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "duskward" / "settings.json";
    auto noEnv = [](const char*) -> const char* { return nullptr; };

    // Nothing there yet: the defaults; saving makes the file, for its user only.
    Configuration c = Configuration::load(file, noEnv);
    PlayerSettings s = dw::playerSettingsFrom(c);
    EXPECT_EQ(s, PlayerSettings{});
    s.masterVolume = 0.35f;
    s.invertLook = true;
    s.touch = TouchMode::Off;
    s.frameCap = 0;
    s.fieldOfView = 75;
    dw::storePlayerSettings(s, c);
    std::string err;
    ASSERT_TRUE(c.save(dw::playerSettingNames(), &err)) << err;
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(dw::playerSettingsFrom(Configuration::load(file, noEnv)), s) << "kept for the next run";

    // What else the file holds stays, the secret and an unknown name too.
    {
        std::ofstream(file) << R"({"score_secret_key": "424242", "someone_elses": "x", "music_volume": "0.2"})";
    }
    c = Configuration::load(file, noEnv);
    s = dw::playerSettingsFrom(c);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.2f);
    s.lookSensitivity = 2.5f;
    dw::storePlayerSettings(s, c);
    ASSERT_TRUE(c.save(dw::playerSettingNames(), &err)) << err;
    c = Configuration::load(file, noEnv);
    EXPECT_EQ(c.get(scoresettings::kSecretKey), "424242");
    EXPECT_FLOAT_EQ(dw::playerSettingsFrom(c).lookSensitivity, 2.5f);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("someone_elses"), std::string::npos);

    // Values out of range in the file are refused for the defaults; a file that
    // is not a JSON object is never written over.
    { std::ofstream(file) << R"({"master_volume": "7", "touch_controls": "maybe", "frame_cap": "-3"})"; }
    c = Configuration::load(file, noEnv);
    EXPECT_EQ(c.warnings().size(), 3u);
    EXPECT_EQ(dw::playerSettingsFrom(c), PlayerSettings{});
    { std::ofstream(file) << "{ broken"; }
    c = Configuration::load(file, noEnv);
    EXPECT_FALSE(c.save(dw::playerSettingNames(), &err));
    EXPECT_NE(err.find("not a JSON object"), std::string::npos) << err;
    std::ifstream again(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "{ broken");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dw::client
