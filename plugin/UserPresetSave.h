#pragma once
// Saving the current values as a new user preset, as the editor's Save does: the next free "My preset N" in the
// user's preset folder, written under a temporary name and renamed into place, so a reader never sees half a
// file and no existing preset is replaced. [main-thread]
#include <string>

#include "plugin/Params.h"

namespace r318 {

// Writes the held parameters of `values` as "My preset N" into `folder` (made when missing), with the lowest N
// whose file does not exist yet. Returns the file's path and the preset's name; false, with the reason in
// `error`, when nothing could be written.
bool saveNewUserPreset(const std::string& folder, const double values[NUM_PARAMS], std::string& path, std::string& name,
                       std::string& error);

}  // namespace r318
