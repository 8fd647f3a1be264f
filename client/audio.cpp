#include "client/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/figure_source.h"
#include "engine/core/components.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {

// Whether any sound output could be there: a chosen SDL driver, a sound server's
// socket or a sound card. Without one, opening only makes ALSA print noise.
bool audioPossible() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* n) { const char* v = std::getenv(n); return v && *v; };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    // With an error code, a path that cannot be examined reads as absent instead of throwing.
    std::error_code ec;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
        if (std::filesystem::exists(std::filesystem::path(rt) / "pulse" / "native", ec) ||
            std::filesystem::exists(std::filesystem::path(rt) / "pipewire-0", ec))
            return true;
    return std::filesystem::exists("/dev/snd", ec);
}

// Aligned addresses share their low bits, so the high bits are folded in before the result is used
// with a modulo.
uint32_t hashPtr(const void* p) {
    uint64_t v = reinterpret_cast<uintptr_t>(p);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    return static_cast<uint32_t>(v);
}

// Scene sources heard where their object is; music, alerts and clicks are not placed.
bool placed(SoundKind k) {
    return k == SoundKind::Shot || k == SoundKind::Hit || k == SoundKind::Explosion || k == SoundKind::Pickup ||
           k == SoundKind::Heal;
}

// The step of the surface underfoot; where the content says nothing, earth.
Cue footstepOn(Surface s) {
    switch (s) {
        case Surface::Grass: return Cue::FootstepGrass;
        case Surface::Wood: return Cue::FootstepWood;
        case Surface::Stone: return Cue::FootstepStone;
        default: return Cue::Footstep;
    }
}

constexpr float kStepEvery = 0.75f;   // metres between footsteps
constexpr float kHeardSteps = 22.0f;  // footsteps farther than this are not played

}  // namespace

Audio::Audio() : mixer_(44100) {}

