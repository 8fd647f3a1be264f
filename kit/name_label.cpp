/*
 * Registers the name component with its single described field, displayName.
 */
#include "kit/name_label.h"

namespace dw::kit {

void NameLabel::describe(ScriptInfo<NameLabel>& s) { DW_FIELDS(s, displayName); }
DW_REGISTER(NameLabel);

}  // namespace dw::kit
