#pragma once
// One row of the score board. While active it publishes what it shows under
// "nomeglobal" and "scoreglobal" followed by its place text, for the rank rows
// shown elsewhere.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ui.h"

namespace dw::game {

class RowItemuGUI : public Script {
    DW_COMPONENT(RowItemuGUI)
public:
    Ref<Text> PositionLabel, NameLabel, ScoreLabel;
    Ref<Image> PositionSprite, NameSprite, ScoreSprite;

    void SetData(Color colour, const std::string& sprite);
    void update() override;
    static void describe(ScriptInfo<RowItemuGUI>& s);
};

}  // namespace dw::game
