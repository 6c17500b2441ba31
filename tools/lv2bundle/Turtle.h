#pragma once
// The Turtle files of the LV2 bundle: the manifest hosts read first, and the description of both plug-ins,
// their ports and the editor, and the presets, all from the facts the module reports about itself.
#include <string>

#include "tools/lv2bundle/PluginFacts.h"

namespace r318lv2bundle {

struct BundleFiles {
  std::string binary;       // the shared object, beside the Turtle files
  std::string description;  // the Turtle file with everything but the manifest and the presets
  std::string presets;      // the Turtle file with the presets
};

std::string manifestTurtle(const PluginFacts& facts, const BundleFiles& files);
std::string descriptionTurtle(const PluginFacts& facts);
// The presets inside the module, for both plug-ins, each naming the ports it holds and no others.
std::string presetsTurtle(const PluginFacts& facts);

}  // namespace r318lv2bundle
