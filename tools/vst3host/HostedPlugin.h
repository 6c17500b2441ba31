#pragma once
// The one plug-in of a VST3 bundle, found and instantiated by JUCE's VST3 hosting exactly as a JUCE-based host
// does it, with the bus layout, rate and block size a command asks for.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vst3host {

// Scans `bundle`; empty when it holds no VST3 plug-in.
juce::OwnedArray<juce::PluginDescription> scan(const juce::String& bundle);

class HostedPlugin {
 public:
  // Throws std::runtime_error when the bundle has no plug-in or JUCE cannot create it.
  HostedPlugin(const juce::String& bundle, double rate, int blockSize);

  juce::AudioPluginInstance& instance() { return *instance_; }
  // Mono or stereo on each side; false when the plug-in refuses the layout.
  bool setChannels(int inputs, int outputs);
  void prepare(bool doublePrecision);
  // A parameter by its VST3 id, or null.
  juce::AudioProcessorParameter* parameter(unsigned id) const;

 private:
  juce::AudioPluginFormatManager formats_;
  std::unique_ptr<juce::AudioPluginInstance> instance_;
  double rate_;
  int blockSize_;
};

}  // namespace vst3host
