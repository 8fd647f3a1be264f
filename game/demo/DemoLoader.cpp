#include "game/demo/DemoLoader.h"

#include "game/state/keys.h"

namespace dw::game {

void DemoLoader::describe(ScriptInfo<DemoLoader>& s) {
    DW_FIELDS(s, next, key);
    DW_METHODS(s, go);
}
DW_REGISTER(DemoLoader);

void DemoLoader::go() {
    // The load is requested first: the key written after it still reaches the next scene.
    loadScene(next);
    store().setInt(key, saturatingAdd(store().getInt(key), 1));
}

}  // namespace dw::game
