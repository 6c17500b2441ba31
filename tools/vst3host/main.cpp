// r318-vst3-host: loads the VST3 plug-in of a bundle through JUCE's VST3 hosting and reports what a host sees.
//   scan BUNDLE                   the bundle's plug-ins, one line each
//   params BUNDLE                 the parameters, one tab-separated line each, then bypass, latency and tail
//   programs BUNDLE               the programs, one "index<TAB>name" line each
//   render BUNDLE OPTIONS         processes a raw float file (channels one after the other) into another
//   editor BUNDLE W H             opens the editor, resizes it to W x H, closes it
// Render options: --rate R --block N --in C --out C --input FILE --output FILE [--double]
//   [--load-state FILE] [--program N] [--save-state FILE] [--set BLOCK:OFFSET:ID:NORMALIZED]...
// --program selects a program after the state is loaded, as a host's program menu does.
// A --set with offset 0 goes through JUCE's parameter and processBlock (JUCE sends it at the block's start);
// any other offset processes that block through the plug-in's IAudioProcessor with the change inside it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "EditorCheck.h"
#include "HostedPlugin.h"
#include "RawBlock.h"
#include "StateBytes.h"

using namespace vst3host;

namespace {

struct RenderOptions {
  double rate = 48000;
  int block = 512;
  int inChannels = 2, outChannels = 2;
  bool doublePrecision = false;
  std::string input, output, loadState, saveState;
  int program = -1;
  std::multimap<int, PointChange> changes;  // by block
};

RenderOptions parseRender(int argc, char** argv) {
  RenderOptions o;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--rate")
      o.rate = std::stod(next());
    else if (a == "--block")
      o.block = std::stoi(next());
    else if (a == "--in")
      o.inChannels = std::stoi(next());
    else if (a == "--out")
      o.outChannels = std::stoi(next());
    else if (a == "--double")
      o.doublePrecision = true;
    else if (a == "--input")
      o.input = next();
    else if (a == "--output")
      o.output = next();
    else if (a == "--load-state")
      o.loadState = next();
    else if (a == "--program")
      o.program = std::stoi(next());
    else if (a == "--save-state")
      o.saveState = next();
    else if (a == "--set") {
      int block = 0, offset = 0;
      unsigned id = 0;
      double value = 0;
      if (std::sscanf(next().c_str(), "%d:%d:%u:%lf", &block, &offset, &id, &value) != 4)
        throw std::runtime_error("--set wants BLOCK:OFFSET:ID:NORMALIZED");
      o.changes.insert({block, {id, offset, value}});
    } else {
      throw std::runtime_error("unknown option " + a);
    }
  }
  return o;
}

std::vector<float> readFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> v(bytes.size() / sizeof(float));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

void writeBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int scanCommand(const juce::String& bundle) {
  for (auto* d : scan(bundle))
    std::printf("name=%s|vendor=%s|version=%s|category=%s|format=%s|instrument=%d|ins=%d|outs=%d|uid=%08x\n",
                d->name.toRawUTF8(), d->manufacturerName.toRawUTF8(), d->version.toRawUTF8(), d->category.toRawUTF8(),
                d->pluginFormatName.toRawUTF8(), d->isInstrument, d->numInputChannels, d->numOutputChannels,
                static_cast<unsigned>(d->uniqueId));
  return 0;
}

int paramsCommand(const juce::String& bundle) {
  HostedPlugin plugin(bundle, 48000, 512);
  auto& inst = plugin.instance();
  for (auto* p : inst.getParameters()) {
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
    std::printf("%s\t%s\t%s\t%d\t%d\t%d\t%.17g\t%s\n", hosted ? hosted->getParameterID().toRawUTF8() : "?",
                p->getName(256).toRawUTF8(), p->getText(p->getDefaultValue(), 256).toRawUTF8(), p->getNumSteps(),
                p->isDiscrete(), p->isAutomatable(), p->getDefaultValue(), p->getLabel().toRawUTF8());
  }
  if (auto* bypass = inst.getBypassParameter())
    std::printf("bypass\t%s\n",
                dynamic_cast<juce::HostedAudioProcessorParameter*>(bypass)->getParameterID().toRawUTF8());
  plugin.prepare(false);
  std::printf("latency\t%d\ntail\t%.6f\ndouble\t%d\n", inst.getLatencySamples(), inst.getTailLengthSeconds(),
              inst.supportsDoublePrecisionProcessing());
  inst.releaseResources();
  return 0;
}

