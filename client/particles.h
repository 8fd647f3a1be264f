#pragma once
// The one pooled particle system every effect in the world is made of: muzzle
// flashes with their short light, tracers, sparks, dust and chips by surface,
// blood that sprays and stays a while as decals, death and pickup bursts, the
// shimmer of the zone's curtain. Fixed pools: nothing is allocated once it is
// built, a full pool gives its oldest particle way, and the counts are capped.
// Presentation only: fed from what the client sees, never read by the rules.
#include <array>
#include <cstdint>
#include <vector>

#include "client/draw_part.h"
#include "client/surfaces.h"

namespace dw::client {

// How a particle is drawn (client/shaders/effect.frag.glsl).
enum class ParticleLook : uint8_t {
    Smoke,   // a soft disc blended over what is behind
    Glow,    // a soft disc added to what is behind (light)
    Streak,  // a glowing line along its velocity (sparks, tracers)
    Splat,   // flat on the ground, a ragged blot (blood)
    Pool,    // light on the ground, added
    Haze,    // a moving shimmer band (the curtain)
};

struct Particle {
    Vec3 position, velocity;
    Color color;            // straight alpha
    float size = 0.1f;      // radius, metres
    float grow = 0;         // metres a second
    float age = 0, life = 1;
    float gravity = 0;      // m/s² downwards
    float drag = 0;         // share of velocity lost a second
    float length = 0;       // a streak's length, metres (a tracer's whole run)
    ParticleLook look = ParticleLook::Smoke;
    bool bleeds = false;    // a drop of blood: leaves a decal where it lands
};

struct Decal {
    Vec3 position;  // on the ground
    float size = 0.3f, turn = 0, seed = 0;
    float age = 0, life = 14;
    Color color;
};

// A flat effect vertex (client/shaders/effect.vert.glsl): colour premultiplied,
// alpha 0 for light that adds.
struct EffectVertex {
    float x, y, z, u, v, r, g, b, a, look;
};

// A wall round an area, as the effects see it (a shimmer at its foot).
struct Curtain {
    Vec3 centre;
    float radius = 0, bottom = 0, top = 0;
};

class Particles {
public:
    static constexpr int kMaxParticles = 1536;
    static constexpr int kMaxDecals = 160;
    static constexpr float kDecalLife = 14.0f;

    Particles();
    void clear();

    // --- what happened (where, which way, on what)
    void muzzleFlash(Vec3 at, Vec3 dir, float size);
    void tracer(Vec3 from, Vec3 to);
    // A shot or blow ending at `at`, travelling along `dir`, on `surface`;
    // `groundY`: where blood falls to.
    void impact(Vec3 at, Vec3 dir, Surface surface, float groundY, float strength = 1);
    void death(Vec3 feet, float size, bool structure);
    void pickup(Vec3 at);
    // A blot of `c` on the ground at `at`, `size` metres across its middle.
    void stain(Vec3 at, float size, Color c) { addDecal(at, size, c); }

    // Moves everything on by `dt` of presentation time.
    void update(float dt, float groundY);
    // Quads for a camera whose right and up are these (appended to `out`);
    // `time` moves the shimmer.
    void build(Vec3 eye, Vec3 right, Vec3 up, const Curtain* curtains, int curtainCount, float time,
               std::vector<EffectVertex>& out) const;
    // Vertices `build` may append at most (the curtains' included).
    static constexpr size_t kMaxVertices = (kMaxParticles + kMaxDecals) * 6 + 4 * 24 * 6;

    int live() const { return count_; }
    int decals() const { return decalCount_; }
    const Particle& at(int i) const { return pool_[static_cast<size_t>(i)]; }
    const Decal& decal(int i) const { return decals_[static_cast<size_t>(i)]; }

private:
    Particle& add();
    void addDecal(Vec3 at, float size, Color c);
    float rnd();             // 0..1
    float signedRnd() { return rnd() * 2 - 1; }
    Vec3 spread(Vec3 dir, float cone);

    std::array<Particle, kMaxParticles> pool_{};
    std::array<Decal, kMaxDecals> decals_{};
    int count_ = 0, decalCount_ = 0;
    float groundY_ = 0;
    uint32_t next_ = 0, nextDecal_ = 0, seed_ = 0x2545F491u;
};

}  // namespace dw::client
