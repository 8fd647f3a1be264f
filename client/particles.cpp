#include "client/particles.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

Particles::Particles() { clear(); }

void Particles::clear() {
    count_ = 0;
    decalCount_ = 0;
}

float Particles::rnd() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

Vec3 Particles::spread(Vec3 dir, float cone) {
    Vec3 d = dir + Vec3{signedRnd(), signedRnd(), signedRnd()} * cone;
    return d.lengthSquared() > 1e-8f ? d.normalized() : Vec3::up();
}

Particle& Particles::add() {
    if (count_ < kMaxParticles) {
        Particle& p = pool_[static_cast<size_t>(count_++)];
        p = Particle{};
        return p;
    }
    // Full: one gives way, taken round the pool so no burst wipes another out.
    Particle& p = pool_[next_++ % kMaxParticles];
    p = Particle{};
    return p;
}

void Particles::addDecal(Vec3 at, float size, Color c) {
    Decal d;
    d.position = at;
    d.size = size;
    d.turn = rnd() * 6.2831853f;
    d.seed = rnd();
    d.life = kDecalLife * (0.8f + 0.4f * rnd());
    d.color = c;
    if (decalCount_ < kMaxDecals) decals_[static_cast<size_t>(decalCount_++)] = d;
    else decals_[nextDecal_++ % kMaxDecals] = d;  // the oldest go first
}

void Particles::muzzleFlash(Vec3 at, Vec3 dir, float size) {
    const Vec3 d = dir.lengthSquared() > 1e-8f ? dir.normalized() : Vec3{0, 0, 1};
    // The hot core, a bright tongue of flame forward, and the light it throws.
    Particle& core = add();
    core.position = at + d * 0.05f;
    core.color = {1.0f, 0.85f, 0.5f, 1};
    core.size = 0.16f * size;
    core.grow = 1.2f * size;
    core.life = 0.05f;
    core.look = ParticleLook::Glow;
    Particle& tongue = add();
    tongue.position = at + d * (0.45f * size);  // a streak trails its head: this one starts at the muzzle
    tongue.velocity = d * 0.01f;
    tongue.length = 0.45f * size;
    tongue.size = 0.07f * size;
    tongue.color = {1.0f, 0.75f, 0.35f, 1};
    tongue.life = 0.045f;
    tongue.look = ParticleLook::Streak;
    Particle& light = add();
    light.position = at;
    light.color = {1.0f, 0.6f, 0.25f, 0.4f};
    light.size = 2.0f * size;
    light.life = 0.07f;
    light.look = ParticleLook::Pool;
    for (int i = 0; i < 2; ++i) {
        Particle& s = add();
        s.position = at + d * 0.1f;
        s.velocity = spread(d, 0.3f) * (0.8f + rnd()) + Vec3{0, 0.4f, 0};
        s.color = {0.7f, 0.68f, 0.64f, 0.28f};
        s.size = 0.06f * size;
        s.grow = 0.5f;
        s.drag = 2.5f;
        s.life = 0.4f + 0.2f * rnd();
        s.look = ParticleLook::Smoke;
    }
}

void Particles::tracer(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    const float dist = d.length();
    if (dist < 0.5f) return;
    Particle& t = add();
    t.length = std::min(3.5f, dist * 0.5f);
    // Its tail leaves the muzzle: the streak trails its head, never behind the gun.
    t.position = from + d / dist * t.length;
    t.velocity = d / dist * 160.0f;  // a round's visible speed, not its real one
    t.size = 0.025f;
    t.color = {1.0f, 0.86f, 0.55f, 1};
    t.life = std::max(0.03f, (dist - t.length) / 160.0f);
    t.look = ParticleLook::Streak;
}

