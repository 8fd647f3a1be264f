#pragma once
// The heroes' portraits, drawn from their figures: each hero's figure is built
// at rest from the look its hero template gives (read by the same code that
// reads a character's look in a match: the scene loader's copy of the
// template, its meshes, the figure's seed), and its head and shoulders are
// drawn once into one offscreen texture, a cell per hero. The HUD, the team
// screen and the rank rows then draw from that texture; a hero whose look is
// not known keeps the procedural portrait (client/icons.h).
//
// The menus hold no hero characters, so the looks come from the templates
// (content/templates), the roster's figure first: the hero as the player
// chose them, the same on every screen.
#include <array>
#include <string>

#include "client/figure.h"
#include "engine/core/math.h"

namespace dw {
class Engine;
}

namespace dw::client {

// A hero's figure at rest, ready to draw.
struct HeroFigure {
    FigureLook look;
    Skeleton skeleton;
    std::array<Mat4, kBoneCount> joints{};  // feet at the origin, facing +Z
    std::string from;                       // the template it was read from
};

// The templates a hero's look is read from, in the order they are tried.
std::array<std::string, 3> heroTemplates(int hero);

// Hero `hero`'s figure from the first of its templates that has a body; false
// when none has (no such template, or none shows a body).
bool heroFigure(Engine& engine, int hero, HeroFigure& out);

// The camera of a portrait: head and shoulders, square, from a little to the
// figure's right, for a figure standing at the origin facing +Z.
struct PortraitCamera {
    Vec3 eye;
    Mat4 viewProj;
};
PortraitCamera portraitCamera(const HeroFigure& figure);

// The heroes' portraits in one texture (premultiplied alpha, mipmapped), a
// square cell per hero side by side. Needs a current GL context.
class PortraitAtlas {
public:
    static constexpr int kHeroes = 7;
    static constexpr int kCell = 256;  // pixels each way; smaller portraits use the mipmaps

    PortraitAtlas() = default;
    ~PortraitAtlas();
    PortraitAtlas(const PortraitAtlas&) = delete;
    PortraitAtlas& operator=(const PortraitAtlas&) = delete;

    // Drawn, and the texture still there (a lost GL context takes it away).
    bool current() const;
    // Reads the heroes' looks (once) and draws their portraits, unless current().
    // It binds its own targets and leaves the framebuffer bindings as it found
    // them: call it before a frame draws anything.
    void prepare(Engine& engine, bool es);
    // Forgets the texture without deleting it (the context that made it is gone).
    void abandon() {
        texture_ = 0;
        drawn_ = false;
    }

    // Where hero's portrait lies in the texture (0..1, origin bottom-left);
    // false when no look of that hero is known (or nothing is drawn yet).
    bool cell(int hero, Rect& uv) const;
    unsigned texture() const { return texture_; }
    int width() const { return kHeroes * kCell; }
    int height() const { return kCell; }
    // How many times the portraits were drawn (a lost texture draws them again).
    int drawings() const { return drawings_; }
    // The figures' shaders (for tests).
    static const char* vertexShader();
    static const char* fragmentShader();

private:
    bool draw(bool es);
    std::array<HeroFigure, kHeroes> figures_;
    std::array<bool, kHeroes> known_{};
    bool looksRead_ = false, drawn_ = false;
    unsigned texture_ = 0;
    int drawings_ = 0;
};

}  // namespace dw::client