Audio::~Audio() {
    // Closing the device ends the callback before the mixer and buffer it uses are destroyed.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool Audio::open(bool queued) {
    if (device_) return true;
    if (!audioPossible()) {
        std::fprintf(stderr, "duskward: no audio device; playing silently\n");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "duskward: no audio (%s); playing silently\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = queued ? nullptr : &Audio::callback;
    want.userdata = queued ? nullptr : this;
    queued_ = queued;
    // Only the frequency may differ from what was asked; SDL converts format and channels itself,
    // so the callback can count on 16-bit stereo.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        std::fprintf(stderr, "duskward: no audio device (%s); playing silently\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Clips and cues are synthesised for one rate, so at another they would play at the wrong
    // pitch and are made anew. The mixer can be replaced without the lock here because SDL opens a
    // device paused and no callback has run yet.
    if (have.freq != rate_) {
        rate_ = have.freq;
        mixer_ = Mixer(rate_);
        clips_.clear();
        cueMade_ = {};
    }
    if (!queued) SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Audio::start() {
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

void Audio::callback(void* self, uint8_t* stream, int bytes) {
    auto* a = static_cast<Audio*>(self);
    // A frame is two 16-bit samples, 4 bytes: 4096 bytes are 1024 frames and 2048 floats in the
    // buffer.
    const int frames = bytes / 4;
    if (static_cast<int>(a->buffer_.size()) < frames * 2) a->buffer_.resize(static_cast<size_t>(frames) * 2);
    a->mixer_.mix(a->buffer_.data(), frames);
    auto* out = reinterpret_cast<int16_t*>(stream);
    // The cast does not clamp, so this relies on the mix staying within -1 to 1.
    for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::lrint(a->buffer_[static_cast<size_t>(i)] * 32767.0f));
}

uint32_t Audio::queuedBytes() const { return device_ && queued_ ? SDL_GetQueuedAudioSize(device_) : 0; }

const Sound* Audio::clip(const std::string& name, SoundKind kind) {
    auto it = clips_.find({name, kind});
    if (it == clips_.end()) it = clips_.emplace(std::pair{name, kind}, Sound{synthesize(name, kind, rate_)}).first;
    return &it->second;
}

// Makes all variants of a cue the first time one is asked for. Any variant number will do, as it
// wraps around kCueVariants.
const Sound* Audio::cue(Cue c, uint32_t variant) {
    const size_t k = static_cast<size_t>(c);
    if (!cueMade_[k]) {
        for (int v = 0; v < kCueVariants; ++v) cueSounds_[k][static_cast<size_t>(v)].samples = synthesizeCue(c, v, rate_);
        cueMade_[k] = true;
    }
    return &cueSounds_[k][variant % kCueVariants];
}

void Audio::playCue(Cue c, Vec3 at, float gain, uint32_t variant, float pitch) {
    PlayOptions o;
    o.gain = gain;
    o.positional = true;
    o.position = at;
    o.rate = pitch;
    // A negative result means no voice was started, and such a cue is not counted.
    if (mixer_.play(cue(c, variant), o) >= 0) ++cues_;
}

void Audio::prepare(const Scene& scene) {
    if (!device_) return;
    awakeLoops_.clear();
    for (auto* src : scene.findComponentsOf<AudioSource>(true)) {
        if (src->clip.empty()) continue;
        const SoundKind kind = soundKindOf(src->kind);
        clip(src->clip, kind);
        if (src->playOnAwake && (src->loop || src->music || loopsByKind(kind)))
            awakeLoops_.push_back(src->object()->path());
    }
    for (Cue c : {Cue::PistolShot, Cue::LargeGunShot, Cue::MeleeWhoosh, Cue::ImpactBody, Cue::ImpactGround, Cue::ImpactWall,
                  Cue::EnemyHurt, Cue::EnemyDeath, Cue::ZombieGroan, Cue::ZombieHurt, Cue::ZombieDeath, Cue::Footstep,
                  Cue::Potion, Cue::HouseDamage, Cue::Pickup, Cue::UiClick, Cue::PlayerHurt, Cue::PlayerDeath,
                  Cue::DeathSting, Cue::ImpactWood, Cue::FootstepGrass, Cue::FootstepWood, Cue::FootstepStone})
        cue(c, 0);
    tracker_.clear();
    pickups_.clear();
    bodies_.clear();
    lastTime_ = -1;
}

void Audio::update(Engine& engine) {
    auto events = engine.takeSounds();
    if (!device_) return;
    Scene* scene = engine.scene();
    SDL_LockAudioDevice(device_);
    mixer_.master = std::clamp(masterVolume, 0.0f, 1.0f);
    mixer_.music = std::clamp(musicVolume, 0.0f, 1.0f);

    // The listener is the main camera (else the first camera), ears level.
    if (scene) {
        const Camera* cam = Camera::main(*scene);
        if (!cam) {
            auto cams = scene->findComponentsOf<Camera>(false);
            if (!cams.empty()) cam = cams.front();
        }
        if (cam) {
            Vec3 r = cam->object()->rotation() * Vec3::right();
            r.y = 0;
            mixer_.setListener({cam->object()->position(), r.lengthSquared() > 1e-6f ? r.normalized() : Vec3::right()});
        }
    }

    bool sceneAnswered = false;  // the scene's own sound for a button
    for (auto& e : events) {
        if (e.clip.empty()) continue;
        SceneObject* src = scene ? scene->findPath(e.source) : nullptr;
        AudioSource* as = src ? src->getComponent<AudioSource>() : nullptr;
        const SoundKind kind = soundKindOf(e.kind);
        const bool music = (as && as->music) || loopsByKind(kind);
        sceneAnswered = sceneAnswered || kind == SoundKind::Click || kind == SoundKind::Reload ||
                        kind == SoundKind::Pickup || kind == SoundKind::Tone;
        const bool loop = e.loop || (as && as->loop);
        if (loop) {
            // A source plays one loop at a time: a new play restarts it.
            for (auto it = loops_.begin(); it != loops_.end();)
                if (it->source == e.source) { mixer_.stop(it->voice); it = loops_.erase(it); }
                else ++it;
        }
        PlayOptions o;
        o.gain = std::max(0.0f, e.volume);
        o.loop = loop;
        o.bus = music ? Bus::Music : kind == SoundKind::Click || kind == SoundKind::Alert ? Bus::Interface : Bus::Effects;
        o.positional = !music && placed(kind) && src;
        if (o.positional) o.position = src->position();
        int v = mixer_.play(clip(e.clip, kind), o);
        ++played_;
        if (loop && v >= 0) loops_.push_back({v, e.source});
    }
    for (auto it = loops_.begin(); it != loops_.end();) {
        SceneObject* src = scene ? scene->findPath(it->source) : nullptr;
        if (!src || !src->activeInHierarchy() || !mixer_.playing(it->voice)) {
            mixer_.stop(it->voice);
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
    if (scene) restartLoops(*scene);
    if (clicksHeard_ >= 0 && clicksNow_ > clicksHeard_ && !sceneAnswered) {
        PlayOptions o;
        o.gain = 0.7f;
        o.bus = Bus::Interface;
        if (mixer_.play(cue(Cue::UiClick, 0), o) >= 0) ++cues_;
    }
    clicksHeard_ = clicksNow_;
    if (scene) {
        const double now = engine.time();
        const float dt = lastTime_ < 0 ? 0.0f : static_cast<float>(std::clamp(now - lastTime_, 0.0, 0.1));
        lastTime_ = now;
        characters(engine, dt);
        taken_.clear();
        pickups_.update(*scene, taken_);
        for (size_t i = 0; i < taken_.size() && i < 3; ++i) playCue(Cue::Pickup, taken_[i], 0.8f, static_cast<uint32_t>(i));
    }
    SDL_UnlockAudioDevice(device_);
    if (queued_) {
        owed_ += static_cast<double>(engine.unscaledDeltaTime()) * rate_;
        const int frames = static_cast<int>(owed_);
        owed_ -= frames;
        if (frames > 0) {
            buffer_.resize(static_cast<size_t>(frames) * 2);
            mixer_.mix(buffer_.data(), frames);
            std::vector<int16_t> pcm(buffer_.size());
            for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lrint(buffer_[i] * 32767.0f));
            SDL_QueueAudio(device_, pcm.data(), static_cast<uint32_t>(pcm.size() * sizeof(int16_t)));
            if (tap) tap->insert(tap->end(), pcm.begin(), pcm.end());
        }
    }
}

void Audio::restartLoops(Scene& scene) {
    for (const std::string& path : awakeLoops_) {
        if (std::any_of(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.source == path; })) continue;
        SceneObject* o = scene.findPath(path);
        AudioSource* as = o && o->activeInHierarchy() ? o->getComponent<AudioSource>() : nullptr;
        if (!as || as->clip.empty()) continue;
        PlayOptions opt;
        opt.gain = std::max(0.0f, as->volume);
        opt.loop = true;
        const SoundKind kind = soundKindOf(as->kind);
        const bool music = as->music || loopsByKind(kind);
        opt.bus = music ? Bus::Music : Bus::Effects;
        opt.positional = !music;
        opt.position = o->position();
        const int v = mixer_.play(clip(as->clip, kind), opt);
        if (v >= 0) loops_.push_back({v, path});
    }
}

void Audio::characters(Engine& engine, float dt) {
    gatherCharacters(*engine.scene(), seen_);
    gatherSurfaces(*engine.scene(), surfaces_);
    events_.clear();
    tracker_.track(seen_, events_);
    for (auto& s : seen_) {
        Body& b = bodies_[s.object];
        if (!b.known) {
            b.known = true;
            b.zombie = !s.view.structure && styleOf(*s.object) == Style::Zombie;
            b.groanIn = 2.0f + static_cast<float>(hashPtr(s.object) % 700) * 0.01f;
        }
    }
    // What a hit struck: the character whose body is nearest to where the shot ended.
    auto struckStructure = [this](Vec3 at) {
        const CharacterView* best = nullptr;
        float bestGap = 1e30f;
        for (const SeenCharacter& c : seen_) {
            Vec3 d = c.view.position - at;
            d.y = 0;
            const float gap = d.length() - c.view.radius;
            if (gap < bestGap) { bestGap = gap; best = &c.view; }
        }
        return best && best->structure;
    };
    for (const CombatEvent& e : events_) {
        const SeenCharacter& s = seen_[static_cast<size_t>(e.who)];
        const CharacterView& v = s.view;
        Body& b = bodies_[s.object];
        const uint32_t var = hashPtr(s.object) + b.count++;
        switch (e.kind) {
            case CombatEvent::Attack: {
                Vec3 from = v.shotEnd == ShotEnd::None ? v.position + Vec3{0, v.height * 0.7f, 0} : v.shotFrom;
                if (v.weapon == HeldWeapon::Pistol) playCue(Cue::PistolShot, from, 0.9f, var);
                else if (v.weapon == HeldWeapon::LargeGun) playCue(Cue::LargeGunShot, from, 1.0f, var);
                else playCue(Cue::MeleeWhoosh, from, b.zombie ? 0.45f : 0.6f, var, b.zombie ? 0.8f : 1.0f);
                const bool gun = v.weapon == HeldWeapon::Pistol || v.weapon == HeldWeapon::LargeGun;
                const Surface struck = v.shotEnd == ShotEnd::Blocked ? surfaces_.at(v.shotTo) : Surface::None;
                if (v.shotEnd == ShotEnd::Hit && struckStructure(v.shotTo)) playCue(Cue::ImpactWood, v.shotTo, 0.6f, var);
                else if (v.shotEnd == ShotEnd::Hit) playCue(Cue::ImpactBody, v.shotTo, gun ? 0.5f : 0.7f, var);
                else if (struck == Surface::Wood) playCue(Cue::ImpactWood, v.shotTo, 0.5f, var);
                else if (v.shotEnd == ShotEnd::Blocked) playCue(Cue::ImpactWall, v.shotTo, 0.5f, var);
                else if (gun) playCue(Cue::ImpactGround, v.shotTo, 0.35f, var);
                break;
            }
            case CombatEvent::Hurt:
                if (v.dead) break;
                if (v.structure) playCue(Cue::HouseDamage, v.position + Vec3{0, 1.5f, 0}, 0.8f, var);
                else if (v.player) playCue(Cue::PlayerHurt, v.position + Vec3{0, v.height * 0.9f, 0}, 0.75f, var);
                else if (var % 2 == 0)  // not every hit cries out
                    playCue(b.zombie ? Cue::ZombieHurt : Cue::EnemyHurt, v.position + Vec3{0, v.height * 0.9f, 0}, 0.55f, var);
                break;
            case CombatEvent::Death:
                if (v.structure) playCue(Cue::HouseDamage, v.position + Vec3{0, 1.5f, 0}, 1.0f, var, 0.7f);
                else if (v.player) {
                    playCue(Cue::PlayerDeath, v.position + Vec3{0, v.height * 0.8f, 0}, 0.9f, var);
                    PlayOptions o;  // the sting is the player's own news: not placed, over the music
                    o.gain = 0.8f;
                    o.bus = Bus::Interface;
                    if (mixer_.play(cue(Cue::DeathSting, 0), o) >= 0) ++cues_;
                } else playCue(b.zombie ? Cue::ZombieDeath : Cue::EnemyDeath, v.position + Vec3{0, v.height * 0.8f, 0}, 0.75f, var);
                break;
        }
    }
    if (dt <= 0) return;
    // Steps, groans and a drink: from how bodies move and heal.
    int steps = 0;
    float bestPlayerHeal = 0;
    Vec3 playerAt;
    for (auto& s : seen_) {
        const CharacterView& v = s.view;
        Body& b = bodies_[s.object];
        if (v.structure || v.dead) continue;
        if (b.health >= 0 && v.maxHealth > 0 && v.player) {
            float gain = (v.health - b.health) / v.maxHealth;
            if (gain > bestPlayerHeal) { bestPlayerHeal = gain; playerAt = v.position; }
        }
        b.health = v.health;
        if (v.grounded && v.speed > 0.2f) {
            b.stepDistance += v.speed * dt;
            if (b.stepDistance >= kStepEvery) {
                b.stepDistance -= kStepEvery;
                if (steps < 4 && (v.player || distance(v.position, mixer_.listener().position) < kHeardSteps)) {
                    playCue(footstepOn(surfaces_.under(v.position)), v.position, v.player ? 0.35f : 0.22f,
                            hashPtr(s.object) + b.count++);
                    ++steps;
                }
            }
        }
        if (b.zombie) {
            b.groanIn -= dt;
            if (b.groanIn <= 0) {
                b.groanIn = 4.0f + static_cast<float>((hashPtr(s.object) + b.count) % 600) * 0.01f;
                playCue(Cue::ZombieGroan, v.position + Vec3{0, v.height * 0.9f, 0}, 0.4f, hashPtr(s.object) + b.count++);
            }
        }
    }
    // A potion (or a heal) shows as a jump in health well beyond regeneration.
    if (bestPlayerHeal > 0.08f) playCue(Cue::Potion, playerAt, 0.8f, 0);
    ++frame_;
    for (auto& s : seen_) bodies_[s.object].frame = frame_;
    for (auto it = bodies_.begin(); it != bodies_.end();) it = it->second.frame != frame_ ? bodies_.erase(it) : std::next(it);
}

// The first total is a baseline and makes no sound: 5, then 7, clicks once for the 7. This holds
// only if it arrives before the first update() with a device, which moves clicksHeard_ off -1.
void Audio::noteClicks(int total) {
    if (clicksHeard_ < 0) clicksHeard_ = total;
    clicksNow_ = total;
}

void Audio::stopAll() {
    if (device_) SDL_LockAudioDevice(device_);
    mixer_.stopAll();
    // The voices are gone, so their numbers must not be used to stop a later sound.
    loops_.clear();
    if (device_) SDL_UnlockAudioDevice(device_);
}

}  // namespace dw::client
