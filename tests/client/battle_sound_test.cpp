// A battle recorded through SDL's disk audio driver while the autoplay plays
// it: the shots stand out over the music, and no sample reaches full scale.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/driver/driver.h"
#include "client/audio.h"

namespace dw::client {
namespace {

TEST(BattleSound, ShotsStandOutOverTheMusicAndNoSampleReachesFullScale) {
    auto raw = std::filesystem::temp_directory_path() / ("dw_battle_" + std::to_string(::getpid()) + ".raw");
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "4", 1);  // faster than real time: the mix is queued ahead
    int cues = 0, loops = 0;
    {
        Audio audio;
        if (!audio.open(true)) GTEST_SKIP() << "SDL's disk audio driver is not available";
        Driver d;
        d.store().setInt("hero", 1);
        d.handle({{"cmd", "autoplay"}, {"on", true}});
        ASSERT_TRUE(d.handle({{"cmd", "load"}, {"scene", "gameplay"}}).value("ok", false));
        audio.prepare(*d.engine().scene());
        // 840 steps of 1/60 s make 14 seconds of battle, run without sleeping; the sound piles up
        // in the queue meanwhile.
        for (int i = 0; i < 60 * 14; ++i) {
            d.stepFrame(1.0f / 60);
            audio.update(d.engine());
        }
        // Both counts are taken while audio still exists, for the checks after the block.
        cues = audio.cuesPlayed();
        loops = audio.loopsPlaying();
        audio.start();
        // The deadline keeps a device that never drains its queue from hanging the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (audio.queuedBytes() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> s;
    for (int16_t x; in.read(reinterpret_cast<char*>(&x), 2);) s.push_back(x);
    in.close();
    std::filesystem::remove(raw);
    // The device wrote silence while paused and after the queue ran out.
    auto first = std::find_if(s.begin(), s.end(), [](int16_t x) { return x != 0; });
    // base() turns the reverse iterator into one past the last non-zero sample. In an all-zero
    // recording first is the end and last the beginning, so the difference is negative and the
    // assertion below stops the test.
    auto last = std::find_if(s.rbegin(), s.rend(), [](int16_t x) { return x != 0; }).base();
    ASSERT_GT(last - first, 44100 * 2 * 10) << "less than ten seconds of sound recorded";

    // Levels of 50 ms windows: the quiet ones are the music's floor, the loud ones the fight.
    std::vector<double> rms;
    // 44100 / 20 is 2205 frames, times two channels 4410 samples. The length assertion above
    // therefore guarantees at least 200 windows, and sorted is never empty below.
    const long window = 44100 / 20 * 2;
    int peak = 0;
    // A tail shorter than one window is left out of both the levels and the peak.
    for (auto w = first; last - w >= window; w += window) {
        double sum = 0;
        for (auto p = w; p < w + window; ++p) {
            sum += static_cast<double>(*p) * *p;
            peak = std::max(peak, std::abs(static_cast<int>(*p)));
        }
        rms.push_back(std::sqrt(sum / window) / 32768.0);
    }
    std::vector<double> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    // The tenth percentile: with 280 windows this is sorted[28], so a few near-silent windows do
    // not set the floor.
    const double floor = sorted[sorted.size() / 10];
    // 2.5 times the floor is about 8 dB above it.
    const long loud = std::count_if(rms.begin(), rms.end(), [&](double r) { return r > floor * 2.5; });
    // The tiny addend keeps the logarithm finite when the floor is zero.
    const std::string summary = "floor " + std::to_string(20 * std::log10(floor + 1e-12)) + " dBFS, " +
                                std::to_string(loud) + " of " + std::to_string(rms.size()) + " windows loud, " +
                                std::to_string(cues) + " cues, peak " + std::to_string(peak / 32768.0);
    EXPECT_GE(loops, 1) << "the battle plays no music";
    EXPECT_GT(floor, 0.01) << "no music under the fight: " << summary;
    EXPECT_GE(loud, 8) << "the fight does not stand out over the music: " << summary;
    EXPECT_GT(cues, 20) << "too few shots, impacts and voices: " << summary;
    // The integer limit works out at 32111, so a peak of 32110 passes and 32111 fails.
    EXPECT_LT(peak, 32767 * 98 / 100) << "a sample at full scale: " << summary;
}

}  // namespace
}  // namespace dw::client