void Particles::impact(Vec3 at, Vec3 dir, Surface surface, float groundY, float k) {
    const Vec3 d = dir.lengthSquared() > 1e-8f ? dir.normalized() : Vec3{0, 0, 1};
    const Vec3 back = d * -1.0f;
    auto puff = [&](Color c, float size, float rise, float life) {
        Particle& p = add();
        p.position = at;
        p.velocity = spread(back, 0.6f) * 0.6f + Vec3{0, rise, 0};
        p.color = c;
        p.size = size * k;
        p.grow = size * 2.2f;
        p.drag = 3;
        p.life = life * (0.8f + 0.4f * rnd());
        p.look = ParticleLook::Smoke;
    };
    auto bits = [&](int n, Color c, float speed, float size, float life, ParticleLook look, float gravity) {
        for (int i = 0; i < n; ++i) {
            Particle& p = add();
            p.position = at;
            p.velocity = spread(back + Vec3{0, 0.5f, 0}, 0.8f) * speed * (0.5f + rnd());
            p.color = c;
            p.size = size * (0.6f + 0.8f * rnd());
            p.length = look == ParticleLook::Streak ? 0.12f + 0.1f * rnd() : 0;
            p.gravity = gravity;
            p.drag = 1.0f;
            p.life = life * (0.6f + 0.8f * rnd());
            p.look = look;
        }
    };
    switch (surface) {
        case Surface::Flesh: {
            // A spray out of the far side and back towards the shooter, then drops that fall and stain.
            for (int i = 0; i < static_cast<int>(10 * k) + 4; ++i) {
                Particle& p = add();
                p.position = at;
                const Vec3 way = i % 3 == 0 ? back : d;
                p.velocity = spread(way + Vec3{0, 0.35f, 0}, 0.55f) * (1.5f + 2.5f * rnd());
                p.color = {0.5f + 0.15f * rnd(), 0.02f, 0.02f, 0.95f};
                p.size = 0.025f + 0.03f * rnd();
                p.gravity = 9.8f;
                p.drag = 0.6f;
                p.life = 1.2f;
                p.bleeds = i % 2 == 0;
                p.look = ParticleLook::Smoke;
            }
            puff({0.55f, 0.04f, 0.04f, 0.55f}, 0.09f, 0.1f, 0.3f);
            if (at.y - groundY < 2.5f)
                addDecal({at.x + d.x * 0.4f, groundY, at.z + d.z * 0.4f}, 0.25f + 0.2f * rnd() * k, {0.32f, 0.02f, 0.02f, 0.85f});
            break;
        }
        case Surface::Wood:
            bits(6, {0.55f, 0.38f, 0.2f, 1}, 3.5f, 0.03f, 0.7f, ParticleLook::Smoke, 9.8f);
            bits(2, {1.0f, 0.75f, 0.4f, 1}, 5, 0.012f, 0.12f, ParticleLook::Streak, 4);
            puff({0.6f, 0.5f, 0.38f, 0.4f}, 0.12f, 0.2f, 0.5f);
            break;
        case Surface::Grass:
            bits(5, {0.25f, 0.42f, 0.15f, 1}, 2.2f, 0.025f, 0.6f, ParticleLook::Smoke, 7);
            puff({0.5f, 0.46f, 0.34f, 0.4f}, 0.14f, 0.5f, 0.6f);
            break;
        case Surface::Dirt:
            bits(6, {0.4f, 0.32f, 0.22f, 1}, 2.6f, 0.025f, 0.6f, ParticleLook::Smoke, 9.8f);
            puff({0.58f, 0.5f, 0.38f, 0.55f}, 0.18f, 0.6f, 0.8f);
            puff({0.62f, 0.55f, 0.44f, 0.4f}, 0.12f, 0.9f, 0.9f);
            break;
        case Surface::Stone:
        case Surface::None:
            // Hard: sparks that skip off, and grey grit.
            bits(7, {1.0f, 0.8f, 0.45f, 1}, 7, 0.014f, 0.22f, ParticleLook::Streak, 6);
            puff({0.6f, 0.6f, 0.6f, 0.45f}, 0.1f, 0.2f, 0.45f);
            break;
    }
}

void Particles::death(Vec3 feet, float size, bool structure) {
    const int n = structure ? 14 : 7;
    for (int i = 0; i < n; ++i) {
        Particle& p = add();
        const float a = static_cast<float>(i) / static_cast<float>(n) * 6.2831853f;
        p.position = feet + Vec3{std::cos(a) * 0.3f * size, 0.2f + 0.6f * rnd() * size, std::sin(a) * 0.3f * size};
        p.velocity = Vec3{std::cos(a), 0.25f + 0.5f * rnd(), std::sin(a)} * (1.2f * size);
        p.color = structure ? Color{0.35f, 0.32f, 0.3f, 0.6f} : Color{0.45f, 0.4f, 0.34f, 0.5f};
        p.size = 0.25f * size;
        p.grow = 0.7f * size;
        p.drag = 2.5f;
        p.life = (structure ? 2.2f : 1.1f) * (0.8f + 0.4f * rnd());
        p.look = ParticleLook::Smoke;
    }
    if (structure) impact(feet + Vec3{0, 1.5f, 0}, Vec3::up(), Surface::Wood, feet.y, 2.5f);
}

