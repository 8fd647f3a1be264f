// Every sound source, picture and figure in content/ says what it is in terms
// the client knows: a source's kind, an image's icon, a body mesh's part.
// Nothing is read from names or guessed from sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "client/compass_strip.h"
#include "client/figure.h"
#include "client/figure_source.h"
#include "client/icons.h"
#include "client/scene_look.h"
#include "client/surfaces.h"
#include "client/sound_bank.h"
#include "engine/core/character_view.h"
#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"

namespace dw::client {
namespace {

// The scenes, and each template placed alone in a scene of its own.
std::vector<std::pair<std::string, std::string>> everyDocument(const Engine& engine) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : engine.sceneNames()) out.push_back({name, ""});
    for (const auto& e : std::filesystem::directory_iterator(engine.contentDir() / "templates"))
        if (e.path().extension() == ".json") {
            const std::string t = e.path().stem().string();
            out.push_back({"template " + t, R"({"objects": [{"name": "T", "template": ")" + t + R"("}]})"});
        }
    return out;
}

TEST(ContentAssets, EveryClipAndPictureResolves) {
    SettingsStore store;
    Engine engine(store);
    // A sprite or texture is the same picture wherever it is used: one that
    // shows a picture here and a plain panel there has lost its icon.
    std::map<std::string, std::set<std::string>> looks;
    int sources = 0, pictures = 0;
    for (const auto& [name, text] : everyDocument(engine)) {
        std::string err;
        ASSERT_TRUE(text.empty() ? engine.loadSceneNow(name, &err) : engine.loadSceneFromText(name, text, &err))
            << name << ": " << err;
        Scene& scene = *engine.scene();
        for (const AudioSource* a : scene.findComponentsOf<AudioSource>(true)) {
            SoundKind kind;
            EXPECT_TRUE(soundKindNamed(a->kind, kind))
                << name << ": " << a->object()->path() << " plays \"" << a->clip << "\" of no known kind (\"" << a->kind
                << "\")";
            ++sources;
        }
        for (const Image* im : scene.findComponentsOf<Image>(true)) {
            Icon icon = Icon::None;
            if (!im->icon.empty()) {
                EXPECT_TRUE(iconNamed(im->icon, icon)) << name << ": " << im->object()->path() << " icon " << im->icon;
                ++pictures;
            }
            if (icon == Icon::Portrait) EXPECT_TRUE(im->hero >= 0 && im->hero <= 7) << name << ": hero " << im->hero;
            else EXPECT_EQ(im->hero, 0) << name << ": " << im->object()->path() << " names a hero but no portrait";
            if (!im->sprite.empty()) looks["sprite " + im->sprite].insert(im->icon + "/" + std::to_string(im->hero));
        }
        for (const MeshRenderer* mr : scene.findComponentsOf<MeshRenderer>(true)) {
            BodyPart part;
            EXPECT_TRUE(mr->part.empty() || bodyPartNamed(mr->part, part) || mr->part == kEffectPart)
                << name << ": " << mr->object()->path() << " part " << mr->part;
            EXPECT_TRUE(mr->surface.empty() || surfaceNamed(mr->surface) != Surface::None)
                << name << ": " << mr->object()->path() << " surface " << mr->surface;
        }
        // A character drawn as a figure has a body; one without would stand as its bare meshes.
        std::function<void(const SceneObject&)> characters = [&](const SceneObject& o) {
            if (const CharacterPresenter* p = characterPresenter(o)) {
                CharacterView view;
                p->present(view);
                SourceSet src;
                gatherSources(o, src);
                if (!view.structure && !src.meshes.empty()) {
                    EXPECT_TRUE(std::any_of(src.meshes.begin(), src.meshes.end(),
                                            [](const SourceMesh& m) { return m.part == BodyPart::Body; }))
                        << name << ": " << o.path() << " has meshes but no body";
                }
                return;
            }
            for (const SceneObject* c : o.children()) characters(*c);
        };
        for (const SceneObject* root : scene.roots()) characters(*root);
        for (const RawImage* ri : scene.findComponentsOf<RawImage>(true)) {
            EXPECT_TRUE(ri->icon.empty() || isCompassStrip(*ri)) << name << ": " << ri->object()->path() << " icon " << ri->icon;
            if (!ri->texture.empty()) looks["texture " + ri->texture].insert(ri->icon);
        }
    }
    for (const auto& [what, seen] : looks) EXPECT_EQ(seen.size(), 1u) << what << " shows different pictures";
    EXPECT_GT(sources, 0);
    EXPECT_GT(pictures, 0);
}

// One-shots a script plays on a source (a menu's press) are of the source's kind.
TEST(ContentAssets, ASourcesOneShotsAreOfItsKind) {
    SettingsStore store;
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "Menu", "components": [{"type": "AudioSource", "clip": "music_theme", "kind": "click"}]}]})", &err))
        << err;
    auto* a = engine.scene()->findPath("Menu")->getComponent<AudioSource>();
    a->play();
    a->playOneShot("keyboard_off");
    const auto sounds = engine.takeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    for (const SoundEvent& e : sounds) EXPECT_EQ(soundKindOf(e.kind), SoundKind::Click) << e.clip;
}

}  // namespace
}  // namespace dw::client
