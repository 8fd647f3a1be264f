#pragma once
// What the game reads that is not scene data; the apps fill it from their
// settings, the engine hands it to the scripts.
#include <string>

namespace dw {

struct GameSettings {
    std::string scoreServerUrl;  // base address of the score server
    std::string scoreSecretKey;  // what the posts are hashed with
    std::string storePageUrl;    // opened by the store buttons
    bool adsReady = true;        // false: the headless adverts are never ready
};

}  // namespace dw
