#include "client/mixer.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

namespace {
constexpr float kNear = 5.0f;    // metres: full level inside this
constexpr float kFar = 70.0f;    // metres: silent beyond this
constexpr float kThreshold = 0.7f;
constexpr float kKnee = 0.6f;
// Music ducks under a fight: by up to kDuckDepth as the effects' level rises
// from kDuckFrom to kDuckFull (rms), quickly down and slowly back up.
constexpr float kDuckDepth = 0.55f;
constexpr float kDuckFrom = 0.02f, kDuckFull = 0.12f;
constexpr float kDuckAttack = 0.03f, kDuckRelease = 0.8f;  // seconds
constexpr int kBlock = 256;
constexpr float kTogether = 0.05f;  // seconds: repeats that start this close are stacked
}

void Mixer::spatial(Vec3 p, float& gain, float& pan) const {
    Vec3 d = p - listener_.position;
    d.y *= 0.5f;  // height matters less than distance over the ground
    const float dist = d.length();
    gain = kNear / std::max(kNear, dist);
    // From 49 m on, a linear fade multiplies the 5/distance falloff so the level reaches zero at
    // 70 m: at 59.5 m it halves 0.084 to 0.042.
    if (dist > kFar * 0.7f) gain *= std::max(0.0f, (kFar - dist) / (kFar * 0.3f));
    // Within 3 m the pan shrinks towards the centre, so a source passing through the listener does
    // not jump sides.
    pan = dist > 1e-3f ? std::clamp(dot(d / dist, listener_.right), -1.0f, 1.0f) * std::min(1.0f, dist / 3.0f) : 0.0f;
}

void Mixer::aim(Voice& v) const {
    float g = v.gain, pan = 0;
    if (v.opt.positional) {
        float dg = 1;
        spatial(v.opt.position, dg, pan);
        g *= dg;
    }
    // Pan -1 gives angle 0 (left only), 0 gives 0.707 on both sides, and 1 gives right only; the
    // squares always sum to g squared.
    const float a = (pan + 1.0f) * kPi * 0.25f;  // equal power
    v.left = g * std::cos(a);
    v.right = g * std::sin(a);
}

int Mixer::play(const Sound* sound, const PlayOptions& o) {
    if (!sound || sound->samples.empty() || o.gain <= 0) return -1;
    const float busGain = o.bus == Bus::Music ? kMusicBus * music : o.bus == Bus::Interface ? interface : kEffectsBus * effects;
    float gain = o.gain * busGain;
    if (o.positional) {
        float g, p;
        spatial(o.position, g, p);
        // Loops start even when inaudible, since they or the listener may come closer later.
        if (g <= 0.002f && !o.loop) return -1;  // too far to hear
    }
    // Repeats of one sound started together add up: each is turned down.
    int together = 0;
    const uint64_t window = static_cast<uint64_t>(kTogether * static_cast<float>(rate_));
    for (const Voice& v : voices_)
        if (v.sound == sound && clock_ - v.started <= window) ++together;
    // Only the newcomer is scaled: a third copy inside the window plays at 1/sqrt(3), about 0.58,
    // while the earlier two keep their level.
    gain /= std::sqrt(1.0f + static_cast<float>(together));

    // A free voice, else the quietest one-shot gives way.
    int slot = -1;
    float quietest = 1e30f;
    for (int i = 0; i < kVoices; ++i) {
        const Voice& v = voices_[static_cast<size_t>(i)];
        if (!v.sound) { slot = i; break; }
        float level = std::max(v.left, v.right);
        if (!v.opt.loop && level < quietest) { quietest = level; slot = i; }
    }
    // Reached when every slot holds a loop, as loops are never displaced.
    if (slot < 0) return -1;
    Voice& v = voices_[static_cast<size_t>(slot)];
    v = Voice{};
    v.sound = sound;
    v.opt = o;
    v.gain = gain;
    v.rate = std::clamp(o.rate, 0.25f, 4.0f);
    v.started = clock_;
    // The low byte is the slot and the rest a running number, so the first id in slot 5 is 261 and
    // a stale id fails to match once its slot is reused.
    v.id = (nextId_++ << 8) | static_cast<uint32_t>(slot);
    aim(v);
    return static_cast<int>(v.id & 0x7fffffff);
}

void Mixer::stop(int id) {
    if (id < 0) return;
    Voice& v = voices_[static_cast<size_t>(id & 0xff) % kVoices];
    if ((v.id & 0x7fffffff) == static_cast<uint32_t>(id)) v.sound = nullptr;
}

