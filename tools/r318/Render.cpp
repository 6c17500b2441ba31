// r318 render IN.wav OUT.wav [...]: re-amps a WAV file through the plug-in, as a DAW would render a track.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/r318/Command.h"
#include "tools/r318/PresetArgs.h"
#include "tools/r318/Interrupt.h"
#include "tools/r318/ProgressBar.h"
#include "tools/r318/RenderOptions.h"
#include "tools/r318/Rendering.h"

namespace r318cli {
namespace {

constexpr const char* USAGE =
    "render IN OUT.wav [--preset KEY|FILE] [-p NAME=VALUE ...] [--state FILE] [--ir FILE] [--block N] "
    "[--format float|16|24|32] "
    "[--plugin FILE]";

constexpr const char* HELP =
    "Re-amps IN (a mono or stereo sound file: WAV, W64, RF64, AIFF, FLAC, Ogg or another kind libsndfile reads)\n"
    "at its own sample rate and writes OUT.wav with the same channels and rate, aligned with IN (the plug-in's\n"
    "latency is removed) and followed by the reverb tail. OUT is written under a temporary name and renamed\n"
    "when complete; it may not be IN, a device, a FIFO or a write-protected file (a symbolic link is written\n"
    "through). Samples beyond full scale are reported, and how many were clipped in an integer file.\n"
    "  -p NAME=VALUE   set a parameter by its name or id (see `r318 info`), to one of its texts or a number;\n"
    "                  a unique beginning of a name or option is enough: -p Channel=B -p \"B: Gain=7\"\n"
    "  --preset KEY|FILE  a factory preset (see `r318 presets`) or a user preset file, before the -p settings\n"
    "  --state FILE    start from a saved state (text lines id=value), before the preset and the -p settings\n"
    "  --ir FILE       play this cabinet impulse response (a sound file, mono or stereo, up to 2 s) in place of\n"
    "                  the loudspeaker, matched to its level; \"Cabinet response level (dB)\" trims it\n"
    "  --block N       frames per process call (default 256)\n"
    "  --format F      output samples: float (default), 16, 24 or 32-bit integer\n"
    "  --plugin FILE   the CLAP module to use (default: the one built with this program)\n";

std::string dbfs(float peak) {
  if (!(peak > 0)) return "silent";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(peak));
  return text;
}

// Output beyond full scale is kept in a float file (where a player or converter may still clip it) and cut off
// in an integer one: either way the user hears of it, with what to turn down.
void warnAboutFullScale(const RenderResult& r, SampleFormat format) {
  if (r.overFullScale == 0) return;
  double const share = 100.0 * r.overFullScale / std::max<double>(1.0, double(r.outputFrames) * r.channels);
  if (format == SampleFormat::Float)
    std::fprintf(stderr,
                 "r318 render: warning: %lld samples (%.2g %%) exceed full scale (peak %s); they clip in "
                 "most players; lower \"Output level (dB)\" to keep them\n",
                 static_cast<long long>(r.overFullScale), share, dbfs(r.outputPeak).c_str());
  else
    std::fprintf(stderr,
                 "r318 render: warning: %lld samples (%.2g %%) were clipped at full scale in the %s file "
                 "(peak %s); lower \"Output level (dB)\" or write --format float\n",
                 static_cast<long long>(r.overFullScale), share, sampleFormatName(format), dbfs(r.outputPeak).c_str());
}

int runRender(const Args& args) {
  RenderOptions const o = parseRenderOptions(args);
  RenderJob job{o.input,
                o.output,
                o.plugin.empty() ? defaultModulePath() : o.plugin,
                withPreset(o.preset, o.params),
                o.stateFile,
                o.block,
                o.format,
                "",
                o.ir};
  catchInterrupts();
  RenderResult r;
  {
    ProgressBar bar("rendering " + o.input);
    r = renderFile(
        job, [&](double f, double tail) { bar.show(f, tail); }, interruptRequested);
  }
  if (r.nonFiniteInput > 0)
    std::fprintf(stderr,
                 "r318 render: warning: %lld NaN, infinite or garbage input samples (beyond "
                 "1000 times full scale) were rendered as silence\n",
                 static_cast<long long>(r.nonFiniteInput));
  if (r.nonFiniteOutput > 0)
    std::fprintf(stderr, "r318 render: warning: the plug-in produced %lld NaN or infinite samples, written as 0\n",
                 static_cast<long long>(r.nonFiniteOutput));
  if (r.truncatedInput)
    std::fprintf(stderr,
                 "r318 render: warning: %s is cut short (shorter than its header says); what it holds "
                 "was rendered\n",
                 o.input.c_str());
  warnAboutFullScale(r, o.format);
  std::printf(
      "%s: %s, %d Hz, %s, %.2f s (%.2f s of input and %.2f s of tail), peak %s, %u samples of latency "
      "removed, %.1fx real time\n",
      o.output.c_str(), r.channels == 1 ? "mono" : "stereo", r.rate, sampleFormatName(o.format),
      r.outputFrames / double(r.rate), r.inputFrames / double(r.rate),
      (r.outputFrames - r.inputFrames) / double(r.rate), dbfs(r.outputPeak).c_str(), r.latency, r.realTimeFactor());
  return 0;
}

const Registration reg{"render", USAGE, "re-amp a recording through the plug-in", runRender, HELP};

}  // namespace
}  // namespace r318cli
