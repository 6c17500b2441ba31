#include "StateBytes.h"

namespace vst3host {

juce::MemoryBlock saveComponentState(juce::AudioPluginInstance& instance) {
  juce::MemoryBlock blob, bytes;
  instance.getStateInformation(blob);
  if (auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())))
    if (auto* component = xml->getChildByName("IComponent")) bytes.fromBase64Encoding(component->getAllSubText());
  return bytes;
}

void loadComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes) {
  juce::XmlElement xml("VST3PluginState");
  xml.createNewChildElement("IComponent")->addTextElement(bytes.toBase64Encoding());
  xml.createNewChildElement("IEditController")->addTextElement(bytes.toBase64Encoding());
  juce::MemoryBlock blob;
  juce::AudioProcessor::copyXmlToBinary(xml, blob);
  instance.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

}  // namespace vst3host
