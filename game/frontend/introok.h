#pragma once
// The name entry: asks for the player's name once, then shows it.
#include <string>

#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace dw::game {

class introok : public dw::Script {
    DW_COMPONENT(introok)
public:
    std::string name1;                 // copy of "nomeuser"
    dw::Ref<dw::Text> nomet;           // shows the name
    dw::ObjRef tela1;                  // asks for a name
    dw::ObjRef tela2;                  // shown once a name is known
    dw::Ref<dw::InputField> nomeinput;
    dw::ObjRef vazio;                  // says why an empty name is not taken

    void awake() override;
    void update() override;
    void salvar();
    void sair();

    static void describe(dw::ScriptInfo<introok>& s);

private:
    void showPanels();
};

}  // namespace dw::game
