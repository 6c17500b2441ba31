// r318 ir-export OUT.wav [...]: the built-in loudspeaker model as an impulse response, for other convolvers.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "amp/CabinetResponse.h"
#include "amp/SpeakerImpulse.h"
#include "plugin/Params.h"
#include "tools/r318/ArgCursor.h"
#include "tools/r318/Command.h"
#include "tools/r318/PluginSession.h"
#include "tools/r318/WavFile.h"

namespace r318cli {
namespace {

constexpr const char* USAGE =
    "ir-export OUT.wav [-p NAME=VALUE ...] [--rate HZ] [--format float|16|24|32] [--plugin FILE]";

constexpr const char* HELP =
    "Writes the built-in 2 x 12 loudspeaker model, which is linear, as a mono impulse response on the amplifier's\n"
    "speaker terminals: convolved with the terminal voltage it sounds as the model does, and loaded back with\n"
    "--ir it plays at the model's level. It ends where it has fallen 80 dB below its peak.\n"
    "  -p NAME=VALUE   a setting of the plug-in's (see `r318 info`); of them only \"Output level (dB)\" shapes the\n"
    "                  response, as a gain\n"
    "  --rate HZ       its sample rate (default 48000)\n"
    "  --format F      its samples: float (default), 16, 24 or 32-bit integer\n"
    "  --plugin FILE   the CLAP module whose settings -p names (default: the one built with this program)\n";

struct ExportOptions {
  std::string output;
  std::vector<std::string> params;
  int rate = 48000;
  SampleFormat format = SampleFormat::Float;
  std::string plugin;
};

int parseRate(const std::string& text) {
  int value = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 8000 || value > 384000)
    throw CliError("--rate needs a whole number of Hz from 8000 to 384000, not \"" + text + "\"");
  return value;
}

ExportOptions parseOptions(const Args& args) {
  ExportOptions o;
  std::vector<std::string> files;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (arg.positional)
      files.push_back(arg.text);
    else if (arg.name == "-p" || arg.name == "--param")
      o.params.push_back(cursor.valueOf(arg));
    else if (arg.name == "--rate")
      o.rate = parseRate(cursor.valueOf(arg));
    else if (arg.name == "--format")
      o.format = parseSampleFormat(cursor.valueOf(arg));
    else if (arg.name == "--plugin")
      o.plugin = cursor.valueOf(arg);
    else
      throw CliError("unknown option " + arg.text);
  }
  if (files.size() != 1)
    throw CliError("ir-export needs one output file (r318 ir-export OUT.wav [options]), got " +
                   std::to_string(files.size()));
  o.output = files[0];
  return o;
}

// The output level among the settings, as a gain; 1 when it is not set.
double outputGain(const std::vector<ParamSetting>& settings) {
  double db = 0.0;
  for (ParamSetting const& s : settings)
    if (s.id == static_cast<uint32_t>(r318::P_OUTPUT_LEVEL)) db = s.value;
  return std::pow(10.0, db / 20.0);
}

int runIrExport(const Args& args) {
  ExportOptions const o = parseOptions(args);
  PluginSession session(o.plugin.empty() ? defaultModulePath() : o.plugin);
  double const gain = outputGain(session.resolve(o.params));
  r318::ResponseAudio model;
  model.rate = o.rate;
  model.channel[0] = r318::speakerImpulse(o.rate);
  r318::trimResponse(model);
  std::vector<float> samples(model.frames());
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(gain * model.channel[0][i]);
  WavWriter writer(o.output, 1, o.rate, o.format);
  writer.setSoftware("r318 ir-export");
  writer.write(samples.data(), static_cast<int64_t>(samples.size()));
  writer.commit();
  std::printf("%s: the loudspeaker model as an impulse response, mono, %d Hz, %s, %.0f ms\n", o.output.c_str(), o.rate,
              sampleFormatName(o.format), 1000.0 * static_cast<double>(samples.size()) / o.rate);
  return 0;
}

const Registration reg{"ir-export", USAGE, "write the built-in loudspeaker model as an impulse response", runIrExport,
                       HELP};

}  // namespace
}  // namespace r318cli
