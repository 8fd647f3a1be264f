// Over the world: the feedback round the aim, the bars over characters, and
// the client's own overlays (touch controls, pause, statistics, advert card, notices).
#include "client/render_passes.h"

#include <algorithm>
#include <cmath>

#include "client/house_ads.h"
#include "client/input_map.h"
#include "client/notice_overlay.h"
#include "client/screen_parts.h"
#include "client/touch_controls.h"

namespace dw::client {

// ------------------------------------------------------------------ character overlays

Vec2 Renderer::Impl::aimOnScreen(const Frame& f) const {
    Vec2 aim{f.width * 0.5f, f.height * 0.5f};
    Vec3 at;
    if (f.main && look.aimPoint(at) && f.main->viewProj.clipW(at) > 0.1f) {
        Vec3 ndc = f.main->viewProj.transformPoint(at);
        const Rect& vp = f.main->vp;
        if (std::fabs(ndc.x) < 1 && std::fabs(ndc.y) < 1)
            aim = {vp.x + (ndc.x * 0.5f + 0.5f) * vp.w, vp.y + (ndc.y * 0.5f + 0.5f) * vp.h};
    }
    return aim;
}

// The player's crosshair, hit marker and hurt flash, over the world.
void Renderer::Impl::drawFeedback(Frame& f) {
    hud.clear();
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    look.screen(aimOnScreen(f), W, H, f.s, hud);
    for (const ScreenShape& sh : hud) {
        switch (sh.kind) {
            case ScreenShape::Rect: rect({sh.x, sh.y, sh.w, sh.h}, sh.color); break;
            case ScreenShape::Disc: disc({sh.x, sh.y}, sh.w, sh.color); break;
            case ScreenShape::Ring: disc({sh.x, sh.y}, sh.w, sh.color, kRing); break;
            case ScreenShape::Line: {
                Vec3 a{sh.x, sh.y, 0}, b{sh.w, sh.h, 0};
                Vec3 d = (b - a).normalized();
                Vec3 n = Vec3{-d.y, d.x, 0} * (sh.thickness * 0.5f);
                quad(a - n, b - n, b + n, a + n, sh.color, kSolid);
                break;
            }
        }
    }
}

const std::vector<Nameplate>& Renderer::nameplates() const { return impl_->plates; }

namespace {
// A plate's bar at its scale `k`, its top centre at `at` (window pixels, y up).
Rect plateBar(Vec2 at, float k) { return {at.x - 45 * k, at.y, 90 * k, 9 * k}; }
}  // namespace

// A health bar with the name over it above every standing character the main
// camera sees (not under an inset), green for the player's side, red for the
// others; decluttered (client/nameplates.h).
void Renderer::Impl::drawCharacterOverlays(Frame& f) {
    plates.clear();
    if (!f.main) return;
    plates.reserve(characters.size());  // grows with the scene only
    const CameraItem& main = *f.main;
    const float s = f.s;
    const float perMm = displayShape().pixelsPerMm;
    int playerSide = 0;
    bool havePlayerSide = false;
    for (const CharacterItem& c : characters)
        if (c.view.player && c.view.hasSide) { playerSide = c.view.side; havePlayerSide = true; }
    // Without a player in the scene, side 1 (the houses' and heroes') is ours.
    const int ours = havePlayerSide ? playerSide : 1;
    const Vec2 aim = aimOnScreen(f);
    auto scaleAt = [&](float dist) { return std::clamp(10.0f / std::max(dist, 0.1f), 0.55f, 1.0f) * s; };
    auto namePixels = [&](float k) { return std::max(11.0f, textPixels(17, k, perMm)); };
    for (const CharacterItem& c : characters) {
        const CharacterView& v = c.view;
        // The player's own health is on the HUD; over the hero it would sit on the crosshair.
        if (!v.standing() || v.maxHealth <= 0 || v.player) continue;
        Vec3 anchor{c.position.x, c.top + 0.35f, c.position.z};
        float w = main.viewProj.clipW(anchor);
        if (w <= 0.05f) continue;
        Vec3 ndc = main.viewProj.transformPoint(anchor);
        if (std::fabs(ndc.x) > 1.1f || std::fabs(ndc.y) > 1.1f || ndc.z > 1.0f) continue;
        Vec2 p{main.vp.x + (ndc.x * 0.5f + 0.5f) * main.vp.w, main.vp.y + (ndc.y * 0.5f + 0.5f) * main.vp.h};
        if (std::any_of(insets.begin(), insets.end(), [&](const Rect& r) { return r.contains(p); })) continue;
        const float dist = (anchor - main.position).length();
        const float k = scaleAt(dist);
        const Rect bar = plateBar(p, k);
        const float px = namePixels(k);
        const float nameW = v.name.empty() ? 0.0f : font->advance(v.name, px);
        Nameplate& n = plates.emplace_back();
        n.box.x = std::min(bar.x, p.x - nameW * 0.5f) - 1.5f * k;
        n.box.w = std::max(bar.w, nameW) + 3 * k;
        n.box.y = bar.y - 1.5f * k;
        n.box.h = bar.h + 3.5f * k + (v.name.empty() ? 0.0f : px * 1.15f);
        n.distance = dist;
        n.who = c.object;
        n.source = static_cast<int>(&c - characters.data());
        // Under the aim: the crosshair between the plate and the character's feet.
        Vec3 feet = main.viewProj.transformPoint(c.position);
        const float feetY = main.vp.y + (feet.y * 0.5f + 0.5f) * main.vp.h;
        n.aimed = std::fabs(aim.x - p.x) < std::max(bar.w * 0.5f, 3 * perMm) && aim.y <= n.box.y + n.box.h &&
                  aim.y >= std::min(feetY, p.y);
    }
    declutterNameplates(plates);
    for (const Nameplate& n : plates) {
        if (n.alpha <= 0) break;  // the drawn ones come first
        const CharacterView& v = characters[static_cast<size_t>(n.source)].view;
        const float k = scaleAt(n.distance), a = n.alpha;
        const Rect bar = plateBar({n.box.x + n.box.w * 0.5f, n.box.y + 1.5f * k}, k);
        bool friendly = v.player || (v.hasSide && v.side == ours);
        Color fill = friendly ? Color{0.25f, 0.85f, 0.35f, a} : Color{0.9f, 0.22f, 0.18f, a};
        rect({bar.x - 1.5f * k, bar.y - 1.5f * k, bar.w + 3 * k, bar.h + 3 * k}, {0, 0, 0, 0.7f * a});
        rect(bar, {0.15f, 0.15f, 0.15f, 0.8f * a});
        rect({bar.x, bar.y, bar.w * std::clamp(v.fraction(), 0.0f, 1.0f), bar.h}, fill);
        if (!v.name.empty())
            text(v.name, {bar.x - 60 * k, bar.y + bar.h + 2 * k, bar.w + 120 * k, 20 * k}, namePixels(k), 1,
                 {1, 1, 1, a}, false);
    }
}

// ------------------------------------------------------------------ client overlays


// What the client draws of its own, over the scene: touch controls, the pause
// panel, the statistics line, the advert card, and over everything the
// engine's notices.
void Renderer::Impl::drawClientOverlays(Frame& f) {
    const OverlayState& ov = f.overlay;
    if (ov.input && ov.input->touchControlsVisible()) drawTouchControls(ov.input->touch, f.s);
    if (ov.input && ov.input->paused()) drawPause(*ov.input, f);
    if (!ov.corner.empty()) {
        const Rect box = statisticsBox(f.width, f.height);
        rect(box, {0, 0, 0, 0.55f});
        text(ov.corner, box, kStatisticsTextPx * f.s, 1, {1, 1, 0.7f, 1}, false);
    }
    if (ov.card && ov.card->shown()) drawAdvertCard(*ov.card, f);
    drawNotices(f);
    if (ov.turnPhone) drawTurnScreen(f);
}

// A portrait window: the game waits, and asks for the phone to be turned.
void Renderer::Impl::drawTurnScreen(const Frame& f) {
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const float s = std::min(W, H) / 720.0f;
    rect({0, 0, W, H}, {0.04f, 0.05f, 0.1f, 1});
    // A phone on its side, with an arrow turning it.
    const float pw = std::min(W * 0.5f, 420 * s), ph = pw * 0.5f;
    const Rect phone{(W - pw) * 0.5f, H * 0.55f, pw, ph};
    frame(phone, std::max(3.0f, 10 * s), {0.95f, 0.85f, 0.55f, 1});
    disc({phone.x + pw - 18 * s, phone.y + ph * 0.5f}, std::max(3.0f, 7 * s), {0.95f, 0.85f, 0.55f, 1});
    const float px = std::max(22.0f, 48 * s);
    text("Turn your phone", {0, H * 0.38f, W, px * 1.4f}, px, 1, {1, 1, 1, 1}, false);
    text("Duskward plays in landscape", {W * 0.05f, H * 0.28f, W * 0.9f, px}, px * 0.62f, 1, {0.85f, 0.88f, 1, 1});
}

// The phone controls (client/touch_controls.h).
void Renderer::Impl::drawTouchControls(const TouchControls& tc, float s) {
    ScreenPainter p = painter();
    client::drawTouchControls(p, tc, s);
}

// The pause menu, its question and the settings screen (client/overlay_menu.h).
void Renderer::Impl::drawPause(const InputMapper& input, const Frame& f) {
    ScreenPainter p = painter();
    input.menu.draw(p, input.pointerPosition(), f.s);
}

// The house card: a dusk sky over a row of houses, the game's name and the way out.
void Renderer::Impl::drawAdvertCard(const HouseAds& card, const Frame& f) {
    const float s = f.s;
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const Color top{0.07f, 0.06f, 0.18f, 1}, mid{0.36f, 0.16f, 0.34f, 1}, low{0.95f, 0.5f, 0.22f, 1};
    const int bands = 32;
    for (int i = 0; i < bands; ++i) {
        float t = (static_cast<float>(i) + 0.5f) / bands;  // 0 bottom → 1 top
        Color c = t < 0.45f ? mixColor(low, mid, t / 0.45f) : mixColor(mid, top, (t - 0.45f) / 0.55f);
        rect({0, H * static_cast<float>(i) / bands, W, H / bands + 1}, c);
    }
    const float ground = H * 0.2f;
    disc({W * 0.68f, ground + H * 0.1f}, H * 0.2f, {1.0f, 0.72f, 0.35f, 0.25f}, kBlob);
    disc({W * 0.68f, ground + H * 0.1f}, H * 0.09f, {1.0f, 0.78f, 0.42f, 1});
    rect({0, 0, W, ground}, {0.05f, 0.04f, 0.08f, 1});
    const Color wall{0.09f, 0.07f, 0.13f, 1}, lit{1.0f, 0.82f, 0.45f, 1};
    float x = -20 * s;
    for (int i = 0; x < W; ++i) {
        float w = (90 + 37 * static_cast<float>((i * 7) % 5)) * s, h = (70 + 23 * static_cast<float>((i * 3) % 4)) * s;
        float roof = w * 0.42f;
        rect({x, ground, w, h}, wall);
        quad({x - 6 * s, ground + h, 0}, {x + w + 6 * s, ground + h, 0}, {x + w * 0.5f, ground + h + roof, 0},
             {x + w * 0.5f, ground + h + roof, 0}, wall, kSolid);
        if (i % 3 != 1) rect({x + w * 0.25f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
        if (i % 2 == 0) rect({x + w * 0.6f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
        x += w + 26 * s;
    }
    text(card.title, {0, H * 0.6f, W, H * 0.2f}, 112 * s, 1, {1, 0.95f, 0.86f, 1}, false);
    text(card.line, {W * 0.1f, H * 0.5f, W * 0.8f, H * 0.08f}, 34 * s, 1, {1, 0.9f, 0.8f, 1});
    float pulse = 0.75f + 0.25f * std::cos(static_cast<float>(f.engine.realtime()) * 4.0f);
    text(card.hint, {0, ground * 0.35f, W, ground * 0.4f}, 30 * s, 1, {1, 1, 1, pulse});
    rect({0, 0, W * (1.0f - card.progress()), 6 * s}, {1.0f, 0.78f, 0.42f, 0.9f});
}

// The engine's notices (client/notice_overlay.h): boxed lines of text.
void Renderer::Impl::drawNotices(const Frame& f) {
    for (const NoticeBox& b : layoutNotices(f.engine.notices(), *font, f.width, f.height)) {
        rect(b.box, {0.1f, 0.06f, 0.05f, 0.92f});
        frame(b.box, 2 * f.s, {1.0f, 0.72f, 0.3f, 0.95f});
        float y = b.box.y + b.box.h - (b.box.h - b.lineHeight * static_cast<float>(b.lines.size())) * 0.5f;
        for (const std::string& line : b.lines) {
            y -= b.lineHeight;
            text(line, {b.box.x, y, b.box.w, b.lineHeight}, b.textPx, 1, {1.0f, 0.93f, 0.8f, 1}, false);
        }
    }
}

}  // namespace dw::client