void Mixer::stopAll() {
    for (Voice& v : voices_) v.sound = nullptr;
}

bool Mixer::playing(int id) const {
    if (id < 0) return false;
    const Voice& v = voices_[static_cast<size_t>(id & 0xff) % kVoices];
    // A finished or stopped voice keeps its id, so the sound pointer must be checked too.
    return v.sound && (v.id & 0x7fffffff) == static_cast<uint32_t>(id);
}

void Mixer::move(int id, Vec3 p) {
    if (!playing(id)) return;
    Voice& v = voices_[static_cast<size_t>(id & 0xff) % kVoices];
    v.opt.position = p;
}

void Mixer::setGain(int id, float g) {
    if (!playing(id)) return;
    Voice& v = voices_[static_cast<size_t>(id & 0xff) % kVoices];
    // Bus levels are baked in here and in play(); changing music or effects does not reach a
    // playing voice until its gain is set again.
    const float busGain = v.opt.bus == Bus::Music ? kMusicBus * music : v.opt.bus == Bus::Interface ? interface : kEffectsBus * effects;
    v.gain = g * busGain;
}

int Mixer::active() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.sound != nullptr;
    return n;
}

void Mixer::mix(float* out, int frames) {
    const float release = 1.0f - std::exp(-1.0f / (0.3f * static_cast<float>(rate_)));
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlock, frames - done);
        float* dst = out + static_cast<size_t>(done) * 2;
        std::fill(dst, dst + n * 2, 0.0f);
        float musicMix[kBlock * 2];
        std::fill(musicMix, musicMix + n * 2, 0.0f);
        for (Voice& v : voices_) {
            if (!v.sound) continue;
            float* into = v.opt.bus == Bus::Music ? musicMix : dst;
            aim(v);  // the listener or the source may have moved
            const std::vector<float>& s = v.sound->samples;
            const double len = static_cast<double>(s.size());
            const float l = v.left * master, r = v.right * master;
            for (int i = 0; i < n; ++i) {
                if (v.pos >= len) {
                    if (!v.opt.loop) { v.sound = nullptr; break; }
                    v.pos -= len;
                }
                size_t a = static_cast<size_t>(v.pos);
                float x = s[a];
                if (v.rate != 1.0f) {
                    float f = static_cast<float>(v.pos - static_cast<double>(a));
                    float b = a + 1 < s.size() ? s[a + 1] : (v.opt.loop ? s[0] : 0.0f);
                    x += (b - x) * f;
                }
                into[i * 2] += x * l;
                into[i * 2 + 1] += x * r;
                v.pos += v.rate;
            }
        }
        float energy = 0;
        for (int i = 0; i < n * 2; ++i) energy += dst[i] * dst[i];
        const float level = std::sqrt(energy / static_cast<float>(n * 2)) / std::max(master, 1e-3f);
        const float want = 1.0f - kDuckDepth * std::clamp((level - kDuckFrom) / (kDuckFull - kDuckFrom), 0.0f, 1.0f);
        const float blockSeconds = static_cast<float>(n) / static_cast<float>(rate_);
        const float speed = 1.0f - std::exp(-blockSeconds / (want < duck_ ? kDuckAttack : kDuckRelease));
        duck_ += (want - duck_) * speed;
        for (int i = 0; i < n * 2; ++i) dst[i] = (dst[i] + musicMix[i] * duck_) * kMakeup;
        // Limiter: down at once when a block would pass the threshold, back up slowly.
        float peak = 0;
        for (int i = 0; i < n * 2; ++i) peak = std::max(peak, std::fabs(dst[i]));
        const float target = peak > kThreshold ? kThreshold / peak : 1.0f;
        if (target < limiter_) limiter_ = target;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                float x = dst[i * 2 + c] * limiter_;
                // Soft ceiling: linear below the knee, bending to kCeiling.
                float ax = std::fabs(x);
                if (ax > kKnee) ax = kKnee + (kCeiling - kKnee) * std::tanh((ax - kKnee) / (kCeiling - kKnee));
                dst[i * 2 + c] = std::copysign(ax, x);
            }
            if (limiter_ < target) limiter_ = std::min(target, limiter_ + (1.0f - limiter_) * release);
        }
        clock_ += static_cast<uint64_t>(n);
        done += n;
    }
}

}  // namespace dw::client
