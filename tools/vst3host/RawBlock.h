#pragma once
// One block processed by calling the plug-in's IAudioProcessor directly, in place on a JUCE buffer, with
// parameter changes at sample offsets inside the block: JUCE's own processBlock sends every change at
// offset 0, so this is how the tool changes parameters inside a block.
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vst3host {

struct PointChange {
  unsigned id;
  int offset;
  double normalized;
};

// Processes `buffer` (input and output alike, as JUCE does) through the plug-in JUCE created. False when
// the instance is no VST3 plug-in or refuses the call.
bool processRaw(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                const std::vector<PointChange>& changes);

}  // namespace vst3host
