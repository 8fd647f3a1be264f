#pragma once
// A software mixer for mono sounds into a stereo stream. Sounds placed in the
// world are attenuated by their distance from the listener and panned by the
// side they are on; music and interface sounds play as they are. Each bus has
// a gain below one, music ducks under the effects, repeats of one sound that
// start together are turned down; the sum is brought up to a phone game's
// loudness, a limiter rides the level down when many voices add up, and a soft
// ceiling keeps every sample, and what lies between samples, below full scale.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace dw::client {

struct Sound {
    std::vector<float> samples;  // mono, at the mixer's rate
};

enum class Bus : uint8_t { Effects, Music, Interface };

struct Listener {
    Vec3 position;
    Vec3 right{1, 0, 0};
};

struct PlayOptions {
    float gain = 1;
    Bus bus = Bus::Effects;
    bool loop = false;
    bool positional = false;
    Vec3 position;
    float rate = 1;       // playback speed (pitch)
};

class Mixer {
public:
    static constexpr int kVoices = 48;
    static constexpr float kCeiling = 0.84f;   // no sample leaves the mixer above this (-1.5 dBFS: no overs between samples)
    static constexpr float kMakeup = 2.8f;     // the whole mix up to a phone game's loudness, the limiter keeping the peaks
    explicit Mixer(int sampleRate = 44100) : rate_(sampleRate) {}

    // Starts a sound; returns a voice id (for stop/move), or -1 if nothing played.
    int play(const Sound* sound, const PlayOptions& o);
    void stop(int voice);
    void stopAll();
    void move(int voice, Vec3 position);
    void setGain(int voice, float gain);
    bool playing(int voice) const;
    int active() const;

    void setListener(const Listener& l) { listener_ = l; }
    const Listener& listener() const { return listener_; }
    // Distance and pan for a world position, as the mixer applies them.
    void spatial(Vec3 position, float& gain, float& pan) const;

    float master = 1, music = 0.6f, effects = 1, interface = 1;
    static constexpr float kEffectsBus = 0.45f;  // effects leave room for the music and each other
    static constexpr float kMusicBus = 1.0f;

    // Mixes `frames` stereo frames (interleaved) into `out`, overwriting it.
    void mix(float* out, int frames);
    float limiterGain() const { return limiter_; }
    float musicDuck() const { return duck_; }  // 1: music at its level; lower under a fight
    int rate() const { return rate_; }

private:
    struct Voice {
        const Sound* sound = nullptr;
        double pos = 0;
        float rate = 1, gain = 1, left = 0, right = 0;
        PlayOptions opt;
        uint32_t id = 0;
        uint64_t started = 0;
    };
    void aim(Voice& v) const;
    int rate_;
    std::array<Voice, kVoices> voices_{};
    uint32_t nextId_ = 1;
    uint64_t clock_ = 0;   // frames mixed so far
    Listener listener_;
    float limiter_ = 1;
    float duck_ = 1;
    std::vector<float> scratch_;
};

}  // namespace dw::client
