#pragma once
// The LV2 descriptors of the mono and the stereo plug-in (lv2_descriptor's answers).
#include <lv2/core/lv2.h>

#include <cstdint>
#include <string>

#include "lv2/Variants.h"

namespace r318lv2 {

// [thread-safe] The CLAP plug-in id all URIs hang under, "" when the CLAP entry offers no plug-in.
const std::string& clapPluginId();
// [thread-safe] Descriptor `index`, or null past the last one or when the CLAP entry offers no plug-in.
const LV2_Descriptor* pluginDescriptor(uint32_t index);
// The variant a descriptor of ours stands for, or null for any other.
const Variant* variantOf(const LV2_Descriptor* descriptor);

}  // namespace r318lv2
