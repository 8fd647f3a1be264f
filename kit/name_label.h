#pragma once
// The name a character shows (its health bar prints it).
#include <string>

#include "engine/core/component.h"

namespace dw::kit {

class NameLabel : public Component {
    DW_COMPONENT(NameLabel)
public:
    std::string displayName;
    static void describe(ScriptInfo<NameLabel>& s);
};

}  // namespace dw::kit
