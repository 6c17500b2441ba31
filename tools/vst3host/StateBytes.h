#pragma once
// A VST3 plug-in's own state bytes inside the state blob JUCE keeps for a hosted VST3 plug-in (an XML element
// with the component's and the controller's bytes in base 64).
#include <juce_audio_processors/juce_audio_processors.h>

namespace vst3host {

// The component's bytes of the instance's current state, as JUCE saves them.
juce::MemoryBlock saveComponentState(juce::AudioPluginInstance& instance);
// Restores `bytes` as JUCE restores a saved project: the same bytes as the component's and the controller's.
void loadComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes);

}  // namespace vst3host
