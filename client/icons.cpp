#include "client/icons.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace dw::client {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Unit coordinates (0..1 both ways, y up) in the square centred in r.
struct Box {
    float x, y, side;
    // The side is set first because both offsets need it. A 200 by 100 rectangle at the origin
    // gives side 100, x 50 and y 0.
    explicit Box(const Rect& r) : side(std::min(r.w, r.h)) {
        x = r.x + (r.w - side) * 0.5f;
        y = r.y + (r.h - side) * 0.5f;
    }
    Vec2 at(float u, float v) const { return {x + u * side, y + v * side}; }
    // Takes two opposite corners, not a corner and a size; u0 and v0 must be the smaller ones or
    // the size comes out negative.
    Rect rect(float u0, float v0, float u1, float v1) const {
        return {x + u0 * side, y + v0 * side, (u1 - u0) * side, (v1 - v0) * side};
    }
    float len(float f) const { return f * side; }
};

const Color kDark{0.08f, 0.08f, 0.1f, 1};
const Color kSkin{0.86f, 0.7f, 0.58f, 1};

// The white end carries c's own alpha, so mixing changes the colour without pulling the opacity
// towards 1.
Color lighter(Color c, float t) { return mixColor(c, {1, 1, 1, c.a}, t); }
Color darker(Color c, float t) { return mixColor(c, {0, 0, 0, c.a}, t); }

void potion(Painter& p, const Box& b, Color c) {
    p.rect(b.rect(0.4f, 0.62f, 0.6f, 0.82f), lighter(c, 0.55f));           // neck
    p.rect(b.rect(0.36f, 0.8f, 0.64f, 0.9f), {0.55f, 0.38f, 0.22f, c.a});  // cork
    // The dark disc is 0.05 wider in radius than the one drawn over it, which leaves a rim. Its
    // top, at 0.7, also covers the foot of the neck.
    p.disc(b.at(0.5f, 0.38f), b.len(0.32f), darker(c, 0.35f));
    p.disc(b.at(0.5f, 0.38f), b.len(0.27f), c);
    p.disc(b.at(0.4f, 0.47f), b.len(0.07f), withAlpha(lighter(c, 0.8f), 0.85f * c.a));  // shine
}

void elixir(Painter& p, const Box& b, Color c) {
    // A tall vial with a pointed stopper.
    p.rect(b.rect(0.34f, 0.1f, 0.66f, 0.66f), darker(c, 0.35f));
    // Inset by 0.04 on all four sides, so the darker rectangle beneath shows as an outline.
    p.rect(b.rect(0.38f, 0.14f, 0.62f, 0.62f), c);
    p.rect(b.rect(0.42f, 0.66f, 0.58f, 0.76f), lighter(c, 0.5f));
    p.triangle(b.at(0.36f, 0.76f), b.at(0.64f, 0.76f), b.at(0.5f, 0.95f), {0.85f, 0.75f, 0.3f, c.a});
    p.rect(b.rect(0.42f, 0.2f, 0.47f, 0.55f), withAlpha(lighter(c, 0.8f), 0.7f * c.a));
}

void gift(Painter& p, const Box& b, Color c) {
    const Color ribbon = lighter(c, 0.75f);
    p.rect(b.rect(0.12f, 0.08f, 0.88f, 0.62f), darker(c, 0.1f));
    // Reaches 0.04 down over the box and 0.06 past it on both sides, so no gap shows and the lid
    // overhangs.
    p.rect(b.rect(0.06f, 0.58f, 0.94f, 0.74f), c);  // lid
    p.rect(b.rect(0.44f, 0.08f, 0.56f, 0.74f), ribbon);
    p.triangle(b.at(0.5f, 0.74f), b.at(0.22f, 0.94f), b.at(0.28f, 0.72f), ribbon);  // bow
    p.triangle(b.at(0.5f, 0.74f), b.at(0.78f, 0.94f), b.at(0.72f, 0.72f), ribbon);
}

