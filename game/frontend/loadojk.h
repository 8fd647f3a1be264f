#pragma once
// Every loading scene: start the advertising service, wait, load the next scene.
#include <string>

#include "engine/engine.h"

class loadojk : public dw::Script {
public:
    std::string CENA;     // the scene to load
    float tempo = 0.0f;   // seconds of game time the loading scene stays

    void awake() override;
    static void describe(dw::ScriptInfo<loadojk>& s);

private:
    dw::Routine carregar();
};
DW_COMPONENT(loadojk)