int programsCommand(const juce::String& bundle) {
  HostedPlugin plugin(bundle, 48000, 512);
  auto& inst = plugin.instance();
  for (int i = 0; i < inst.getNumPrograms(); ++i) std::printf("%d\t%s\n", i, inst.getProgramName(i).toRawUTF8());
  return 0;
}

template <class T>
void processBlocks(HostedPlugin& plugin, const RenderOptions& o, const std::vector<float>& in, std::vector<float>& out,
                   std::size_t frames) {
  auto& inst = plugin.instance();
  const int channels = std::max(o.inChannels, o.outChannels);
  juce::AudioBuffer<T> buffer(channels, o.block);
  juce::MidiBuffer midi;
  for (std::size_t pos = 0, b = 0; pos < frames; pos += o.block, ++b) {
    const int n = static_cast<int>(std::min<std::size_t>(o.block, frames - pos));
    buffer.setSize(channels, n, false, false, true);
    buffer.clear();
    for (int c = 0; c < o.inChannels; ++c)
      for (int i = 0; i < n; ++i) buffer.setSample(c, i, static_cast<T>(in[c * frames + pos + i]));
    std::vector<PointChange> inside;
    auto [first, last] = o.changes.equal_range(static_cast<int>(b));
    for (auto it = first; it != last; ++it) {
      if (it->second.offset == 0) {
        if (auto* p = plugin.parameter(it->second.id)) p->setValue(static_cast<float>(it->second.normalized));
      } else {
        inside.push_back(it->second);
      }
    }
    if constexpr (std::is_same_v<T, float>) {
      if (!inside.empty()) {
        if (!processRaw(inst, buffer, inside)) throw std::runtime_error("the plug-in refused a block");
      } else {
        inst.processBlock(buffer, midi);
      }
    } else {
      if (!inside.empty()) throw std::runtime_error("changes inside a block are sent with 32-bit blocks only");
      inst.processBlock(buffer, midi);
    }
    for (int c = 0; c < o.outChannels; ++c)
      for (int i = 0; i < n; ++i) out[c * frames + pos + i] = static_cast<float>(buffer.getSample(c, i));
  }
}

int renderCommand(const juce::String& bundle, const RenderOptions& o) {
  HostedPlugin plugin(bundle, o.rate, o.block);
  auto& inst = plugin.instance();
  if (!plugin.setChannels(o.inChannels, o.outChannels)) throw std::runtime_error("layout refused");
  if (!o.loadState.empty()) {
    std::ifstream f(o.loadState, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    loadComponentState(inst, juce::MemoryBlock(bytes.data(), bytes.size()));
  }
  if (o.program >= 0) {
    if (o.program >= inst.getNumPrograms()) throw std::runtime_error("no program " + std::to_string(o.program));
    inst.setCurrentProgram(o.program);
  }
  plugin.prepare(o.doublePrecision);
  const std::vector<float> in = readFloats(o.input);
  const std::size_t frames = in.size() / o.inChannels;
  std::vector<float> out(frames * o.outChannels);
  if (o.doublePrecision)
    processBlocks<double>(plugin, o, in, out, frames);
  else
    processBlocks<float>(plugin, o, in, out, frames);
  writeBytes(o.output, out.data(), out.size() * sizeof(float));
  if (!o.saveState.empty()) {
    const juce::MemoryBlock state = saveComponentState(inst);
    writeBytes(o.saveState, state.getData(), state.getSize());
  }
  std::printf("latency\t%d\n", inst.getLatencySamples());
  inst.releaseResources();
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: r318-vst3-host scan|params|programs|render|editor BUNDLE [OPTIONS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  juce::ScopedJuceInitialiser_GUI juce;
  const std::string command = argv[1];
  const juce::String bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]).getFullPathName();
  try {
    if (command == "scan") return scanCommand(bundle);
    if (command == "params") return paramsCommand(bundle);
    if (command == "programs") return programsCommand(bundle);
    if (command == "render") return renderCommand(bundle, parseRender(argc, argv));
    if (command == "editor" && argc == 5) {
      HostedPlugin plugin(bundle, 48000, 512);
      return checkEditor(plugin, std::atoi(argv[3]), std::atoi(argv[4]));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "r318-vst3-host: %s\n", e.what());
    return 1;
  }
  return usage();
}
