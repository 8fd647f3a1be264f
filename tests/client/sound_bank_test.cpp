// Synthesised sounds: every clip gets a short, audible sound of its kind, the
// same one each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/sound_bank.h"

namespace dw::client {
namespace {

TEST(Sounds, EveryClipGetsAShortAudibleDeterministicSound) {
    struct Case { const char* clip; SoundKind kind; };
    // The kind comes from the clip's name alone; "reload1" checks that a trailing digit does not
    // spoil the match.
    const Case cases[] = {{"music_calm", SoundKind::Music}, {"pistol_shot", SoundKind::Shot},
                          {"zombie_hit", SoundKind::Hit},   {"estrela", SoundKind::Pickup},
                          {"cura", SoundKind::Heal},        {"explosion", SoundKind::Explosion},
                          {"button_click", SoundKind::Click}, {"wave_arrives", SoundKind::Alert},
                          {"reload1", SoundKind::Reload},   {"alpha", SoundKind::Tone}};
    for (auto& c : cases) {
        EXPECT_EQ(soundKindFor(c.clip), c.kind) << c.clip;
        auto a = synthesize(c.clip, 22050);
        ASSERT_FALSE(a.empty()) << c.clip;
        // Largest absolute sample: above 0.05 counts as audible, and 1.0 is the most a sample may
        // reach in either direction.
        float peak = 0;
        for (float s : a) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f) << c.clip;
        EXPECT_LE(peak, 1.0f) << c.clip;
        // Sample count over sample rate: at 22050 Hz the 1.3 s limit allows 28665 samples, and
        // only music may run to 60 s.
        float seconds = static_cast<float>(a.size()) / 22050.0f;
        EXPECT_LE(seconds, c.kind == SoundKind::Music ? 60.0f : 1.3f) << c.clip;
        // Compared sample by sample with no tolerance, so noise that differs between calls would
        // fail here.
        EXPECT_EQ(a, synthesize(c.clip, 22050)) << c.clip;
    }
    EXPECT_NE(synthesize("alpha", 22050), synthesize("omega", 22050));  // tones differ by name
}

}  // namespace
}  // namespace dw::client
