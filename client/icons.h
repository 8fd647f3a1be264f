#pragma once
// The HUD's pictures, drawn from shapes (no image files): the star, potion,
// elixir and gift counters, the weapon-slot marks, hearts and skulls of the
// health bars, ticks, and the heroes' portraits (head and shoulders on a card
// of the hero's colour: the hero's figure where the painter has it,
// client/portraits.h, else drawn in the hero's colour). An image widget names
// its picture by its icon (Image::icon).
#include <string>

#include "client/paint.h"
#include "engine/core/ui.h"

namespace dw::client {

enum class Icon { None, Star, Potion, Elixir, Gift, Heart, Skull, Tick, SlotNone, SlotMelee, SlotPistol, SlotLarge,
                  Portrait, Frame, Dot };

// The picture an icon name stands for ("star", "portrait", …); false for a name it does not know.
bool iconNamed(const std::string& name, Icon& icon);
// The picture an image shows (None: a plain panel or bar, or an icon the client
// does not know). A portrait's hero number (1..7) goes to `hero`.
Icon iconOf(const Image& image, int* hero = nullptr);
// Draws the picture inside `r` (kept square, centred), tinted by `tint`. A
// frame (icon "frame") is a border round the whole of `r`, drawn
// over what a camera shows inside it (frameInterior).
void drawIcon(Painter& p, Icon icon, const Rect& r, Color tint, int hero = 0, float scale = 1);
Rect frameInterior(const Rect& r, float scale);
// The fill of an image that is no picture: its colour over the look its sprite
// names (the score board's rows are dark, so that their light text reads).
Color panelFill(const std::string& sprite, Color tint);
// The contrast ratio of two opaque colours (1 to 21), as the web's guidelines define it.
float contrastRatio(Color a, Color b);

}  // namespace dw::client
