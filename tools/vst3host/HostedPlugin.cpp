#include "HostedPlugin.h"

#include <stdexcept>

namespace vst3host {

juce::OwnedArray<juce::PluginDescription> scan(const juce::String& bundle) {
  juce::VST3PluginFormat format;
  juce::OwnedArray<juce::PluginDescription> found;
  format.findAllTypesForFile(found, bundle);
  return found;
}

HostedPlugin::HostedPlugin(const juce::String& bundle, double rate, int blockSize)
    : rate_(rate), blockSize_(blockSize) {
  formats_.addFormat(new juce::VST3PluginFormat());
  auto found = scan(bundle);
  if (found.isEmpty()) throw std::runtime_error("no VST3 plug-in in " + bundle.toStdString());
  juce::String error;
  instance_ = formats_.createPluginInstance(*found[0], rate, blockSize, error);
  if (!instance_) throw std::runtime_error("cannot create the plug-in: " + error.toStdString());
}

bool HostedPlugin::setChannels(int inputs, int outputs) {
  juce::AudioProcessor::BusesLayout layout;
  layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
  layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outputs));
  return instance_->setBusesLayout(layout);
}

void HostedPlugin::prepare(bool doublePrecision) {
  instance_->setProcessingPrecision(doublePrecision ? juce::AudioProcessor::doublePrecision
                                                    : juce::AudioProcessor::singlePrecision);
  instance_->setRateAndBufferSizeDetails(rate_, blockSize_);
  instance_->prepareToPlay(rate_, blockSize_);
}

juce::AudioProcessorParameter* HostedPlugin::parameter(unsigned id) const {
  for (auto* p : instance_->getParameters())
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
      if (hosted->getParameterID() == juce::String(id)) return p;
  return nullptr;
}

}  // namespace vst3host
