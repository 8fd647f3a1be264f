// The mix: sounds placed by distance and side, headroom with a crowd firing at
// once, and loops (music, ambience) that run on into their start without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "client/mixer.h"
#include "client/sound_bank.h"

namespace dw::client {
namespace {

// Left and right are root mean square levels, a measure of loudness; peak is the largest single
// sample on either side.
struct Levels {
    float left = 0, right = 0, peak = 0;
};
// Mixing moves the sounds on, so a second call on the same mixer measures the stretch after the
// first. The output is interleaved: frame i has its left sample at 2i and its right at 2i + 1.
Levels measure(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    m.mix(out.data(), frames);
    Levels l;
    for (int i = 0; i < frames; ++i) {
        l.left += out[static_cast<size_t>(i) * 2] * out[static_cast<size_t>(i) * 2];
        l.right += out[static_cast<size_t>(i) * 2 + 1] * out[static_cast<size_t>(i) * 2 + 1];
    }
    for (float s : out) l.peak = std::max(l.peak, std::fabs(s));
    l.left = std::sqrt(l.left / static_cast<float>(frames));
    l.right = std::sqrt(l.right / static_cast<float>(frames));
    return l;
}

TEST(Mixer, PlacesSoundsByDistanceAndSide) {
    Sound tone;
    for (int i = 0; i < 44100; ++i) tone.samples.push_back(0.5f * std::sin(static_cast<float>(i) * 0.05f));
    // Each position gets a mixer of its own, so no earlier sound or limiter state colours the
    // reading. The 4410 frames measured are a tenth of the tone's length, so it does not run out.
    auto at = [&](Vec3 p) {
        Mixer m;
        m.setListener({{0, 0, 0}, {1, 0, 0}});
        PlayOptions o;
        o.positional = true;
        o.position = p;
        m.play(&tone, o);
        return measure(m, 4410);
    };
    Levels right = at({6, 0, 0}), left = at({-6, 0, 0}), ahead = at({0, 0, 6});
    EXPECT_GT(right.right, right.left * 2) << "a sound on the right is heard on the right";
    EXPECT_GT(left.left, left.right * 2);
    EXPECT_NEAR(ahead.left, ahead.right, ahead.left * 0.05f);
    // From 20 to 40 the level should halve, give or take. At 90 the peak must be exactly zero, not
    // merely faint.
    Levels near = at({0, 0, 3}), twice = at({0, 0, 20}), far = at({0, 0, 40}), gone = at({0, 0, 90});
    EXPECT_NEAR(twice.left / far.left, 2.0f, 0.4f) << "level falls with distance";
    EXPECT_GT(near.left, twice.left * 3);
    EXPECT_EQ(gone.peak, 0.0f) << "too far to hear";
}

TEST(Mixer, ThirtyGunsAndTheMusicKeepHeadroom) {
    Mixer m;
    m.setListener({{0, 0, 0}, {1, 0, 0}});
    Sound boom{synthesizeCue(Cue::LargeGunShot, 0, 44100)}, crack{synthesizeCue(Cue::PistolShot, 1, 44100)};
    Sound music{synthesize("music_battle", SoundKind::TenseMusic, 44100)};
    PlayOptions mo;
    mo.bus = Bus::Music;
    mo.loop = true;
    m.play(&music, mo);
    for (int i = 0; i < 30; ++i) {
        PlayOptions o;
        o.positional = true;
        o.position = {static_cast<float>(i % 5) - 2, 0, 1.0f + static_cast<float>(i / 5)};
        m.play(i % 2 ? &boom : &crack, o);
    }
    Levels l = measure(m, 44100 / 2);
    EXPECT_LT(l.peak, Mixer::kCeiling + 1e-4f) << "no sample at full scale";
    EXPECT_GT(l.peak, 0.4f) << "and still loud";
    EXPECT_LT(m.limiterGain(), 1.0f) << "the limiter took it down";
    // Once the guns are done the music comes back up to its own level.
    measure(m, 44100 * 2);
    EXPECT_GT(m.limiterGain(), 0.95f);
    EXPECT_EQ(m.active(), 1);
}

TEST(Mixer, MusicDucksUnderAFightAndComesBack) {
    Mixer m;
    m.setListener({{0, 0, 0}, {1, 0, 0}});
    Sound music{synthesize("music_calm", SoundKind::Music, 44100)};
    PlayOptions mo;
    mo.bus = Bus::Music;
    mo.loop = true;
    m.play(&music, mo);
    const float alone = measure(m, 44100).left;
    EXPECT_NEAR(m.musicDuck(), 1.0f, 1e-3f);
    // A second of gunfire close by, a shot every 0.1 s.
    Sound crack{synthesizeCue(Cue::PistolShot, 0, 44100)};
    for (int i = 0; i < 10; ++i) {
        PlayOptions o;
        o.positional = true;
        o.position = {1, 0, 2};
        m.play(&crack, o);
        measure(m, 4410);
    }
    EXPECT_LT(m.musicDuck(), 0.7f) << "the music gives way to the fight";
    measure(m, 44100 * 4);  // the fight is over
    EXPECT_GT(m.musicDuck(), 0.95f);
    EXPECT_NEAR(measure(m, 44100).left, alone, alone * 0.25f) << "and is back at its own level";
}

TEST(Sounds, LoopsAreLongAndJoinWithoutAClick) {
    const std::pair<const char*, SoundKind> loops[] = {
        {"music_calm", SoundKind::Music},         {"music_action", SoundKind::TenseMusic},
        {"music_boss", SoundKind::BossMusic},     {"menu_theme", SoundKind::Music},
        {"music_battle", SoundKind::TenseMusic},  {"ambience_wind", SoundKind::Ambience}};
    for (const auto& [name, kind] : loops) {
        std::vector<float> s = synthesize(name, kind, 44100);
        ASSERT_TRUE(loopsByKind(kind)) << name;
        EXPECT_GE(static_cast<float>(s.size()) / 44100, 15.0f) << name << " repeats too soon";
        float jump = 0, peak = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            jump = std::max(jump, std::fabs(s[(i + 1) % s.size()] - s[i]));
            peak = std::max(peak, std::fabs(s[i]));
        }
        EXPECT_LT(jump, 0.08f) << name << ": a step of " << jump << " of full scale";
        EXPECT_LT(std::fabs(s.front() - s.back()), 0.02f) << name << ": the seam steps";
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 0.6f) << name << " leaves no room for the fight";
    }
}

TEST(Sounds, EveryCueIsShortAudibleAndStartsAndEndsQuietly) {
    // Casting the counter to Cue relies on the cues being numbered from 0 without gaps.
    for (int c = 0; c < kCueCount; ++c)
        for (int v = 0; v < kCueVariants; ++v) {
            std::vector<float> s = synthesizeCue(static_cast<Cue>(c), v, 44100);
            // Must stop the test on failure, since front and back below are undefined on an empty
            // vector.
            ASSERT_GT(s.size(), 1000u) << c;
            EXPECT_LT(static_cast<float>(s.size()) / 44100, 1.8f) << c;
            float peak = 0;
            for (float x : s) peak = std::max(peak, std::fabs(x));
            EXPECT_GT(peak, 0.3f) << c;
            EXPECT_LT(peak, 0.95f) << c;
            // A cue that began or ended away from zero would click.
            EXPECT_LT(std::fabs(s.front()), 0.01f) << c;
            EXPECT_LT(std::fabs(s.back()), 0.01f) << c;
        }
    EXPECT_NE(synthesizeCue(Cue::PistolShot, 0, 44100), synthesizeCue(Cue::PistolShot, 1, 44100)) << "takes differ";
}

}  // namespace
}  // namespace dw::client
