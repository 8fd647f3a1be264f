#pragma once
// What the two appearance scripts share: a figure's 15 outfits and 31 masks,
// the copies of "escolha1"/"escolha2", showing the look and the two cycles.
#include "engine/core/engine.h"

namespace dw::game {

class AppearanceParts : public dw::Script {
    DW_COMPONENT(AppearanceParts)
public:
    static constexpr int outfits = 15;  // ROUPA0 .. ROUPA14
    static constexpr int masks = 31;    // MASK0 .. MASK30

    dw::ObjRef ROUPA0, ROUPA1, ROUPA2, ROUPA3, ROUPA4, ROUPA5, ROUPA6, ROUPA7, ROUPA8, ROUPA9,
        ROUPA10, ROUPA11, ROUPA12, ROUPA13, ROUPA14;
    dw::ObjRef MASK0, MASK1, MASK2, MASK3, MASK4, MASK5, MASK6, MASK7, MASK8, MASK9, MASK10,
        MASK11, MASK12, MASK13, MASK14, MASK15, MASK16, MASK17, MASK18, MASK19, MASK20, MASK21,
        MASK22, MASK23, MASK24, MASK25, MASK26, MASK27, MASK28, MASK29, MASK30;
    int escolha1 = 0;
    int escolha2 = 0;

    // Next outfit: 1 .. 14, wrapping to 1; outfit 0 is only the look before any press.
    void vai1();
    // Next mask: 1 .. 30, wrapping to 1.
    void vai2();

    dw::ObjRef& outfit(int k);
    dw::ObjRef& mask(int k);

    static void describe(dw::ScriptInfo<AppearanceParts>& s);

protected:
    // Reads both keys and shows exactly the outfit and mask they name (none of a
    // kind when its value is out of range).
    void showLook();
};

}  // namespace dw::game