// The disc centres are 0.36 apart with radii of 0.2, so the lobes overlap by 0.04 in the middle;
// the triangle starts below the centres to join them to the point.
void heart(Painter& p, const Box& b, Color c) {
    p.disc(b.at(0.32f, 0.62f), b.len(0.2f), c);
    p.disc(b.at(0.68f, 0.62f), b.len(0.2f), c);
    p.triangle(b.at(0.13f, 0.56f), b.at(0.87f, 0.56f), b.at(0.5f, 0.1f), c);
}

void skull(Painter& p, const Box& b, Color c) {
    p.disc(b.at(0.5f, 0.58f), b.len(0.34f), c);
    // The jaw's top at 0.36 lies inside the head, whose lowest point is 0.24, so the two read as
    // one shape.
    p.rect(b.rect(0.32f, 0.14f, 0.68f, 0.36f), c);  // jaw
    p.disc(b.at(0.37f, 0.56f), b.len(0.09f), kDark);
    p.disc(b.at(0.63f, 0.56f), b.len(0.09f), kDark);
    p.rect(b.rect(0.41f, 0.14f, 0.45f, 0.28f), kDark);
    p.rect(b.rect(0.55f, 0.14f, 0.59f, 0.28f), kDark);
}

void tick(Painter& p, const Box& b, Color c) {
    p.disc(b.at(0.5f, 0.5f), b.len(0.5f), darker(c, 0.45f));
    p.line(b.at(0.24f, 0.5f), b.at(0.43f, 0.3f), b.len(0.14f), {1, 1, 1, c.a});
    // Starts slightly left of where the first stroke ends, so the strokes overlap and the corner
    // of the tick is closed.
    p.line(b.at(0.4f, 0.3f), b.at(0.78f, 0.72f), b.len(0.14f), {1, 1, 1, c.a});
}

// Must be painted before the slot's mark, which it would otherwise cover.
void slotBack(Painter& p, const Box& b, Color c) {
    p.disc(b.at(0.5f, 0.5f), b.len(0.5f), {0, 0, 0, 0.45f * c.a});
    p.ring(b.at(0.5f, 0.5f), b.len(0.5f), b.len(0.05f), withAlpha(c, 0.9f * c.a));
}

void slotNone(Painter& p, const Box& b, Color c) {
    // An open hand's palm and a bar across: nothing in hand.
    p.disc(b.at(0.5f, 0.46f), b.len(0.16f), c);
    // Each finger is 0.05 wide with 0.025 between: the first spans 0.36 to 0.41, the last 0.585 to
    // 0.635. Their feet at 0.5 lie within the palm.
    for (int i = 0; i < 4; ++i)
        p.rect(b.rect(0.36f + 0.075f * static_cast<float>(i), 0.5f, 0.41f + 0.075f * static_cast<float>(i), 0.72f), c);
    p.line(b.at(0.26f, 0.26f), b.at(0.74f, 0.74f), b.len(0.06f), {0.9f, 0.3f, 0.25f, c.a});
}

void slotMelee(Painter& p, const Box& b, Color c) {
    // A blade pointing up and right, its guard and grip.
    p.quad(b.at(0.38f, 0.36f), b.at(0.46f, 0.3f), b.at(0.82f, 0.76f), b.at(0.8f, 0.82f), lighter(c, 0.3f));
    p.line(b.at(0.26f, 0.44f), b.at(0.48f, 0.24f), b.len(0.07f), {0.85f, 0.7f, 0.3f, c.a});
    p.line(b.at(0.2f, 0.16f), b.at(0.38f, 0.33f), b.len(0.08f), {0.45f, 0.3f, 0.2f, c.a});
}

void slotPistol(Painter& p, const Box& b, Color c) {
    p.rect(b.rect(0.2f, 0.52f, 0.8f, 0.66f), c);                                     // slide
    // The foot lies 0.04 left of the top, which slants the grip back from a muzzle that points
    // right.
    p.quad(b.at(0.22f, 0.52f), b.at(0.38f, 0.52f), b.at(0.34f, 0.22f), b.at(0.18f, 0.22f), darker(c, 0.25f));  // grip
    p.ring(b.at(0.44f, 0.48f), b.len(0.08f), b.len(0.025f), darker(c, 0.25f));        // trigger guard
}

