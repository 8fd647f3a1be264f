#include "client/sound_bank.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace dw::client {

namespace {

// FNV-1a over the bytes. Reading them as unsigned char gives letters outside ASCII the same hash
// whether or not plain char is signed. The hash picks seeds, keys, takes and pitches, so a change
// here alters the sound of named clips.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so only the top 24 are used, which a
        // float also holds exactly: 0 gives −1 and 16777215 gives just under 1. unit() therefore
        // runs from 0 up to, but not including, 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
    float unit() { return next() * 0.5f + 0.5f; }
};

// One-pole filters: `k` in 0..1 is the share of the new sample (higher = brighter).
struct LowPass {
    float y = 0;
    float operator()(float x, float k) { return y += (x - y) * k; }
};
struct HighPass {
    LowPass lp;
    // What the low-pass lets through is taken away, so a larger k removes more of the bass and
    // leaves a thinner, quieter rest.
    float operator()(float x, float k) { return x - lp(x, k); }
};
// A sine oscillator whose pitch may change every sample.
struct Osc {
    float phase = 0;
    float sine(float hz, float rate) {
        // Phase is summed step by step instead of computed from time, so a pitch change bends the
        // wave without a jump. Dropping whole turns keeps float precision in long notes and does
        // not disturb buzz, whose harmonics are whole multiples of the same phase.
        phase += hz / rate;
        phase -= std::floor(phase);
        return std::sin(2.0f * kPi * phase);
    }
    // A buzz with falling harmonics, for voices.
    float buzz(float hz, float rate, int harmonics) {
        phase += hz / rate;
        phase -= std::floor(phase);
        float s = 0;
        for (int h = 1; h <= harmonics; ++h) s += std::sin(2.0f * kPi * phase * static_cast<float>(h)) / static_cast<float>(h);
        return s * 0.6f;
    }
};

