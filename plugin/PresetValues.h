#pragma once
// What a preset holds and how its "NAME=VALUE" settings become parameter values. A preset holds the tone, not the
// installation: the instrument level, the input jack and the input reference go with the player's guitar and
// interface, the oversampling with the machine, so loading a preset leaves them as they are. The output level is
// part of the tone's record, since it is what keeps the presets level-matched to each other.
// Shared by the factory table, the user preset files and every face that loads a preset. [thread-safe]
#include <cstddef>
#include <string>
#include <vector>

#include "plugin/Params.h"

namespace r318 {

// Whether loading a preset sets parameter `id` (ids a preset does not hold keep their value).
bool presetHolds(int id);

// The parameter a setting names: its exact name, else the one parameter whose name begins with `name`; -1 when
// none or several.
int presetParamByName(const std::string& name);

// The value of `text` for parameter `id`: for a stepped parameter its label or an unambiguous beginning of one
// ("On", "Pulled"), else the plug-in's own text-to-value conversion. False for a text that is no finite value in
// the parameter's range, or no step of a stepped one.
bool presetSettingValue(int id, const std::string& text, double& value);

// Applies one "NAME=VALUE" setting (split at the last "=", both sides trimmed) to `values`. False, with the
// reason in `error`, when the name is unknown, names a parameter presets do not hold, or the value is refused.
bool applyPresetSetting(const std::string& setting, double values[NUM_PARAMS], std::string& error);

// Sets the parameters a preset holds to their defaults; a preset's settings then go on top.
void resetHeldValues(double values[NUM_PARAMS]);

// The held parameters of `values` as "NAME=VALUE" settings, in id order: a stepped parameter by its label, any
// other by the shortest figure that reads back as its value exactly.
std::vector<std::string> heldSettings(const double values[NUM_PARAMS]);

}  // namespace r318
