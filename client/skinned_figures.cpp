#include "client/skinned_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dw::client {

namespace {

enum { kIdle, kWalk, kRun, kDeath, kClips };
const char* const kClipNames[kClips] = {"idle", "walk", "run", "death"};
// Metres a figure 1.8 m tall covers in one cycle of each clip (two steps).
constexpr float kWalkStride = 1.5f, kRunStride = 2.6f;
constexpr float kFigureHeight = 1.8f;
constexpr float kBlendRate = 6.0f;  // per second: a change of clip settles in about a sixth of a second

Color meshColour(std::string part, const FigureLook& look, Color own) {
    if (part.ends_with("_far")) part.resize(part.size() - 4);
    if (part == "body") return look.skin;
    if (part == "shirt") return look.shirt;
    if (part == "trousers") return look.trousers;
    if (part == "shoes") return look.shoes;
    if (part == "hair") return look.hair;
    return own;
}

}  // namespace

bool SkinnedFigures::load(const std::filesystem::path& contentDir, std::string* error) {
    assets_.clear();
    human_ = zombie_ = -1;
    const char* const files[2] = {"human.glb", "zombie.glb"};
    for (int i = 0; i < 2; ++i) {
        SkinnedAsset a;
        std::string why;
        if (!loadSkinnedAsset((contentDir / "art" / files[i]).string(), a, why)) {
            if (error) *error = why;
            assets_.clear();
            return false;
        }
        if (a.joints.size() > static_cast<size_t>(kSkinJoints) || a.meshes.size() > static_cast<size_t>(kSkinParts)) {
            if (error) *error = std::string(files[i]) + ": more joints or meshes than the skinned program takes";
            assets_.clear();
            return false;
        }
        clips_[i].assign(kClips, -1);
        for (int c = 0; c < kClips; ++c) {
            for (size_t k = 0; k < a.clips.size(); ++k)
                if (a.clips[k].name == kClipNames[c]) clips_[i][c] = static_cast<int>(k);
            if (clips_[i][c] < 0) {
                if (error) *error = std::string(files[i]) + ": no " + kClipNames[c] + " clip";
                assets_.clear();
                return false;
            }
        }
        assets_.push_back(std::move(a));
    }
    human_ = 0;
    zombie_ = 1;
    return true;
}

bool SkinnedFigures::draws(Style style) const {
    // Heroes keep the articulated figure until the skinned one holds their weapons.
    return loaded() && style == Style::Zombie;
}

const SkinnedFigures::Blend* SkinnedFigures::blendOf(const void* who) const {
    auto it = blends_.find(who);
    return it == blends_.end() ? nullptr : &it->second;
}

void SkinnedFigures::begin(float dt) {
    dt_ = std::clamp(dt, 0.0f, 0.25f);
    ++frame_;
    time_ += dt_;
    draws_.clear();
    skin_.clear();
}

void SkinnedFigures::add(const void* who, Style style, const Animator& anim, const CharacterView& v,
                         const FigureLook& look, const FigureDraw& how) {
    const int ai = style == Style::Zombie ? zombie_ : human_;
    if (ai < 0) return;
    const SkinnedAsset& a = assets_[static_cast<size_t>(ai)];
    const std::vector<int>& clips = clips_[ai];
    const float scale = v.height / kFigureHeight;
    const AnimState st = anim.state();
    const Vec3 lv = motionOf(v, false, false).localVelocity;
    const float speed = std::sqrt(lv.x * lv.x + lv.z * lv.z) / std::max(scale, 0.1f);

    auto [it, fresh] = blends_.try_emplace(who);
    Blend& b = it->second;
    b.seen = frame_;
    float target[kClips] = {};
    const bool down = st.override_ == Override::Death || st.override_ == Override::Lying;
    if (down) target[kDeath] = 1;
    else if (st.gait == Gait::Run) target[kRun] = 1;
    else if (st.gait == Gait::Idle) target[kIdle] = 1;
    else target[kWalk] = 1;
    // Falling dead is quick; everything else eases over.
    const float step = fresh ? 1.0f : std::min(1.0f, dt_ * (down ? 4 * kBlendRate : kBlendRate));
    for (int c = 0; c < kClips; ++c) b.w[c] += (target[c] - b.w[c]) * step;
    const float stride = b.w[kRun] > b.w[kWalk] ? kRunStride : kWalkStride;
    b.cycle = std::fmod(b.cycle + dt_ * std::max(speed, 0.6f) / stride, 1.0f);

    // Weighted clips mixed in turn: each one blended in by its share of what came before.
    float total = 0;
    for (int c = 0; c < kClips; ++c) {
        if (b.w[c] < 0.01f) continue;
        const Clip& clip = a.clips[static_cast<size_t>(clips[c])];
        float t = c == kDeath ? anim.clock().sinceDeath : c == kIdle ? time_ + static_cast<float>(reinterpret_cast<uintptr_t>(who) >> 4 & 255) * 0.013f : b.cycle * clip.length;
        samplePose(a, clip, t, c != kDeath, part_);
        if (total == 0) pose_ = part_;
        else {
            blendPoses(pose_, part_, b.w[c] / (total + b.w[c]), mixed_);
            pose_.swap(mixed_);
        }
        total += b.w[c];
    }
    poseMatrices(a, pose_, global_, one_);

    SkinnedDraw& d = draws_.emplace_back();
    d.asset = ai;
    d.world = Mat4::trs(v.position, Quat::angleAxis(v.yaw, Vec3::up()), Vec3{scale, scale, scale});
    d.alpha = how.alpha;
    d.lod = how.detail >= 1 ? 1 : 0;
    d.firstJoint = skin_.size();
    skin_.insert(skin_.end(), one_.begin(), one_.end());
    for (const auto& m : a.meshes) {
        Color c = meshColour(m.name, look, m.baseColor);
        // The hit flash: towards white for a moment.
        c = {c.r + (1 - c.r) * how.flash * 0.7f, c.g + (1 - c.g) * how.flash * 0.7f, c.b + (1 - c.b) * how.flash * 0.7f, 1};
        d.colors.push_back(c);
    }
}

void SkinnedFigures::end() {
    std::erase_if(blends_, [&](const auto& e) { return frame_ - e.second.seen > 300; });
}

}  // namespace dw::client
