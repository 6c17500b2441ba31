#pragma once
// "--preset KEY|FILE" on the command line: a factory preset by its key (`r318 presets` lists them) or a user
// preset file, turned into the -p settings of every parameter a preset holds, so that the same name and value
// checks apply and the command's own -p settings go on top.
#include <string>
#include <vector>

#include "tools/r318/CliError.h"

namespace r318cli {

// The settings that load `keyOrFile`. Throws CliError for an unknown key or a file that is missing or damaged.
std::vector<std::string> presetSettings(const std::string& keyOrFile);

// `params` with the settings of `keyOrFile` before them; `params` alone when `keyOrFile` is empty.
std::vector<std::string> withPreset(const std::string& keyOrFile, const std::vector<std::string>& params);

}  // namespace r318cli