void slotLarge(Painter& p, const Box& b, Color c) {
    p.rect(b.rect(0.08f, 0.5f, 0.92f, 0.6f), c);                                     // barrel and body
    p.rect(b.rect(0.3f, 0.46f, 0.7f, 0.64f), darker(c, 0.15f));
    p.rect(b.rect(0.4f, 0.64f, 0.6f, 0.7f), darker(c, 0.35f));                       // sight
    p.quad(b.at(0.08f, 0.46f), b.at(0.26f, 0.46f), b.at(0.22f, 0.3f), b.at(0.04f, 0.34f), darker(c, 0.3f));  // stock
    p.rect(b.rect(0.5f, 0.32f, 0.58f, 0.46f), darker(c, 0.3f));                      // grip
}

// The hero's head and shoulders over a darker card of the hero's colour: drawn
// from the hero's figure where the painter has it, else in the hero's colour.
void portrait(Painter& p, const Box& b, Color c, int hero) {
    const Color body = withAlpha(c, 1.0f), accent = lighter(c, 0.55f);
    // Four hundredths of the side but at least 1, so the border still shows on cards smaller than
    // 25.
    const float edge = std::max(1.0f, b.len(0.04f));
    p.rect(b.rect(0, 0, 1, 1), withAlpha(darker(c, 0.65f), 0.9f * c.a));
    // A true result means the figure is in place, so just the border follows, over it; on false
    // the head is built from shapes below.
    if (p.heroPortrait(hero, b.rect(0, 0, 1, 1), c.a)) {
        p.frame(b.rect(0, 0, 1, 1), edge, withAlpha(accent, c.a));
        return;
    }
    p.frame(b.rect(0, 0, 1, 1), edge, withAlpha(accent, c.a));
    // Shoulders: a trapezoid that leaves the card at its foot.
    p.quad(b.at(0.12f, 0.04f), b.at(0.88f, 0.04f), b.at(0.76f, 0.4f), b.at(0.24f, 0.4f), withAlpha(body, c.a));
    p.rect(b.rect(0.42f, 0.36f, 0.58f, 0.46f), withAlpha(darker(kSkin, 0.1f), c.a));  // neck
    p.disc(b.at(0.5f, 0.62f), b.len(0.2f), withAlpha(kSkin, c.a));
    // Each hero's headgear: a band, a cap, a hood or a visor, by number.
    switch (hero % 4) {
        // Heroes four numbers apart share headgear: 4 gets this band, 1 and 5 the cap, 2 and 6 the
        // hood, 3 and 7 the default visor.
        case 0: p.rect(b.rect(0.3f, 0.66f, 0.7f, 0.73f), withAlpha(accent, c.a)); break;
        case 1: p.ring(b.at(0.5f, 0.62f), b.len(0.21f), b.len(0.07f), withAlpha(accent, c.a), 20, 160); break;
        case 2: p.ring(b.at(0.5f, 0.6f), b.len(0.26f), b.len(0.08f), withAlpha(darker(c, 0.2f), c.a), 0, 180); break;
        default: p.rect(b.rect(0.33f, 0.6f, 0.67f, 0.66f), withAlpha(kDark, c.a)); break;
    }
    p.disc(b.at(0.43f, 0.6f), b.len(0.025f), withAlpha(kDark, c.a));
    p.disc(b.at(0.57f, 0.6f), b.len(0.025f), withAlpha(kDark, c.a));
}

}  // namespace

namespace {
struct IconName { const char* name; Icon icon; };
constexpr IconName kIconNames[] = {
    {"star", Icon::Star},          {"potion", Icon::Potion},         {"elixir", Icon::Elixir},
    {"gift", Icon::Gift},          {"heart", Icon::Heart},           {"skull", Icon::Skull},
    {"tick", Icon::Tick},          {"slot_none", Icon::SlotNone},    {"slot_melee", Icon::SlotMelee},
    {"slot_pistol", Icon::SlotPistol}, {"slot_large", Icon::SlotLarge}, {"portrait", Icon::Portrait},
    {"frame", Icon::Frame},        {"dot", Icon::Dot},
};
}  // namespace

