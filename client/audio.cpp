#include "client/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/components.h"
#include "engine/scene.h"

#ifdef DUSKWARD_HAVE_MIXER
#include <SDL_mixer.h>
#endif

namespace dw::client {

namespace {

bool has(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

}  // namespace

SoundKind soundKindFor(const std::string& clipName) {
    std::string c = clipName;
    std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (has(c, {"music", "musica", "theme", "bgm", "ambient", "trilha"})) return SoundKind::Music;
    if (has(c, {"explo", "boom", "morte", "death", "die"})) return SoundKind::Explosion;
    if (has(c, {"shot", "shoot", "tiro", "fire", "gun", "pistol", "disparo", "bala", "arma"})) return SoundKind::Shot;
    if (has(c, {"heal", "cura", "vida", "potion", "pocao", "saude"})) return SoundKind::Heal;
    if (has(c, {"coin", "star", "estrela", "pickup", "premio", "moeda", "score", "prize", "win"})) return SoundKind::Pickup;
    if (has(c, {"hit", "dano", "hurt", "punch", "soco", "melee", "golpe", "zombie", "attack"})) return SoundKind::Hit;
    if (has(c, {"click", "button", "botao", "tap", "ui", "menu", "key"})) return SoundKind::Click;
    return SoundKind::Tone;
}

std::vector<float> synthesize(const std::string& clip, int rate) {
    const float r = static_cast<float>(rate);
    auto seconds = [&](float s) { return static_cast<size_t>(s * r); };
    Noise noise{hashName(clip) | 1u};
    std::vector<float> out;
    auto sine = [](float f, float t) { return std::sin(2.0f * kPi * f * t); };
    switch (soundKindFor(clip)) {
        case SoundKind::Shot: {
            out.resize(seconds(0.18f));
            float lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                lp += (noise.next() - lp) * 0.45f;
                out[i] = (lp * 0.8f + 0.5f * sine(180.0f - 500.0f * t, t)) * std::exp(-t * 28.0f);
            }
            break;
        }
        case SoundKind::Hit: {
            out.resize(seconds(0.14f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                out[i] = (0.8f * sine(140.0f - 300.0f * t, t) + 0.25f * noise.next()) * std::exp(-t * 30.0f);
            }
            break;
        }
        case SoundKind::Pickup: {
            const float notes[] = {659.25f, 880.0f, 1318.5f};
            out.resize(seconds(0.33f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                int n = std::min(2, static_cast<int>(t / 0.11f));
                float lt = t - 0.11f * static_cast<float>(n);
                out[i] = (0.6f * sine(notes[n], t) + 0.2f * sine(notes[n] * 2, t)) * std::exp(-lt * 18.0f);
            }
            break;
        }
        case SoundKind::Heal: {
            out.resize(seconds(0.7f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                float env = std::min(1.0f, t * 20.0f) * std::exp(-t * 4.5f);
                float vib = 1.0f + 0.01f * sine(6.0f, t);
                out[i] = env * (0.45f * sine(523.25f * vib, t) + 0.35f * sine(783.99f * vib, t));
            }
            break;
        }
        case SoundKind::Explosion: {
            out.resize(seconds(0.9f));
            float lp = 0, lp2 = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                lp += (noise.next() - lp) * 0.08f;
                lp2 += (lp - lp2) * 0.2f;
                out[i] = std::clamp(lp2 * 5.0f, -1.0f, 1.0f) * std::exp(-t * 4.0f) * std::min(1.0f, t * 200.0f);
            }
            break;
        }
        case SoundKind::Click: {
            out.resize(seconds(0.05f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                out[i] = 0.6f * sine(1200.0f, t) * std::exp(-t * 90.0f);
            }
            break;
        }
        case SoundKind::Music: {
            // Four chords of two seconds (A minor, F, C, G): a soft pad over a bass
            // pulse, each chord faded in and out so the loop joins without a click.
            const float chords[4][3] = {{220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f},
                                        {261.63f, 329.63f, 392.0f}, {196.0f, 246.94f, 293.66f}};
            out.resize(seconds(8.0f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                int c = std::min(3, static_cast<int>(t / 2.0f));
                float lt = t - 2.0f * static_cast<float>(c);
                float env = std::min(1.0f, lt * 4.0f) * std::min(1.0f, (2.0f - lt) * 4.0f);
                float pad = 0;
                for (float f : chords[c]) pad += sine(f, t) + 0.3f * sine(f * 2.0f, t);
                float beat = std::fmod(lt, 0.5f);
                float bass = sine(chords[c][0] * 0.5f, t) * std::exp(-beat * 6.0f);
                out[i] = env * (0.12f * pad + 0.35f * bass);
            }
            break;
        }
        case SoundKind::Tone: {
            float f = 220.0f * std::pow(2.0f, static_cast<float>(hashName(clip) % 24) / 12.0f);
            out.resize(seconds(0.25f));
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / r;
                out[i] = 0.5f * sine(f, t) * std::min(1.0f, t * 100.0f) * std::exp(-t * 10.0f);
            }
            break;
        }
    }
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

#ifdef DUSKWARD_HAVE_MIXER

struct Audio::Chunk {
    std::vector<int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
};

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) {
        if (c->chunk) Mix_FreeChunk(c->chunk);
        delete c;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// Whether any sound output could be there: a chosen SDL driver, a sound server's
// socket or a sound card. Without one, opening only makes ALSA print noise.
bool audioPossible() {
    auto set = [](const char* n) { const char* v = std::getenv(n); return v && *v; };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    std::error_code ec;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
        if (std::filesystem::exists(std::filesystem::path(rt) / "pulse" / "native", ec) ||
            std::filesystem::exists(std::filesystem::path(rt) / "pipewire-0", ec))
            return true;
    return std::filesystem::exists("/dev/snd", ec);
}
}  // namespace

bool Audio::open() {
    if (open_) return true;
    if (!audioPossible()) {
        std::fprintf(stderr, "duskward: no audio device; playing silently\n");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "duskward: no audio (%s); playing silently\n", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        std::fprintf(stderr, "duskward: no audio device (%s); playing silently\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Uint16 format;
    Mix_QuerySpec(&rate_, &format, &channels_);
    Mix_AllocateChannels(32);
    open_ = true;
    return true;
}

Audio::Chunk* Audio::chunkFor(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    auto* c = new Chunk;
    std::vector<float> mono = synthesize(clip, rate_);
    c->pcm.reserve(mono.size() * static_cast<size_t>(channels_));
    for (float s : mono)
        for (int ch = 0; ch < channels_; ++ch) c->pcm.push_back(static_cast<int16_t>(s * 30000.0f));
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data()),
                                 static_cast<Uint32>(c->pcm.size() * sizeof(int16_t)));
    chunks_[clip] = c;
    return c;
}

void Audio::prepare(const Scene& scene) {
    if (!open_) return;
    for (auto* src : scene.findComponentsOf<AudioSource>(true))
        if (!src->clip.empty()) chunkFor(src->clip);
}

void Audio::update(Engine& engine) {
    auto events = engine.takeSounds();
    if (!open_) return;
    Scene* scene = engine.scene();
    for (auto& e : events) {
        if (e.clip.empty()) continue;
        SceneObject* src = scene ? scene->findPath(e.source) : nullptr;
        AudioSource* as = src ? src->getComponent<AudioSource>() : nullptr;
        bool music = (as && as->music) || soundKindFor(e.clip) == SoundKind::Music;
        if (e.loop) {
            // A source plays one loop at a time: a new play restarts it.
            for (auto it = loops_.begin(); it != loops_.end();)
                if (it->source == e.source) { Mix_HaltChannel(it->channel); it = loops_.erase(it); }
                else ++it;
        }
        Chunk* c = chunkFor(e.clip);
        if (!c->chunk) continue;
        int ch = Mix_PlayChannel(-1, c->chunk, e.loop ? -1 : 0);
        if (ch < 0) continue;
        float v = std::clamp(e.volume * masterVolume * (music ? musicVolume : 1.0f), 0.0f, 1.0f);
        Mix_Volume(ch, static_cast<int>(v * MIX_MAX_VOLUME));
        ++played_;
        if (e.loop) loops_.push_back({ch, e.source, music, e.volume});
    }
    for (auto it = loops_.begin(); it != loops_.end();) {
        SceneObject* src = scene ? scene->findPath(it->source) : nullptr;
        if (!src || !src->activeInHierarchy()) {
            Mix_HaltChannel(it->channel);
            it = loops_.erase(it);
        } else {
            float v = std::clamp(it->volume * masterVolume * (it->music ? musicVolume : 1.0f), 0.0f, 1.0f);
            Mix_Volume(it->channel, static_cast<int>(v * MIX_MAX_VOLUME));
            ++it;
        }
    }
}

void Audio::stopAll() {
    if (open_) Mix_HaltChannel(-1);
    loops_.clear();
}

#else

struct Audio::Chunk {};
Audio::~Audio() = default;
bool Audio::open() {
    std::fprintf(stderr, "duskward: built without SDL2_mixer; playing silently\n");
    return false;
}
Audio::Chunk* Audio::chunkFor(const std::string&) { return nullptr; }
void Audio::prepare(const Scene&) {}
void Audio::update(Engine& engine) { engine.takeSounds(); }
void Audio::stopAll() {}

#endif

}  // namespace dw::client
