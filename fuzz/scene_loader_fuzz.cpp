// Fuzzes the scene loader with scene-file text: whatever the file holds, the
// load either builds a scene or fails with one message naming the file, and a
// scene that was built goes live and plays a frame. Templates named by the file
// come from the real content folder.
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/data/scene_loader.h"
#include "fuzz/fuzz_checks.h"

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string label = "scenes/fuzz.json";

    // A fresh engine each time: nothing one input leaves behind changes the next.
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string error;
    auto scene = dw::buildSceneFromText(engine, "fuzz", label, text, error);
    if (!scene) {
        check(!error.empty(), "a failed load says why");
        check(error.rfind(label, 0) == 0, "the message names the file first");
        return 0;
    }
    check(error.empty(), "a load that worked reports nothing");
    for (dw::SceneObject* root : scene->roots()) check(scene->findPath(root->name) != nullptr, "a root is found by name");
    scene.reset();

    // The same text, live: creation steps, then one frame.
    check(engine.loadSceneFromText("fuzz", text, &error), "the same text loads the second time");
    engine.step(1.0f / 60.0f);
    return 0;
}