void Particles::pickup(Vec3 at) {
    for (int i = 0; i < 14; ++i) {
        Particle& p = add();
        const float a = static_cast<float>(i) / 14.0f * 6.2831853f;
        p.position = at + Vec3{std::cos(a) * 0.35f, 0.1f, std::sin(a) * 0.35f};
        p.velocity = Vec3{std::cos(a) * 0.6f, 1.6f + rnd(), std::sin(a) * 0.6f};
        p.color = {1.0f, 0.85f, 0.35f, 1};
        p.size = 0.06f;
        p.drag = 1.5f;
        p.life = 0.6f + 0.3f * rnd();
        p.look = ParticleLook::Glow;
    }
    Particle& ring = add();
    ring.position = at;
    ring.color = {1.0f, 0.8f, 0.3f, 0.6f};
    ring.size = 0.5f;
    ring.grow = 3.0f;
    ring.life = 0.35f;
    ring.look = ParticleLook::Pool;
}

void Particles::update(float dt, float groundY) {
    groundY_ = groundY;
    if (dt <= 0) return;
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        Particle p = pool_[static_cast<size_t>(i)];
        p.age += dt;
        p.velocity.y -= p.gravity * dt;
        p.velocity = p.velocity * std::max(0.0f, 1.0f - p.drag * dt);
        p.position += p.velocity * dt;
        p.size += p.grow * dt;
        if (p.gravity > 0 && p.position.y < groundY) {
            // Landed: a drop stains, a chip lies still and fades.
            if (p.bleeds) {
                addDecal({p.position.x, groundY, p.position.z}, 0.06f + p.size * 2.5f, {0.3f, 0.02f, 0.02f, 0.8f});
                continue;
            }
            p.position.y = groundY + 0.01f;
            p.velocity = {};
            p.gravity = 0;
        }
        if (p.age < p.life) pool_[static_cast<size_t>(n++)] = p;
    }
    count_ = n;
    n = 0;
    for (int i = 0; i < decalCount_; ++i) {
        Decal d = decals_[static_cast<size_t>(i)];
        d.age += dt;
        if (d.age < d.life) decals_[static_cast<size_t>(n++)] = d;
    }
    decalCount_ = n;
}

namespace {

void quad(std::vector<EffectVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, ParticleLook look, float seed = 0) {
    // Premultiplied; light that adds has no alpha.
    const bool adds = look == ParticleLook::Glow || look == ParticleLook::Streak || look == ParticleLook::Pool ||
                      look == ParticleLook::Haze;
    const float r = col.r * col.a, g = col.g * col.a, bl = col.b * col.a, al = adds ? 0.0f : col.a;
    const float l = static_cast<float>(look) + seed * 0.5f;
    const EffectVertex va{a.x, a.y, a.z, -1, -1, r, g, bl, al, l};
    const EffectVertex vb{b.x, b.y, b.z, 1, -1, r, g, bl, al, l};
    const EffectVertex vc{c.x, c.y, c.z, 1, 1, r, g, bl, al, l};
    const EffectVertex vd{d.x, d.y, d.z, -1, 1, r, g, bl, al, l};
    out.push_back(va);
    out.push_back(vb);
    out.push_back(vc);
    out.push_back(va);
    out.push_back(vc);
    out.push_back(vd);
}

}  // namespace

