// The VST3 face seen from outside, by an independent host built on JUCE's VST3 hosting (tools/vst3host): it
// scans the bundle, lists the parameters, renders, saves and restores state, and opens the editor. Everything
// it reports is held against the CLAP face: `r318 info`, and renders through the test host's CLAP calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "clapcompat/ClapCompat.h"
#include "plugin/FactoryPresets.h"
#include "tests/gui/XvfbServer.h"
#include "tests/tools/CliRun.h"
#include "tools/host/r318host.h"

using namespace r318test;

namespace {

using Signal = std::vector<float>;  // channels one after the other

// A parameter change as the VST3 host sends it: block, sample offset, parameter id, normalized value.
struct Change {
  int block, offset;
  clap_id id;
  float normalized;  // what JUCE's parameters hold
};

class JuceHost : public ScratchTest {
 protected:
  static const r318host::Module& module() {
    static r318host::Module m(R318_MODULE_PATH);
    return m;
  }

  // Runs the JUCE host on the bundle. A sanitized module needs the sanitizer's runtime preloaded into the
  // plain host program; its leak check stays off there, since JUCE unloads the module (whose process-wide
  // caches then count as leaks) and scanning JUCE's memory takes a minute. The module's own leaks are checked
  // by the tests that load it and keep it loaded.
  RunResult host(const std::string& command, const std::vector<std::string>& rest = {}) {
    std::vector<std::string> args = {R318_VST3_HOST, command, R318_VST3_BUNDLE};
    args.insert(args.end(), rest.begin(), rest.end());
    const std::string preload = R318_HOST_PRELOAD;
    if (!preload.empty()) {
      const char* options = std::getenv("ASAN_OPTIONS");
      args.insert(args.begin(),
                  {"LD_PRELOAD=" + preload, "ASAN_OPTIONS=" + std::string(options ? options : "") + ":detect_leaks=0"});
    }
    return run("env", args, dir_);
  }

  static void writeFloats(const std::string& path, const Signal& s) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(float));
  }
  static Signal readFloats(const std::string& path) {
    const std::string bytes = slurp(path);
    Signal s(bytes.size() / sizeof(float));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
    return s;
  }

  // A plucked, decaying guitar-like test signal; the right channel differs from the left.
  static Signal guitar(std::size_t frames, int channels, double rate) {
    Signal s(frames * channels);
    for (int c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < frames; ++i) {
        const double t = i / rate;
        s[c * frames + i] = static_cast<float>((0.5 - 0.1 * c) * std::sin(2 * M_PI * (110 + 3 * c) * t) *
                                               std::exp(-4 * std::fmod(t, 0.25)));
      }
    return s;
  }

  // Renders `in` through the CLAP face in blocks of `block`, with `changes` as CLAP events carrying the values
  // the VST3 face makes of the normalized ones; `state` is loaded first, then the factory preset `preset`.
  static Signal renderClap(const Signal& in, int channels, double rate, int block, const std::vector<Change>& changes,
                           const std::string& state = {}, const char* preset = nullptr) {
    r318host::Host h;
    r318host::Instance inst(module(), h);
    if (!state.empty()) {
      EXPECT_TRUE(inst.load(state));
    }
    if (preset) {
      auto* load = static_cast<const clap_plugin_preset_load_t*>(inst.extension(CLAP_EXT_PRESET_LOAD));
      EXPECT_TRUE(load && load->from_location(inst.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset));
    }
    auto* cap =
        static_cast<const clap_plugin_configurable_audio_ports_t*>(inst.extension("clap.configurable-audio-ports/1"));
    const char* type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    const clap_audio_port_configuration_request_t requests[] = {{true, 0, uint32_t(channels), type, nullptr},
                                                                {false, 0, uint32_t(channels), type, nullptr}};
    EXPECT_TRUE(cap->apply_configuration(inst.plugin(), requests, 2));
    EXPECT_TRUE(inst.activate(rate, 1, block));
    EXPECT_TRUE(inst.startProcessing());
    const std::size_t frames = in.size() / channels;
    Signal out(in.size());
    for (std::size_t pos = 0, b = 0; pos < frames; pos += block, ++b) {
      const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(block, frames - pos));
      r318host::AudioBuffer ib(channels, n), ob(channels, n);
      for (int c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < n; ++i) ib.set(c, i, in[c * frames + pos + i]);
      r318host::InputEvents events;
      for (const Change& ch : changes)
        if (ch.block == int(b)) events.paramValue(ch.id, plain(inst, ch.id, ch.normalized), ch.offset);
      inst.process(r318host::Block{n, &ib, &ob, events.clap()});
      for (int c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < n; ++i) out[c * frames + pos + i] = ob.channel32(c)[i];
    }
    return out;
  }

  // A stepped parameter takes the nearest of its values; a continuous one scales the range.
  static double plain(const r318host::Instance& inst, clap_id id, float normalized) {
    clap_param_info_t info{};
    inst.params->get_info(inst.plugin(), id, &info);
    const double span = info.max_value - info.min_value;
    const bool stepped = info.flags & CLAP_PARAM_IS_STEPPED;
    return info.min_value + (stepped ? std::round(normalized * span) : double(normalized) * span);
  }

  // Renders `in` through the VST3 face in the JUCE host; the host's output and what it printed.
  Signal renderVst3(const Signal& in, int channels, double rate, int block, const std::vector<Change>& changes,
                    std::vector<std::string> extra = {}) {
    writeFloats(path("in.raw"), in);
    std::vector<std::string> args = {"--rate",  std::to_string(rate),     "--block",  std::to_string(block),
                                     "--in",    std::to_string(channels), "--out",    std::to_string(channels),
                                     "--input", path("in.raw"),           "--output", path("out.raw")};
    for (const Change& c : changes) {
      char set[96];
      std::snprintf(set, sizeof set, "%d:%d:%u:%.9g", c.block, c.offset, c.id, double(c.normalized));
      args.insert(args.end(), {"--set", set});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = host("render", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("latency\t31\n"), std::string::npos) << r.out;
    return readFloats(path("out.raw"));
  }
};

