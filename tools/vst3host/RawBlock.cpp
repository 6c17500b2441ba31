#include "RawBlock.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include "ParameterChanges.h"

namespace vst3host {

using namespace Steinberg;

bool processRaw(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                const std::vector<PointChange>& changes) {
  struct FindComponent : juce::ExtensionsVisitor {
    Vst::IComponent* component = nullptr;
    void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
  } find;
  instance.getExtensions(find);
  Vst::IComponent* component = find.component;
  if (!component) return false;
  Vst::IAudioProcessor* processor = nullptr;
  if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk)
    return false;

  ParamChanges in;
  for (const PointChange& c : changes) in.add(c.id, c.offset, c.normalized);
  Vst::AudioBusBuffers inBus, outBus;
  inBus.numChannels = instance.getTotalNumInputChannels();
  outBus.numChannels = instance.getTotalNumOutputChannels();
  inBus.channelBuffers32 = outBus.channelBuffers32 = const_cast<float**>(buffer.getArrayOfWritePointers());
  Vst::ProcessData data;
  data.processMode = Vst::kOffline;
  data.symbolicSampleSize = Vst::kSample32;
  data.numSamples = buffer.getNumSamples();
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = &in;
  const bool ok = processor->process(data) == kResultOk;
  processor->release();
  return ok;
}

}  // namespace vst3host