void Particles::build(Vec3 eye, Vec3 right, Vec3 up, const Curtain* curtains, int curtainCount, float time,
                      std::vector<EffectVertex>& out) const {
    for (int i = 0; i < decalCount_; ++i) {
        const Decal& d = decals_[static_cast<size_t>(i)];
        // Spreads a little as it soaks in, and fades over its last seconds.
        const float s = d.size * (0.7f + 0.3f * std::min(1.0f, d.age * 4));
        Color c = d.color;
        c.a *= std::clamp((d.life - d.age) / 3.0f, 0.0f, 1.0f);
        const Vec3 ax{std::cos(d.turn) * s, 0, std::sin(d.turn) * s}, az{-ax.z, 0, ax.x};
        const Vec3 p = d.position + Vec3{0, 0.02f, 0};
        quad(out, p - ax - az, p + ax - az, p + ax + az, p - ax + az, c, ParticleLook::Splat, d.seed);
    }
    for (int i = 0; i < count_; ++i) {
        const Particle& p = pool_[static_cast<size_t>(i)];
        const float u = p.age / p.life;
        Color c = p.color;
        switch (p.look) {
            case ParticleLook::Smoke:
                c.a *= (1 - u) * std::min(1.0f, p.age * 30 + 0.3f);
                break;
            case ParticleLook::Glow:
                c.a *= 1 - u * u;
                break;
            default:
                c.a *= 1 - u;
                break;
        }
        if (c.a < 0.004f) continue;
        if (p.look == ParticleLook::Streak) {
            // Along its way, as wide as its size, turned to face the eye.
            const float speed = p.velocity.length();
            const Vec3 dir = speed > 1e-4f ? p.velocity / speed : up;
            const Vec3 head = p.position, tail = p.position - dir * p.length;
            Vec3 side = cross(dir, eye - head);
            side = side.lengthSquared() > 1e-8f ? side.normalized() * p.size : right * p.size;
            quad(out, tail - side, head - side, head + side, tail + side, c, p.look);
        } else if (p.look == ParticleLook::Pool) {
            // Light thrown on the ground below, weaker the higher its source.
            const float h = std::max(0.0f, p.position.y - groundY_);
            if (h > 3.5f) continue;
            c.a *= 1 - h / 3.5f;
            const Vec3 at{p.position.x, groundY_ + 0.03f, p.position.z};
            const float s = p.size;
            quad(out, at + Vec3{-s, 0, -s}, at + Vec3{s, 0, -s}, at + Vec3{s, 0, s}, at + Vec3{-s, 0, s}, c, p.look);
        } else {
            const Vec3 r = right * p.size, v = up * p.size;
            quad(out, p.position - r - v, p.position + r - v, p.position + r + v, p.position - r + v, c, p.look);
        }
    }
    // The curtain's foot in front of the eye shimmers: bands rising along its wall.
    for (int k = 0; k < std::min(curtainCount, 4); ++k) {
        const Curtain& cu = curtains[k];
        Vec3 to = eye - cu.centre;
        to.y = 0;
        const float dist = to.length();
        if (cu.radius <= 0 || dist < 1e-3f) continue;
        const float base = std::atan2(to.z, to.x);
        const float h = std::min(cu.top - cu.bottom, 5.0f);
        const int segments = 24;
        const float span = std::clamp(30.0f / cu.radius, 0.2f, 1.4f);
        for (int s = 0; s < segments; ++s) {
            const float a0 = base - span + 2 * span * static_cast<float>(s) / segments;
            const float a1 = base - span + 2 * span * static_cast<float>(s + 1) / segments;
            const Vec3 p0 = cu.centre + Vec3{std::cos(a0) * cu.radius, 0, std::sin(a0) * cu.radius};
            const Vec3 p1 = cu.centre + Vec3{std::cos(a1) * cu.radius, 0, std::sin(a1) * cu.radius};
            const float y0 = cu.bottom, y1 = cu.bottom + h;
            const float edge = 1.0f - std::fabs(static_cast<float>(s) + 0.5f - segments * 0.5f) / (segments * 0.5f);
            const Color c{0.5f, 0.7f, 1.0f, 0.16f * edge};
            // The seed carries where along the wall and when, for the bands' phase.
            const float phase = std::fmod(time * 0.37f + static_cast<float>(s) * 0.0371f, 1.0f) * 0.999f;
            quad(out, Vec3{p0.x, y0, p0.z}, Vec3{p1.x, y0, p1.z}, Vec3{p1.x, y1, p1.z}, Vec3{p0.x, y1, p0.z}, c,
                 ParticleLook::Haze, phase);
        }
    }
}

}  // namespace dw::client
