#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"

namespace evolve {

// The player's own settings: the services' addresses and the two links, as `key = value`
// lines. The desktop reads them from a file; a browser build feeds the same keys from its
// page address through ApplySetting. The keys are the command line's option names without
// their dashes.
struct SettingKey {
    const char* name;  // "level-server"
    std::string Settings::*field;
    const char* what;  // "level server", for the lines a player reads
    bool address;      // an http(s) address rather than HOST[:PORT]
};
const std::vector<SettingKey>& SettingKeys();

// Sets one value; false and `problem` set when the key is unknown or the value unusable, in
// which case the setting keeps what it had. An empty value is allowed: it switches off.
bool ApplySetting(Settings& settings, std::string_view key, std::string_view value,
                  std::string& problem);

// Reads `key = value` lines ('#' or ';' starts a comment line, blank lines and a "[evolve]"
// heading are skipped). Each bad line gives one problem naming `origin` and the line number;
// the other lines are still read.
std::vector<std::string> ApplySettingsText(Settings& settings, std::string_view text,
                                           std::string_view origin);

// $XDG_CONFIG_HOME/evolve/settings.ini, else ~/.config/evolve/settings.ini; empty when
// neither variable is set.
std::string SettingsFilePath();

// Reads the file when it exists (a missing file is no problem: the build values stand).
std::vector<std::string> ApplySettingsFile(Settings& settings, const std::string& path);

// One line for each service the settings switch off, for the start of a run.
std::vector<std::string> SwitchedOffLines(const Settings& settings);

}  // namespace evolve
