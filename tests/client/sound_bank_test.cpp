// Synthesised sounds: every clip gets a short, audible sound of the kind its
// source names, the same one each time; the clip's name never picks the kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/sound_bank.h"

namespace dw::client {
namespace {

TEST(Sounds, EveryKindGetsAShortAudibleDeterministicSound) {
    struct Case { const char* name; const char* clip; SoundKind kind; };
    const Case cases[] = {{"music", "music_calm", SoundKind::Music},
                          {"music_tense", "music_action", SoundKind::TenseMusic},
                          {"music_boss", "music_boss", SoundKind::BossMusic},
                          {"ambience", "ambience_wind", SoundKind::Ambience},
                          {"shot", "pistol_shot", SoundKind::Shot},
                          {"hit", "zombie_hit", SoundKind::Hit},
                          {"pickup", "buy", SoundKind::Pickup},
                          {"heal", "drink", SoundKind::Heal},
                          {"explosion", "boom", SoundKind::Explosion},
                          {"click", "keyboard_off", SoundKind::Click},
                          {"alert", "wave_arrives", SoundKind::Alert},
                          {"reload", "reload1", SoundKind::Reload},
                          {"tone", "alpha", SoundKind::Tone}};
    for (auto& c : cases) {
        SoundKind kind = SoundKind::Tone;
        ASSERT_TRUE(soundKindNamed(c.name, kind)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        auto a = synthesize(c.clip, c.kind, 22050);
        ASSERT_FALSE(a.empty()) << c.clip;
        float peak = 0;
        for (float s : a) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f) << c.clip;
        EXPECT_LE(peak, 1.0f) << c.clip;
        float seconds = static_cast<float>(a.size()) / 22050.0f;
        EXPECT_LE(seconds, loopsByKind(c.kind) ? 60.0f : 1.3f) << c.clip;
        EXPECT_EQ(a, synthesize(c.clip, c.kind, 22050)) << c.clip;
    }
    EXPECT_NE(synthesize("alpha", SoundKind::Tone, 22050), synthesize("omega", SoundKind::Tone, 22050));  // by name
}

TEST(Sounds, AClipsNameNeverPicksItsKind) {
    SoundKind kind = SoundKind::Tone;
    for (const char* unknown : {"", "Shot", "tiro", "ui", "pistol_shot"}) EXPECT_FALSE(soundKindNamed(unknown, kind)) << unknown;
    EXPECT_EQ(soundKindOf("ui"), SoundKind::Tone);
    // A clip named like music on a click source clicks.
    EXPECT_EQ(synthesize("music_battle", SoundKind::Click, 22050), synthesizeCue(Cue::UiClick, 0, 22050));
    EXPECT_NE(synthesize("music_calm", SoundKind::Music, 22050), synthesize("music_calm", SoundKind::BossMusic, 22050));
}

}  // namespace
}  // namespace dw::client
