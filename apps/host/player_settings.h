#pragma once
// The player's settings as the client uses them, read from and written back to
// the one configuration object, where they are kept between runs.
#include <string>
#include <vector>

#include "apps/host/configuration.h"
#include "client/player_settings.h"

namespace dw {

client::PlayerSettings playerSettingsFrom(const Configuration& config);
// Writes every value into `config` (checked as a file's would be).
void storePlayerSettings(const client::PlayerSettings& settings, Configuration& config);
// The configuration's names of these settings, for Configuration::save().
const std::vector<std::string>& playerSettingNames();

}  // namespace dw
