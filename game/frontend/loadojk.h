#pragma once
// Every loading scene: start the advertising service, wait, load the next scene.
#include <string>

#include "engine/core/engine.h"

namespace dw::game {

class loadojk : public dw::Script {
    DW_COMPONENT(loadojk)
public:
    std::string CENA;     // the scene to load
    float tempo = 0.0f;   // seconds of game time the loading scene stays

    void awake() override;
    static void describe(dw::ScriptInfo<loadojk>& s);

private:
    dw::Routine carregar();
};

}  // namespace dw::game
