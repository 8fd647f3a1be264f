#include "kit/name_label.h"

namespace dw::kit {

void NameLabel::describe(ScriptInfo<NameLabel>& s) { s.field("displayName", &NameLabel::displayName); }
DW_REGISTER(NameLabel);

}  // namespace dw::kit