// Channel B, gain 7.5, EQ +2.5, reverb 2.5, the fixed input reference: from the first block on.
const std::vector<Change> SETTING = {
    {0, 0, 6, 1.0f}, {0, 0, 7, 0.75f}, {0, 0, 14, 0.75f}, {0, 0, 23, 0.25f}, {0, 0, 25, 1.0f}};

}  // namespace

TEST_F(JuceHost, ScanFindsOneEffectByItsMakerAmongTheAmpSimulators) {
  const RunResult r = host("scan");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  for (const char* field : {"name=Sorvane R318-212II Guitar Amp|", "vendor=Wrenfield|", "version=1.16|", "format=VST3|",
                            "instrument=0|", "ins=2|", "outs=2|"})
    EXPECT_NE(r.out.find(field), std::string::npos) << field << " in " << r.out;
  EXPECT_NE(r.out.find("Amp Simulator"), std::string::npos) << r.out;
}

TEST_F(JuceHost, ParametersAreTheClapFacesWithTheirTextsStepsAndDefaults) {
  const RunResult info = run(R318_CLI, {"info", R318_MODULE_PATH}, dir_);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const RunResult r = host("params");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::map<std::string, std::vector<std::string>> vst3;  // by id: the host's tab-separated fields
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == '\t')
        fields.emplace_back();
      else
        fields.back().push_back(c);
    }
    vst3[fields[0]] = fields;
  }
  // `r318 info`: "  ID  NAME (48 columns) MIN MAX DEFAULT  DEFAULT-TEXT[  [stepped]]"
  int compared = 0;
  std::istringstream clap(info.out);
  for (std::string line; std::getline(clap, line);) {
    if (line.size() < 88 || line.compare(0, 2, "  ") != 0 || !std::isdigit(static_cast<unsigned char>(line[4])))
      continue;
    const std::string id = std::to_string(std::stoi(line.substr(2, 3)));
    std::string name = line.substr(7, 48);
    name.erase(name.find_last_not_of(' ') + 1);
    double min = 0, max = 0;
    std::sscanf(line.c_str() + 55, "%lf %lf", &min, &max);
    std::string text = line.substr(87);
    const bool stepped = text.size() > 11 && text.compare(text.size() - 11, 11, "  [stepped]") == 0;
    if (stepped) text.erase(text.size() - 11);
    ASSERT_TRUE(vst3.count(id)) << id;
    const auto& f = vst3[id];  // id, name, default text, steps, discrete, automatable, default, label
    ASSERT_EQ(f.size(), 8u) << id;
    EXPECT_EQ(f[1], name);
    EXPECT_EQ(f[2], text) << name;
    EXPECT_EQ(f[4], stepped ? "1" : "0") << name;
    if (stepped) {
      EXPECT_EQ(f[3], std::to_string(int(max - min) + 1)) << name;
    }
    EXPECT_EQ(f[5], "1") << name;
    EXPECT_EQ(f[7], "") << name;  // the texts carry the units
    ++compared;
  }
  EXPECT_EQ(compared, 29);
  EXPECT_NE(r.out.find("bypass\t1000000\n"), std::string::npos);
  EXPECT_NE(r.out.find("latency\t31\n"), std::string::npos);
  EXPECT_NE(r.out.find("tail\t6.000000\n"), std::string::npos);
}

TEST_F(JuceHost, AudioEqualsTheClapFacesMonoAndStereoAtThreeRates) {
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (int channels : {1, 2}) {
      const int block = 512;
      const Signal in = guitar(static_cast<std::size_t>(0.4 * rate), channels, rate);
      std::vector<Change> changes = SETTING;
      changes.push_back({3, 100, 8, 0.25f});  // B: Master Volume inside a block
      changes.push_back({5, 0, 11, 0.25f});   // B: Bass at a block's start
      const Signal clap = renderClap(in, channels, rate, block, changes);
      const Signal vst3 = renderVst3(in, channels, rate, block, changes);
      ASSERT_EQ(vst3.size(), clap.size());
      double worst = 0, loudest = 0;
      for (std::size_t i = 0; i < clap.size(); ++i) {
        worst = std::max(worst, double(std::abs(vst3[i] - clap[i])));
        loudest = std::max(loudest, double(std::abs(clap[i])));
      }
      EXPECT_LE(worst, 1e-6) << rate << " Hz, " << channels << " channels";
      EXPECT_GT(loudest, 0.01) << "the render is not silent";
    }
}

