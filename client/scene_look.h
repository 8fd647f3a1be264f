#pragma once
// What the client adds to a scene's own meshes, frame by frame: characters as
// animated figures with their weapons in hand, shot effects, the player's
// screen feedback, fading what stands between the camera and the hero, the
// camera kept out of walls, ground to the horizon, and the sun where the scene
// put it. The renderer tells it what its walk meets and draws what it builds;
// it reads character views and meshes only, and changes nothing in the scene.
#include <algorithm>
#include <string_view>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/animation.h"
#include "client/combat_events.h"
#include "client/draw_part.h"
#include "client/effects.h"
#include "client/figure.h"
#include "client/figure_source.h"
#include "client/occlusion.h"
#include "client/particles.h"
#include "client/pickups.h"
#include "client/skinned_figures.h"
#include "client/surfaces.h"

namespace dw {
class MeshRenderer;
class Scene;
class SceneObject;
}

namespace dw::client {

// A character's mesh that stands in for an effect the client draws itself
// (MeshRenderer.part): the scene's blot of blood at a death is hidden for ours.
constexpr std::string_view kEffectPart = "effect";

struct LookCamera {
    Vec3 position;
    Vec3 forward{0, 0, 1};
    float pixelsPerMetre = 600;  // at one metre (viewport height / 2 / tan(fov / 2))
    bool valid = false;
    bool outdoors = false;       // over a map under a sky (not a stage): ground to the horizon
};

class SceneLook {
public:
    // --- during the renderer's walk
    // `scene`: where pickups are looked for (none: no pickup bursts).
    void begin(double time, const Scene* scene = nullptr);
    // A character met by the walk. Its meshes that the figure replaces are then
    // replaced(); the rest (bars, effects the scene shows) are drawn as they are.
    void addCharacter(const SceneObject& o, const CharacterView& view);
    bool replaced(const MeshRenderer* mr) const { return replaced_.count(mr) != 0; }
    // Every other mesh: remembered as a wall, the ground or the sun where it is
    // one, and faded while it stands between the camera and the hero. Returns its alpha.
    float sceneMesh(const MeshRenderer& mr, const Mat4& world);

    // --- after the walk
    // The main camera's eye drawn from (kept out of walls at the hero's back).
    Vec3 eyeFor(Vec3 eye) const;
    // Animates, and fills `out` with figures, weapons, effects and the far ground.
    void build(const LookCamera& cam, DrawList& out);
    // Where the player's shots go (ahead of the hero at the height they leave), if there is a player.
    bool aimPoint(Vec3& out) const;
    // The player's crosshair (at `aim`, pixels), hit marker and hurt flash for a screen of this size.
    void screen(Vec2 aim, float width, float height, float scale, std::vector<ScreenShape>& out) const;

    Vec3 sunDirection(Vec3 fallback) const { return haveSun_ ? sunDir_ : fallback; }
    bool sceneHasSun() const { return haveSun_; }
    bool hasPlayer() const { return havePlayer_; }
    Vec3 heroPosition() const { return target_; }
    float groundHeight() const { return groundY_; }
    Color groundColour() const { return groundColour_; }
    void groundBounds(Vec3& lo, Vec3& hi) const {
        lo = groundCentre_ - groundHalf_;
        hi = groundCentre_ + groundHalf_;
    }
    // How far the map goes for an eye at `eye` (0: no map in this scene): fog
    // is thick by then. Higher eyes see farther.
    float mapReach(Vec3 eye) const {
        return groundSize_ < 50 ? 0.0f : groundSize_ * 0.75f + std::max(0.0f, eye.y - groundY_) * 1.5f;
    }
    // A view over the map under a daylit or dusky sky; dark backgrounds are stages and rooms.
    bool outdoors(Vec3 eye, Color background) const {
        return mapReach(eye) > 0 && 0.3f * background.r + 0.59f * background.g + 0.11f * background.b > 0.2f;
    }
    const Particles& particles() const { return particles_; }
    int curtains(const Curtain*& out) const {
        out = curtains_.data();
        return curtainCount_;
    }
    // Presentation's own feel of a fight, never the game's time: the camera's
    // shake (metres off its place) and a hit-stop's hold on animation and effects.
    Vec3 shakeOffset() const { return shakeOffset_; }
    bool holding() const { return hitStop_ > 0; }
    const Feedback& feedback() const { return feedback_; }
    // Set: the figures it draws skinned (client/skinned_figures.h) go there, not into the draw list.
    SkinnedFigures* skinned = nullptr;
    int figuresDrawn() const { return figures_; }

private:
    struct Figure {
        Animator anim;
        FigureLook look;
        std::vector<MeshRole> roles;
        Skeleton skeleton;
        uint64_t signature = 0;
        bool drawn = false;   // false: no body found, the scene's meshes stay
        float flash = 0;
        uint32_t seen = 0;
        SkinnedFigures::Blend skin;  // its clips' weights when drawn skinned
    };
    struct Met {
        const SceneObject* object;
        Figure* figure;
    };
    Figure& figureFor(const SceneObject& o, const CharacterView& v, const SourceSet& src);
    Surface struckSurface(Vec3 at) const;
    // Shake, hit-stop and where the player's hurt came from, from this frame's events.
    void feel(int player, const LookCamera& cam);

