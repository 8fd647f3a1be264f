/*
 * Turns the numbers in two store keys into a figure's visible outfit and mask, using tables of
 * member pointers so that one index serves description, lookup and display. showLook loads the
 * keys into escolha1 and escolha2 and switches the objects. The two cycle methods advance those
 * copies and save them but leave the objects alone, so a press changes the look at the next
 * showLook.
 */
#include "game/frontend/AppearanceParts.h"

#include <string>

#include "game/state/keys.h"

namespace dw::game {

namespace {
using Member = dw::ObjRef AppearanceParts::*;
// Entry k must be ROUPAk, since k is both the described name and the stored choice. A forgotten
// entry would still compile, as a null member pointer.
constexpr Member outfitFields[AppearanceParts::outfits] = {
    &AppearanceParts::ROUPA0,  &AppearanceParts::ROUPA1,  &AppearanceParts::ROUPA2,
    &AppearanceParts::ROUPA3,  &AppearanceParts::ROUPA4,  &AppearanceParts::ROUPA5,
    &AppearanceParts::ROUPA6,  &AppearanceParts::ROUPA7,  &AppearanceParts::ROUPA8,
    &AppearanceParts::ROUPA9,  &AppearanceParts::ROUPA10, &AppearanceParts::ROUPA11,
    &AppearanceParts::ROUPA12, &AppearanceParts::ROUPA13, &AppearanceParts::ROUPA14};
constexpr Member maskFields[AppearanceParts::masks] = {
    &AppearanceParts::MASK0,  &AppearanceParts::MASK1,  &AppearanceParts::MASK2,
    &AppearanceParts::MASK3,  &AppearanceParts::MASK4,  &AppearanceParts::MASK5,
    &AppearanceParts::MASK6,  &AppearanceParts::MASK7,  &AppearanceParts::MASK8,
    &AppearanceParts::MASK9,  &AppearanceParts::MASK10, &AppearanceParts::MASK11,
    &AppearanceParts::MASK12, &AppearanceParts::MASK13, &AppearanceParts::MASK14,
    &AppearanceParts::MASK15, &AppearanceParts::MASK16, &AppearanceParts::MASK17,
    &AppearanceParts::MASK18, &AppearanceParts::MASK19, &AppearanceParts::MASK20,
    &AppearanceParts::MASK21, &AppearanceParts::MASK22, &AppearanceParts::MASK23,
    &AppearanceParts::MASK24, &AppearanceParts::MASK25, &AppearanceParts::MASK26,
    &AppearanceParts::MASK27, &AppearanceParts::MASK28, &AppearanceParts::MASK29,
    &AppearanceParts::MASK30};
}  // namespace

void AppearanceParts::describe(dw::ScriptInfo<AppearanceParts>& s) {
    for (int k = 0; k < outfits; ++k) s.field("ROUPA" + std::to_string(k), outfitFields[k]);
    for (int k = 0; k < masks; ++k) s.field("MASK" + std::to_string(k), maskFields[k]);
    DW_FIELDS(s, escolha1, escolha2);
    DW_METHODS(s, vai1, vai2);
}

// k is not checked: it must be in 0 .. outfits - 1, as in the loops here.
dw::ObjRef& AppearanceParts::outfit(int k) { return this->*outfitFields[k]; }
dw::ObjRef& AppearanceParts::mask(int k) { return this->*maskFields[k]; }

void AppearanceParts::showLook() {
    escolha1 = store().get(dw::keys::escolha1);
    escolha2 = store().get(dw::keys::escolha2);
    for (int k = 0; k < outfits; ++k)
        if (dw::SceneObject* o = outfit(k).get()) o->setActive(escolha1 == k);
    for (int k = 0; k < masks; ++k)
        if (dw::SceneObject* o = mask(k).get()) o->setActive(escolha2 == k);
}

void AppearanceParts::vai1() {
    // The reset comes before the step: 13 becomes 14, while 14 drops to 0 and leaves as 1. The
    // count goes on from the copy, so showLook should have loaded the key first.
    if (escolha1 >= outfits - 1) escolha1 = 0;
    escolha1 = escolha1 + 1;
    store().set(dw::keys::escolha1, escolha1);
}

void AppearanceParts::vai2() {
    // The same order for masks: 29 becomes 30, and 30 becomes 1.
    if (escolha2 >= masks - 1) escolha2 = 0;
    escolha2 = escolha2 + 1;
    store().set(dw::keys::escolha2, escolha2);
}

}  // namespace dw::game