// Soft edges: no sound starts or stops on a step.
void fadeEdges(std::vector<float>& v, int rate, float inSec = 0.002f, float outSec = 0.008f) {
    // The + 1 keeps the divisor above zero at low rates, and the cap by v.size() leaves both loops
    // idle on an empty buffer. At 48000 Hz the fades cover 97 and 385 samples, and the first and
    // last sample become exactly 0; in a very short sound the two fades overlap and multiply.
    size_t in = std::min(v.size(), static_cast<size_t>(inSec * static_cast<float>(rate)) + 1);
    size_t out = std::min(v.size(), static_cast<size_t>(outSec * static_cast<float>(rate)) + 1);
    for (size_t i = 0; i < in; ++i) v[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i) v[v.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void normalise(std::vector<float>& v, float peak) {
    float m = 0;
    for (float s : v) m = std::max(m, std::fabs(s));
    // A silent buffer stays as it is, since dividing by a peak near zero would blow up. Quiet
    // sounds are raised as well as loud ones lowered.
    if (m > 1e-6f)
        for (float& s : v) s *= peak / m;
}

float midi(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Adds a note into a loop buffer; what runs past the end wraps to the start,
// so a loop joins itself without a seam.
struct LoopWriter {
    std::vector<float>& buf;
    float rate;
    void note(float start, float hz, float length, float gain, float attack, float release, int harmonics,
              float decay = 0) {
        const size_t n = buf.size();
        const size_t first = static_cast<size_t>(start * rate);
        // A note sounds for length + release, and the release only starts after length. In calm
        // music the last pad starts at 26.4 s and ends at 26.4 + 2.4 + 0.9 = 29.7 s, so 0.9 s of
        // it lands at the start of the 28.8 s loop. The buffer must not be empty, because of the
        // modulo, and attack must be above 0.
        const size_t count = static_cast<size_t>((length + release) * rate);
        Osc o;
        for (size_t i = 0; i < count; ++i) {
            float t = static_cast<float>(i) / rate;
            float env = std::min(1.0f, t / attack);
            if (t > length) env *= std::max(0.0f, 1.0f - (t - length) / release);
            if (decay > 0) env *= std::exp(-t * decay);
            float s = harmonics > 1 ? o.buzz(hz, rate, harmonics) : o.sine(hz, rate);
            buf[(first + i) % n] += s * env * gain;
        }
    }
    void noiseHit(float start, float length, float gain, float brightness, Noise& nz, float decay) {
        const size_t n = buf.size();
        const size_t first = static_cast<size_t>(start * rate);
        const size_t count = static_cast<size_t>(length * rate);
        HighPass hp;
        for (size_t i = 0; i < count; ++i) {
            float t = static_cast<float>(i) / rate;
            float env = std::min(1.0f, t / 0.002f) * std::exp(-t * decay) * std::max(0.0f, 1.0f - t / length);
            buf[(first + i) % n] += hp(nz.next(), brightness) * env * gain;
        }
    }
};

std::vector<float> music(const std::string& clip, SoundKind kind, int rate) {
    const uint32_t h = hashName(clip);
    const bool tense = kind == SoundKind::TenseMusic || kind == SoundKind::BossMusic;
    const bool boss = kind == SoundKind::BossMusic;
    const float beat = tense ? (boss ? 0.4f : 0.45f) : 0.6f;
    const int bars = 12;  // four beats each
    const float seconds = beat * 4.0f * bars;
    std::vector<float> buf(static_cast<size_t>(seconds * static_cast<float>(rate)), 0.0f);
    LoopWriter w{buf, static_cast<float>(rate)};
    Noise nz{h | 1u};

    // Chord roots as steps of a minor scale from the key; each row a four-bar phrase.
    static const int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    static const int kPhrases[3][4] = {{0, 5, 2, 6}, {0, 3, 5, 4}, {5, 6, 0, 4}};
    const float key = 45.0f + static_cast<float>(h % 5);  // A2 .. C#3
    auto scaleNote = [&](int degree, int octave) {
        int d = ((degree % 7) + 7) % 7;
        return key + static_cast<float>(kMinor[d] + 12 * (octave + (degree < 0 ? -1 : degree / 7)));
    };
    int melodyDegree = 4;
    for (int bar = 0; bar < bars; ++bar) {
        const int root = kPhrases[(bar / 4) % 3][bar % 4];
        const float t0 = static_cast<float>(bar) * beat * 4.0f;
        // Pad: the triad, overlapping into the next bar so chords cross-fade.
        for (int k = 0; k < 3; ++k)
            w.note(t0, midi(scaleNote(root + 2 * k, 1)), beat * 4.0f, 0.05f, beat * 1.2f, beat * 1.5f, 3);
        // Bass on every beat (every other for calm music), short attack, a decay.
        for (int b = 0; b < 4; ++b) {
            if (!tense && b % 2) continue;
            float f = midi(scaleNote(root, b == 3 && tense ? 0 : -1) + 12.0f);
            w.note(t0 + static_cast<float>(b) * beat, f * 0.5f, beat * 0.8f, tense ? 0.2f : 0.16f, 0.008f, 0.08f, 2, 3.0f);
        }
        // A melody that walks the scale, a note or two per beat.
        for (int b = 0; b < 4; ++b) {
            if (nz.unit() < (tense ? 0.25f : 0.4f)) continue;
            int step = static_cast<int>(nz.unit() * 5.0f) - 2;
            melodyDegree = std::clamp(melodyDegree + step, 0, 9);
            float len = (nz.unit() < 0.3f ? 0.5f : 1.0f) * beat;
            w.note(t0 + static_cast<float>(b) * beat, midi(scaleNote(melodyDegree, 2)), len * 0.85f, 0.07f, 0.012f,
                   0.12f, 2, 1.5f);
        }
        if (tense) {
            for (int b = 0; b < 4; ++b) {
                float tb = t0 + static_cast<float>(b) * beat;
                if (b % 2 == 0) {
                    // A soft kick: a falling sine.
                    const size_t first = static_cast<size_t>(tb * static_cast<float>(rate));
                    Osc o;
                    for (size_t i = 0; i < static_cast<size_t>(0.25f * static_cast<float>(rate)); ++i) {
                        float t = static_cast<float>(i) / static_cast<float>(rate);
                        float env = std::min(1.0f, t / 0.003f) * std::exp(-t * 16.0f);
                        buf[(first + i) % buf.size()] += o.sine(45.0f + 70.0f * std::exp(-t * 30.0f), static_cast<float>(rate)) * env * 0.22f;
                    }
                }
                w.noiseHit(tb + beat * 0.5f, 0.06f, 0.035f, 0.7f, nz, 50.0f);
            }
        }
    }
    normalise(buf, tense ? 0.5f : 0.42f);
    return buf;
}

std::vector<float> ambience(const std::string& clip, int rate) {
    const float seconds = 16.0f;
    const float r = static_cast<float>(rate);
    std::vector<float> buf(static_cast<size_t>(seconds * r), 0.0f);
    Noise nz{hashName(clip) | 1u};
    // Wind: filtered noise under slow swells whose periods divide the loop. The
    // noise runs on past the end for a second, and that second is cross-faded
    // into the start, so the end runs on into the start without a step.
    const size_t n = buf.size(), fade = static_cast<size_t>(r);
    std::vector<float> raw(n + fade);
    LowPass a, b;
    for (size_t i = 0; i < raw.size(); ++i) {
        float t = static_cast<float>(i) / r;
        // Both periods fit the 16 s loop a whole number of times, two and three, so the swell
        // meets itself at the seam. It stays within 0.1 to 1.0 and drives both loudness and
        // filter, so stronger wind is also brighter.
        float swell = 0.55f + 0.3f * std::sin(2 * kPi * t / 8.0f) + 0.15f * std::sin(2 * kPi * t / 5.333333f + 1.0f);
        float k = 0.01f + 0.02f * swell;
        raw[i] = b(a(nz.next(), k), k * 2) * swell * 9.0f;
    }
    for (size_t i = 0; i < n; ++i) buf[i] = raw[i];
    for (size_t i = 0; i < fade; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(fade);
        // At i = 0 this is raw[n], the sample that follows raw[n − 1] at the loop's end; by the
        // end of the second it has become raw[i].
        buf[i] = raw[i] * u + raw[n + i] * (1 - u);
    }
    // Now and then a bird or a cricket, far off.
    LoopWriter w{buf, r};
    // Added after the cross-fade, which assigns the first second and would wipe out chirps already
    // there. Each call is three short sines 0.09 s apart; one near the end wraps round.
    for (int i = 0; i < 9; ++i) {
        float t = nz.unit() * seconds;
        float f = 2600.0f + 1800.0f * nz.unit();
        for (int k = 0; k < 3; ++k) w.note(t + 0.09f * static_cast<float>(k), f, 0.04f, 0.03f, 0.01f, 0.03f, 1);
    }
    normalise(buf, 0.3f);
    return buf;
}

}  // namespace

namespace {
struct KindName { const char* name; SoundKind kind; };
constexpr KindName kKindNames[] = {
    {"shot", SoundKind::Shot},           {"hit", SoundKind::Hit},           {"pickup", SoundKind::Pickup},
    {"heal", SoundKind::Heal},           {"explosion", SoundKind::Explosion}, {"click", SoundKind::Click},
    {"reload", SoundKind::Reload},       {"alert", SoundKind::Alert},       {"music", SoundKind::Music},
    {"music_tense", SoundKind::TenseMusic}, {"music_boss", SoundKind::BossMusic}, {"ambience", SoundKind::Ambience},
    {"tone", SoundKind::Tone},
};
}  // namespace

bool soundKindNamed(const std::string& name, SoundKind& kind) {
    for (const KindName& k : kKindNames)
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

SoundKind soundKindOf(const std::string& name) {
    SoundKind k = SoundKind::Tone;
    soundKindNamed(name, k);
    return k;
}

bool loopsByKind(SoundKind k) {
    return k == SoundKind::Music || k == SoundKind::TenseMusic || k == SoundKind::BossMusic || k == SoundKind::Ambience;
}

std::vector<float> synthesize(const std::string& clip, SoundKind kind, int rate) {
    const float r = static_cast<float>(rate);
    auto seconds = [&](float s) { return static_cast<size_t>(s * r); };
    Noise noise{hashName(clip) | 1u};
    std::vector<float> out;
    switch (kind) {
        case SoundKind::Music:
        case SoundKind::TenseMusic:
        case SoundKind::BossMusic: return music(clip, kind, rate);
        case SoundKind::Ambience: return ambience(clip, rate);
        case SoundKind::Shot: return synthesizeCue(Cue::PistolShot, static_cast<int>(hashName(clip) % kCueVariants), rate);
        case SoundKind::Hit: return synthesizeCue(Cue::ImpactBody, static_cast<int>(hashName(clip) % kCueVariants), rate);
        case SoundKind::Pickup: return synthesizeCue(Cue::Pickup, 0, rate);
        case SoundKind::Heal: return synthesizeCue(Cue::Potion, 0, rate);
        case SoundKind::Click: return synthesizeCue(Cue::UiClick, 0, rate);
        case SoundKind::Explosion: {
            out.resize(seconds(0.9f));
            LowPass lp, lp2;
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                float s = lp2(lp(noise.next(), 0.08f), 0.2f);
                out[i] = std::clamp(s * 5.0f, -1.0f, 1.0f) * std::exp(-t * 4.0f) * std::min(1.0f, t * 200.0f);
            }
            normalise(out, 0.8f);
            break;
        }
        case SoundKind::Reload: {
            // Two metallic clicks: the magazine out, then in.
            out.resize(seconds(0.45f));
            for (float at : {0.02f, 0.3f}) {
                HighPass hp;
                Osc o;
                for (size_t i = seconds(at); i < std::min(out.size(), seconds(at + 0.06f)); ++i) {
                    float t = static_cast<float>(i) / r - at;
                    out[i] += (hp(noise.next(), 0.5f) * 0.6f + 0.4f * o.sine(2400.0f, r)) * std::exp(-t * 70.0f);
                }
            }
            normalise(out, 0.6f);
            break;
        }
        case SoundKind::Alert: {
            // A low horn with a slow swell.
            out.resize(seconds(1.2f));
            Osc o;
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                float env = std::min(1.0f, t / 0.15f) * std::min(1.0f, (1.2f - t) / 0.3f);
                out[i] = o.buzz(110.0f * (1.0f + 0.004f * std::sin(t * 30.0f)), r, 6) * env;
            }
            normalise(out, 0.6f);
            break;
        }
        case SoundKind::Tone: {
            float f = 220.0f * std::pow(2.0f, static_cast<float>(hashName(clip) % 24) / 12.0f);
            out.resize(seconds(0.25f));
            Osc o;
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                out[i] = 0.5f * o.sine(f, r) * std::min(1.0f, t * 100.0f) * std::exp(-t * 10.0f);
            }
            break;
        }
    }
    fadeEdges(out, rate);
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

std::vector<float> synthesizeCue(Cue cue, int variant, int rate) {
    const float r = static_cast<float>(rate);
    const float v = static_cast<float>(variant % kCueVariants);
    auto seconds = [&](float s) { return static_cast<size_t>(s * r); };
    Noise nz{0x9e3779b9u * (static_cast<uint32_t>(cue) + 1u) + static_cast<uint32_t>(variant) * 7919u};
    std::vector<float> out;
    auto each = [&](float len, auto&& f) {
        out.resize(seconds(len));
        for (size_t i = 0; i < out.size(); ++i) out[i] = f(static_cast<float>(i) / r);
    };
    float peak = 0.9f;
    switch (cue) {
        case Cue::PistolShot: {
            // A crack (bright noise), a short body thump, a room tail.
            HighPass hp;
            LowPass lp, tail;
            Osc o;
            const float pitch = 1.0f + 0.06f * (v - 1);
            each(0.4f, [&](float t) {
                float n = nz.next();
                float crack = hp(n, 0.35f) * std::exp(-t * 60.0f);
                float body = o.sine((150.0f + 400.0f * std::exp(-t * 40.0f)) * pitch, r) * std::exp(-t * 22.0f);
                float room = lp(tail(n, 0.2f), 0.3f) * std::exp(-t * 9.0f) * 2.5f;
                return 0.9f * crack + 0.7f * body + 0.5f * room;
            });
            break;
        }
        case Cue::LargeGunShot: {
            LowPass lp, lp2;
            HighPass hp;
            Osc o;
            const float pitch = 1.0f + 0.05f * (v - 1);
            each(0.9f, [&](float t) {
                float n = nz.next();
                float crack = hp(n, 0.3f) * std::exp(-t * 45.0f);
                float boom = lp2(lp(n, 0.05f), 0.1f) * 6.0f * std::exp(-t * 5.5f);
                float sub = o.sine((55.0f + 90.0f * std::exp(-t * 18.0f)) * pitch, r) * std::exp(-t * 7.0f);
                return 0.7f * crack + 0.8f * boom + 0.9f * sub;
            });
            break;
        }
        case Cue::MeleeWhoosh: {
            LowPass a, b;
            each(0.32f + 0.03f * v, [&](float t) {
                float u = t / (0.32f + 0.03f * v);
                float k = 0.04f + 0.25f * std::sin(kPi * u);  // the swing's speed brightens it
                float s = a(nz.next(), k) - b(nz.next(), k * 0.3f);
                return s * std::sin(kPi * u) * std::sin(kPi * u) * 2.0f;
            });
            peak = 0.7f;
            break;
        }
        case Cue::ImpactBody: {
            LowPass lp;
            Osc o;
            each(0.16f, [&](float t) {
                return (lp(nz.next(), 0.15f) * 2.0f + o.sine(85.0f + 10.0f * v, r)) * std::exp(-t * 28.0f);
            });
            peak = 0.75f;
            break;
        }
        case Cue::ImpactGround: {
            LowPass lp;
            HighPass hp;
            each(0.22f, [&](float t) {
                float n = nz.next();
                return (lp(n, 0.12f) * 2.2f * std::exp(-t * 18.0f) + hp(n, 0.5f) * 0.3f * std::exp(-t * 60.0f));
            });
            peak = 0.6f;
            break;
        }
        case Cue::ImpactWall: {
            LowPass lp;
            HighPass hp;
            Osc o;
            each(0.2f, [&](float t) {
                float n = nz.next();
                return hp(lp(n, 0.5f), 0.15f) * std::exp(-t * 35.0f) + 0.3f * o.sine(900.0f + 200.0f * v, r) * std::exp(-t * 50.0f);
            });
            peak = 0.6f;
            break;
        }
        case Cue::EnemyHurt:
        case Cue::ZombieHurt: {
            const bool z = cue == Cue::ZombieHurt;
            Osc o;
            LowPass lp;
            const float f0 = (z ? 95.0f : 150.0f) * (1.0f + 0.08f * (v - 1));
            each(0.32f, [&](float t) {
                float env = std::min(1.0f, t / 0.015f) * std::exp(-t * 9.0f);
                float f = f0 * (1.15f - 0.4f * t);
                return lp(o.buzz(f, r, 7) + (z ? 0.3f : 0.1f) * nz.next(), 0.25f) * env * 2.0f;
            });
            peak = 0.65f;
            break;
        }
        case Cue::EnemyDeath:
        case Cue::ZombieDeath: {
            const bool z = cue == Cue::ZombieDeath;
            Osc o;
            LowPass lp;
            const float f0 = (z ? 110.0f : 170.0f) * (1.0f + 0.07f * (v - 1));
            each(0.95f, [&](float t) {
                float env = std::min(1.0f, t / 0.03f) * std::exp(-t * 3.2f);
                float f = f0 * (1.0f - 0.45f * t) * (1.0f + 0.02f * std::sin(t * 38.0f));
                return lp(o.buzz(f, r, 8) + 0.2f * nz.next(), 0.2f) * env * 2.0f;
            });
            peak = 0.7f;
            break;
        }
        case Cue::ZombieGroan: {
            Osc o, wob;
            LowPass lp;
            const float f0 = 78.0f + 12.0f * v;
            const float len = 1.3f + 0.2f * v;
            each(len, [&](float t) {
                float env = std::sin(kPi * t / len);
                float f = f0 * (1.0f + 0.1f * wob.sine(2.3f + v, r));
                return lp(o.buzz(f, r, 9) + 0.35f * nz.next(), 0.12f) * env * 2.5f;
            });
            peak = 0.55f;
            break;
        }
        case Cue::Footstep: {
            // A heel's soft thud on the ground and the grit under the sole, in two short grains.
            Osc o;
            HighPass hp;
            LowPass lp;
            each(0.12f, [&](float t) {
                float thud = o.sine(75.0f + 8.0f * v - 25.0f * t, r) * std::exp(-t * 45.0f);
                float grit = lp(hp(nz.next(), 0.6f), 0.5f) * (std::exp(-t * 90.0f) + 0.6f * std::exp(-std::fabs(t - 0.045f) * 160.0f));
                return 0.9f * thud + 0.5f * grit;
            });
            peak = 0.45f;
            break;
        }
        case Cue::FootstepGrass: {
            // Blades brushed aside: a soft airy swish with hardly a heel in it.
            Osc o;
            HighPass hp, hp2;
            LowPass lp;
            each(0.2f, [&](float t) {
                float env = std::min(1.0f, t / 0.02f) * std::exp(-t * (16.0f + 3.0f * v));
                float swish = lp(hp2(hp(nz.next(), 0.75f), 0.6f), 0.7f) * env;
                return 0.9f * swish + 0.12f * o.sine(70.0f, r) * std::exp(-t * 50.0f);
            });
            peak = 0.32f;
            break;
        }
        case Cue::FootstepWood: {
            // A board under a heel: a low hollow knock of a few plank modes, then the toe.
            Osc a, b, c;
            LowPass lp;
            each(0.16f, [&](float t) {
                auto knock = [&](float at) {
                    float u = t - at;
                    return u < 0 ? 0.0f : std::exp(-u * 38.0f);
                };
                float k = knock(0) + 0.5f * knock(0.055f);
                float body = 0.7f * a.sine(128.0f + 6.0f * v, r) + 0.45f * b.sine(265.0f + 9.0f * v, r) +
                             0.2f * c.sine(470.0f, r);
                return (body + 0.15f * lp(nz.next(), 0.3f)) * k;
            });
            peak = 0.45f;
            break;
        }
        case Cue::FootstepStone: {
            // A hard sole on stone: a sharp bright tap with a little grit, no boom.
            HighPass hp;
            Osc a, b;
            each(0.09f, [&](float t) {
                float tap = hp(nz.next(), 0.35f) * std::exp(-t * 120.0f);
                float ring = (0.35f * a.sine(2300.0f + 150.0f * v, r) + 0.25f * b.sine(3700.0f, r)) * std::exp(-t * 70.0f);
                float scuff = hp(nz.next(), 0.5f) * 0.25f * std::exp(-std::fabs(t - 0.04f) * 200.0f);
                return 0.8f * tap + ring + scuff;
            });
            peak = 0.4f;
            break;
        }
        case Cue::Pickup: {
            const float notes[] = {659.25f, 880.0f, 1318.5f};
            Osc a, b;
            each(0.36f, [&](float t) {
                int n = std::min(2, static_cast<int>(t / 0.11f));
                float lt = t - 0.11f * static_cast<float>(n);
                return (0.6f * a.sine(notes[n], r) + 0.2f * b.sine(notes[n] * 2, r)) * std::min(1.0f, lt / 0.004f) *
                       std::exp(-lt * 18.0f);
            });
            peak = 0.6f;
            break;
        }
        case Cue::Potion: {
            Osc a, b, bub;
            each(0.75f, [&](float t) {
                float env = std::min(1.0f, t * 20.0f) * std::exp(-t * 4.5f);
                float vib = 1.0f + 0.01f * bub.sine(6.0f, r);
                return env * (0.45f * a.sine(523.25f * vib, r) + 0.35f * b.sine(783.99f * vib, r));
            });
            peak = 0.6f;
            break;
        }
        case Cue::HouseDamage: {
            LowPass lp;
            HighPass hp;
            Osc o;
            each(0.6f, [&](float t) {
                float n = nz.next();
                float crunch = hp(n, 0.3f) * (0.5f + 0.5f * std::sin(t * 90.0f + v)) * std::exp(-t * 12.0f);
                float thump = (lp(n, 0.06f) * 3.0f + o.sine(60.0f, r)) * std::exp(-t * 9.0f);
                return 0.6f * crunch + 0.8f * thump;
            });
            peak = 0.75f;
            break;
        }
        case Cue::UiClick: {
            Osc o;
            each(0.05f, [&](float t) { return o.sine(1200.0f, r) * std::exp(-t * 90.0f); });
            peak = 0.5f;
            break;
        }
        case Cue::PlayerHurt: {
            // The hero's own grunt: a higher, breathier voice than the enemies', cut short.
            Osc o;
            LowPass lp;
            HighPass breath;
            const float f0 = 210.0f * (1.0f + 0.06f * (v - 1));
            each(0.26f, [&](float t) {
                float env = std::min(1.0f, t / 0.01f) * std::exp(-t * 12.0f);
                float f = f0 * (1.2f - 0.8f * t);
                return (lp(o.buzz(f, r, 6), 0.35f) * 1.6f + breath(nz.next(), 0.3f) * 0.35f) * env;
            });
            peak = 0.7f;
            break;
        }
        case Cue::PlayerDeath: {
            // A long falling cry that breaks up as it fades.
            Osc o, shake;
            LowPass lp;
            each(1.3f, [&](float t) {
                float env = std::min(1.0f, t / 0.04f) * std::exp(-t * 2.2f);
                float f = 240.0f * (1.0f - 0.5f * std::min(t, 1.0f)) * (1.0f + 0.03f * shake.sine(7.0f, r));
                return lp(o.buzz(f, r, 8) + 0.15f * nz.next(), 0.3f) * env * 1.8f;
            });
            peak = 0.8f;
            break;
        }
        case Cue::DeathSting: {
            // A low minor chord that swells and holds: the match is lost.
            const float chord[] = {110.0f, 130.81f, 164.81f, 220.0f};
            Osc o[4];
            LowPass lp;
            each(1.7f, [&](float t) {
                float env = std::min(1.0f, t / 0.2f) * std::min(1.0f, (1.7f - t) / 0.9f);
                float s = 0;
                for (int k = 0; k < 4; ++k) s += o[k].buzz(chord[k] * (1.0f + 0.002f * static_cast<float>(k)), r, 5);
                return lp(s, 0.12f) * env;
            });
            peak = 0.75f;
            break;
        }
        case Cue::ImpactWood: {
            // A hollow knock: a few woody resonances and a splintery edge.
            Osc a, b, c;
            HighPass hp;
            each(0.22f, [&](float t) {
                float knock = 0.6f * a.sine(310.0f + 20.0f * v, r) * std::exp(-t * 30.0f) +
                              0.4f * b.sine(620.0f, r) * std::exp(-t * 45.0f) + 0.3f * c.sine(180.0f, r) * std::exp(-t * 22.0f);
                return knock + hp(nz.next(), 0.4f) * 0.35f * std::exp(-t * 80.0f);
            });
            peak = 0.65f;
            break;
        }
    }
    normalise(out, peak);
    fadeEdges(out, rate);
    return out;
}

}  // namespace dw::client
