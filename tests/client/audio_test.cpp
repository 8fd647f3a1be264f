// Sound through SDL's dummy and disk audio drivers: sources play, loops stop
// with their object, and the mix that reaches the device is not silence.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "client/audio.h"
#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"

namespace dw::client {
namespace {

const char* kScene = R"({ "objects": [
  { "name": "Music", "components": [ { "type": "AudioSource", "clip": "music_calm", "kind": "music", "loop": true,
      "playOnAwake": true, "music": true } ] },
  { "name": "Gun", "components": [ { "type": "AudioSource", "clip": "pistol_shot", "kind": "shot" } ] } ] })";

TEST(Audio, SourcesPlayLoopsEndWithTheirObjectAndTheMixIsHeard) {
    auto raw = std::filesystem::temp_directory_path() / ("dw_audio_" + std::to_string(::getpid()) + ".raw");
    // SDL reads these variables when the audio device is opened, so they have to be set before
    // audio.open().
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "5", 1);
    {
        Audio audio;
        if (!audio.open()) GTEST_SKIP() << "SDL's disk audio driver is not available";
        SettingsStore store;
        Engine engine(store);
        std::string err;
        ASSERT_TRUE(engine.loadSceneFromText("a", kScene, &err)) << err;
        audio.prepare(*engine.scene());
        audio.update(engine);  // the music played on creation
        EXPECT_EQ(audio.played(), 1);
        EXPECT_EQ(audio.loopsPlaying(), 1);
        engine.scene()->findPath("Gun")->getComponent<AudioSource>()->play();
        audio.update(engine);
        EXPECT_EQ(audio.played(), 2);
        EXPECT_TRUE(engine.sounds().empty());  // taken
        // Real time has to pass here: the device writes the mix on its own clock, and the size and
        // loudness checks below need enough of it in the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        engine.scene()->findPath("Music")->setActive(false);
        audio.update(engine);
        EXPECT_EQ(audio.loopsPlaying(), 0);
        // Silent with a master volume of zero: plays count, nothing breaks.
        audio.masterVolume = 0;
        engine.scene()->findPath("Gun")->getComponent<AudioSource>()->play();
        audio.update(engine);
        EXPECT_EQ(audio.played(), 3);
    }
    // The block above has ended, so audio is already destroyed when the recording is read.
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(raw);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    size_t loud = 0;
    // Two bytes make one signed sample, low byte first: E8 03 is 1000, which is not yet loud
    // because the comparison is strict. The i + 1 bound skips an odd last byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        loud += s > 1000 || s < -1000;
    }
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_GT(loud, 100u) << "the mix written by the disk driver is silent";
}

// Music switched off and on again (the calm music between waves) plays again.
TEST(Audio, ALoopThatPlaysOnAwakeComesBackWithItsObject) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio audio;
    if (!audio.open(true)) GTEST_SKIP() << "no SDL audio driver";
    SettingsStore store;
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneFromText("a", kScene, &err)) << err;
    audio.prepare(*engine.scene());
    audio.update(engine);
    ASSERT_EQ(audio.loopsPlaying(), 1);
    SceneObject* music = engine.scene()->findPath("Music");
    music->setActive(false);
    audio.update(engine);
    EXPECT_EQ(audio.loopsPlaying(), 0);
    music->setActive(true);
    audio.update(engine);
    EXPECT_EQ(audio.loopsPlaying(), 1);
    audio.update(engine);
    EXPECT_EQ(audio.loopsPlaying(), 1) << "one loop per source";
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace dw::client
