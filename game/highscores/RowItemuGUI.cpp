#include "game/highscores/RowItemuGUI.h"

#include "engine/data/store.h"
#include "game/state/keys.h"

namespace dw::game {

void RowItemuGUI::SetData(Color colour, const std::string& sprite) {
    for (auto* label : {PositionLabel.get(), NameLabel.get(), ScoreLabel.get()})
        if (label) label->color = colour;
    for (auto* image : {PositionSprite.get(), NameSprite.get(), ScoreSprite.get()})
        if (image) image->sprite = sprite;
}

void RowItemuGUI::update() {
    const Text* place = PositionLabel.get();
    // Without a place label there is no key to publish under.
    if (!place) return;
    if (const Text* name = NameLabel.get()) store().set(keys::nomeglobal(place->text), name->text);
    if (const Text* score = ScoreLabel.get()) store().set(keys::scoreglobal(place->text), score->text);
}

void RowItemuGUI::describe(ScriptInfo<RowItemuGUI>& s) {
    DW_FIELDS(s, PositionLabel, NameLabel, ScoreLabel, PositionSprite, NameSprite, ScoreSprite);
}
DW_REGISTER(RowItemuGUI);

}  // namespace dw::game