bool iconNamed(const std::string& name, Icon& icon) {
    for (const IconName& n : kIconNames)
        if (name == n.name) {
            icon = n.icon;
            return true;
        }
    return false;
}

Icon iconOf(const Image& image, int* hero) {
    Icon icon = Icon::None;
    iconNamed(image.icon, icon);
    if (hero) *hero = icon == Icon::Portrait ? image.hero : 0;
    return icon;
}

// Multiplies the look's colour by the tint, channel by channel, so a white tint shows the look
// itself. Names not in the table return the tint unchanged. Table names must be lower case, since
// they are compared with the lowered sprite.
Color panelFill(const std::string& sprite, Color tint) {
    struct Look { const char* sprite; Color base; };
    static const Look looks[] = {
        {"score_box", {0.13f, 0.15f, 0.22f, 1}},       // a row of the board
        {"highlight_best", {0.42f, 0.27f, 0.04f, 1}},  // the player's row
        {"highlight_wait", {0.1f, 0.22f, 0.42f, 1}},   // the row that waits for the server
    };
    const std::string s = lowered(sprite);
    for (const Look& l : looks)
        if (s == l.sprite) return {l.base.r * tint.r, l.base.g * tint.g, l.base.b * tint.b, l.base.a * tint.a};
    return tint;
}

float contrastRatio(Color a, Color b) {
    auto lum = [](Color c) {
        // Undoes the sRGB curve, because luminance must be summed from linear light; very dark
        // values use the curve's straight part.
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    float la = lum(a), lb = lum(b);
    // The lighter colour goes on top, so the order of arguments doesn't matter. White and black
    // give 1.05 / 0.05 = 21.
    if (la < lb) std::swap(la, lb);
    return (la + 0.05f) / (lb + 0.05f);
}

// The border is 4 at scale 1 and no thinner than 2. A rectangle too small for both borders gets
// size 0, not a negative one: width 6 at scale 1 ends as 0.
Rect frameInterior(const Rect& r, float scale) {
    const float t = std::max(2.0f, 4.0f * scale);
    return {r.x + t, r.y + t, std::max(0.0f, r.w - 2 * t), std::max(0.0f, r.h - 2 * t)};
}

// The hero number matters to portraits and the scale to frames; the other pictures ignore both.
void drawIcon(Painter& p, Icon icon, const Rect& r, Color c, int hero, float scale) {
    const Box b(r);
    switch (icon) {
        case Icon::None: break;
        case Icon::Frame: {
            // The border's thickness is read back from the interior, so the two can't drift apart
            // if frameInterior changes.
            const Rect in = frameInterior(r, scale);
            // The alpha is raised to at least 0.85, so a faint tint still gives a visible border.
            const Color edge = {c.r, c.g, c.b, std::max(c.a, 0.85f)};
            p.frame(r, in.x - r.x, edge);
            p.frame(in, std::max(1.0f, scale), {1, 1, 1, 0.35f});
            break;
        }
        case Icon::Star: p.star(b.at(0.5f, 0.54f), b.len(0.46f), c); break;
        case Icon::Dot: p.disc(b.at(0.5f, 0.5f), b.len(0.5f), c); break;
        case Icon::Potion: potion(p, b, c); break;
        case Icon::Elixir: elixir(p, b, c); break;
        case Icon::Gift: gift(p, b, c); break;
        case Icon::Heart: heart(p, b, c); break;
        case Icon::Skull: skull(p, b, c); break;
        case Icon::Tick: tick(p, b, c); break;
        case Icon::SlotNone: slotBack(p, b, c); slotNone(p, b, c); break;
        case Icon::SlotMelee: slotBack(p, b, c); slotMelee(p, b, c); break;
        case Icon::SlotPistol: slotBack(p, b, c); slotPistol(p, b, c); break;
        case Icon::SlotLarge: slotBack(p, b, c); slotLarge(p, b, c); break;
        case Icon::Portrait: portrait(p, b, c, hero); break;
    }
}

}  // namespace dw::client
