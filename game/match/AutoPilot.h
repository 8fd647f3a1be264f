#pragma once
// A bot that plays the player's hero in place of the input: it shoots the
// nearest enemy in reach, walks to prizes, keeps watch by the houses in turn
// and, when its health runs low, asks for a heal with the key H (released).
// The key is fed to the input layer before a frame by beforeFrame(), which
// whoever steps the engine calls (the driver's autoplay hook, the client).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "kit/link.h"

namespace dw {
class Engine;
namespace kit {
class Arsenal;
class Character;
class PlayerInput;
}  // namespace kit
}  // namespace dw

namespace dw::game {

class AutoPilot : public dw::Script {
    DW_COMPONENT(AutoPilot)
public:
    float healBelow = 0.4f;     // health fraction under which a heal is asked for
    float houseStay = 20.0f;    // seconds by one house before going to the next
    float prizeRange = 80.0f;   // prizes farther than this are left
    float guardDistance = 3.0f; // from a house's edge
    int heals = 0;              // heal keys sent
    static void describe(dw::ScriptInfo<AutoPilot>& s);

    void start() override;
    void update() override;
    void onDestroy() override;
    // Hands the hero back to its input.
    void release();

    // Feeds the heal key for every pilot of the running scene that asked for one.
    static void beforeFrame(dw::Engine& e);
    // Puts a pilot on the running scene's player character (the active object
    // tagged "Player" with a kit character) unless one is there; returns it.
    static AutoPilot* attach(dw::Engine& e);
    // Releases every pilot of the running scene.
    static void releaseAll(dw::Engine& e);

private:
    static std::vector<AutoPilot*>& live();
    void think();
    double now() const;
    void chooseWeapon(float enemyDistance);
    dw::kit::Link<dw::kit::Character> self_;
    dw::kit::Link<dw::kit::Arsenal> arsenal_;
    dw::kit::Link<dw::kit::PlayerInput> input_;
    dw::kit::Link<dw::kit::Character> enemy_;
    dw::ObjRef enemyObj_;
    dw::ObjRef prize_;
    std::vector<dw::ObjRef> visited_;
    int house_ = 0;
    double nextHouse_ = 0, nextThink_ = 0, nextHeal_ = 0, nextPrizeScan_ = 0;
    bool wantsHeal_ = false;
    bool released_ = false;
};

}  // namespace dw::game
