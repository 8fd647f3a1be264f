#pragma once
// The intro screen: play, and a link to the maker's store page.
#include <string>

#include "engine/core/engine.h"

namespace dw::game {

class intro : public dw::Script {
    DW_COMPONENT(intro)
public:
    std::string cena;  // the scene the play button loads (the name entry)

    void chamarjogo();
    void chamarsite();  // the store page of the setting "store_page_url", as the score board's

    static void describe(dw::ScriptInfo<intro>& s);
};

}  // namespace dw::game