TEST_F(JuceHost, SixtyFourBitBlocksWhenTheClapFaceTakesThem) {
  bool offers64 = false;
  {
    r318host::Host h;
    r318host::Instance inst(module(), h);
    clap_audio_port_info_t in{}, out{};
    offers64 = inst.ports->get(inst.plugin(), 0, true, &in) && inst.ports->get(inst.plugin(), 0, false, &out) &&
               (in.flags & out.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS);
  }
  const RunResult params = host("params");
  ASSERT_NE(params.out.find(offers64 ? "double\t1\n" : "double\t0\n"), std::string::npos) << params.out;
  if (!offers64) GTEST_SKIP() << "the CLAP face offers no 64-bit ports";
  const Signal in = guitar(24000, 2, 48000);
  const Signal clap = renderClap(in, 2, 48000, 512, SETTING);
  const Signal vst3 = renderVst3(in, 2, 48000, 512, SETTING, {"--double"});
  ASSERT_EQ(vst3.size(), clap.size());
  for (std::size_t i = 0; i < clap.size(); ++i) ASSERT_NEAR(vst3[i], clap[i], 1e-6) << i;
}

TEST_F(JuceHost, AStateSavedThroughOneFaceLoadsThroughTheOtherWithTheSameSound) {
  const double rate = 48000;
  const Signal in = guitar(24000, 2, rate);
  // VST3 -> CLAP: saved by the JUCE host after its render, loaded by the CLAP face before its own.
  const Signal vst3 = renderVst3(in, 2, rate, 256, SETTING, {"--save-state", path("vst3.state")});
  const std::string saved = slurp(path("vst3.state"));
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(renderClap(in, 2, rate, 256, {}, saved), vst3);
  {
    r318host::Host h;
    r318host::Instance inst(module(), h);
    ASSERT_TRUE(inst.load(saved));
    std::string again;
    ASSERT_TRUE(inst.save(again));
    EXPECT_EQ(again, saved);  // the CLAP bytes, unchanged
  }
  // CLAP -> VST3: another setting saved by the CLAP face, restored by the JUCE host as it restores a project.
  std::string state;
  {
    r318host::Host h;
    r318host::Instance inst(module(), h);
    for (auto [id, value] : {std::pair<clap_id, double>{12, 1}, {9, 8.5}, {23, 6}, {25, 1}, {21, -3}})
      inst.setByFlush(id, value);
    ASSERT_TRUE(inst.save(state));
  }
  std::ofstream(path("clap.state"), std::ios::binary) << state;
  EXPECT_EQ(renderVst3(in, 2, rate, 256, {}, {"--load-state", path("clap.state")}),
            renderClap(in, 2, rate, 256, {}, state));
}

TEST_F(JuceHost, TheEditorOpensResizesAtItsAspectAndCloses) {
  REQUIRE_X_SERVER();
  const RunResult r = host("editor", {"1000", "600"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  int w = 0, h = 0;
  double inked = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "opened %d %d %lf", &w, &h, &inked), 3) << r.out;
  EXPECT_EQ(w, 1240);
  EXPECT_EQ(h, 644);
  EXPECT_GT(inked, 0.5) << "the editor drew its panel";
  const std::size_t resized = r.out.find("resized ");
  ASSERT_NE(resized, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + resized, "resized %d %d %lf", &w, &h, &inked), 3) << r.out;
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 519);  // 1000 x 935 / 1800: the editor's aspect
  EXPECT_GT(inked, 0.5);
  EXPECT_NE(r.out.find("closed\n"), std::string::npos) << r.out;
}

// The program list is the factory table in its order, and a program chosen in the host's menu sounds as the
// CLAP face with the same preset loaded.
TEST_F(JuceHost, ProgramsAreTheFactoryPresetsAndSoundAsTheClapPresetLoad) {
  const RunResult r = host("programs");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  for (int i = 0; i < r318::factoryPresetCount(); ++i)
    expected += std::to_string(i) + "\t" + r318::factoryPreset(i).name + "\n";
  EXPECT_EQ(r.out, expected);

  const double rate = 48000;
  const Signal in = guitar(12000, 2, rate);
  for (const char* key : {"fat-lead", "surf-spring"}) {
    const int index = int(r318::findFactoryPreset(key) - &r318::factoryPreset(0));
    const Signal clap = renderClap(in, 2, rate, 256, {}, {}, key);
    const Signal vst3 = renderVst3(in, 2, rate, 256, {}, {"--program", std::to_string(index)});
    ASSERT_EQ(vst3.size(), clap.size());
    for (std::size_t i = 0; i < clap.size(); ++i) ASSERT_NEAR(vst3[i], clap[i], 1e-6) << key << " at " << i;
    EXPECT_NE(vst3, renderVst3(in, 2, rate, 256, {})) << key << " changes the sound";
  }
}
