#pragma once
// The menu's equipment box: shows the hero of the selected area and stores the
// weapon choice for that area from three buttons.
#include "engine/core/components.h"
#include "engine/core/engine.h"

namespace dw::game {

class controlcaixa : public dw::Script {
    DW_COMPONENT(controlcaixa)
public:
    int suportehero = 0;  // hero of the selected area
    int area = 0;         // copy of "area"
    dw::ObjRef h1, h2, h3, h4, h5, h6, h7;
    dw::Ref<dw::AudioSource> reload0, reload1;
    void update() override;
    void ataque0();
    void ataque1();
    void ataque2();
    static void describe(dw::ScriptInfo<controlcaixa>& s);
private:
    void choose(int n);
};

}  // namespace dw::game