    double last_ = -1;
    float dt_ = 0;
    uint32_t frame_ = 0;
    std::unordered_map<const SceneObject*, Figure> figures_by_;
    std::vector<Met> met_;
    std::vector<SeenCharacter> seen_;
    // The renderers figures draw instead: an open-addressed set that keeps its
    // room from frame to frame (a node per insert was a hundred allocations a frame).
    class RendererSet {
    public:
        void clear() {
            std::fill(slots_.begin(), slots_.end(), nullptr);
            size_ = 0;
        }
        void insert(const MeshRenderer* p) {
            if ((size_ + 1) * 2 > slots_.size()) grow();
            if (place(slots_, p)) ++size_;
        }
        size_t count(const MeshRenderer* p) const {
            if (slots_.empty()) return 0;
            for (size_t i = hash(p) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
                if (slots_[i] == p) return 1;
                if (!slots_[i]) return 0;
            }
        }

    private:
        static size_t hash(const MeshRenderer* p) {
            auto v = reinterpret_cast<uintptr_t>(p);
            return static_cast<size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 16);
        }
        static bool place(std::vector<const MeshRenderer*>& slots, const MeshRenderer* p) {
            for (size_t i = hash(p) & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
                if (slots[i] == p) return false;
                if (!slots[i]) {
                    slots[i] = p;
                    return true;
                }
            }
        }
        void grow() {
            std::vector<const MeshRenderer*> bigger(slots_.empty() ? 64 : slots_.size() * 2, nullptr);
            for (const MeshRenderer* p : slots_)
                if (p) place(bigger, p);
            slots_.swap(bigger);
        }
        std::vector<const MeshRenderer*> slots_;
        size_t size_ = 0;
    };
    RendererSet replaced_;
    SourceSet sources_;
    std::vector<uint8_t> flags_;
    CombatTracker tracker_;
    std::vector<CombatEvent> events_;
    Particles particles_;
    SurfaceMap surfaces_;
    std::array<Curtain, 4> curtains_{};
    int curtainCount_ = 0;
    PickupWatch pickups_;
    std::vector<Vec3> taken_;
    const Scene* scene_ = nullptr;
    float shake_ = 0, shakeClock_ = 0, hitStop_ = 0;
    Vec3 shakeOffset_;
    Feedback feedback_;
    OcclusionFade fade_;
    std::vector<WallBox> walls_;
    // The hero the camera keeps in view (last frame's, for what the walk meets first).
    Vec3 eye_, target_, nextTarget_, aim_;
    bool havePlayer_ = false, haveEye_ = false, playerSeen_ = false;
    Vec3 groundCentre_, groundHalf_;
    float groundSize_ = 0, groundY_ = 0;
    Color groundColour_;
    Vec3 sunAt_, sunDir_;
    bool haveSun_ = false;
    int figures_ = 0;
};

}  // namespace dw::client
