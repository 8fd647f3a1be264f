#pragma once
// The intro screen: play, and a link to the maker's store page.
#include <string>

#include "engine/engine.h"

class intro : public dw::Script {
public:
    std::string cena;  // the scene the play button loads (the name entry)

    void chamarjogo();
    void chamarsite();

    // The store page's address: the setting "store_url", else "store_page_url"
    // (the one the apps fill for the score board's store button too), else this.
    static constexpr const char* storeUrlSetting = "store_url";
    static constexpr const char* storePageUrlSetting = "store_page_url";
    static constexpr const char* defaultStoreUrl = "https://duskward.example/store";

    static void describe(dw::ScriptInfo<intro>& s);
};
DW_COMPONENT(intro)
