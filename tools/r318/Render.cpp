// r318 render IN.wav OUT.wav [...]: re-amps a WAV file through the plug-in, as a DAW would render a track.
#include <cstdio>

#include "tools/r318/Command.h"
#include "tools/r318/Interrupt.h"
#include "tools/r318/ProgressBar.h"
#include "tools/r318/RenderOptions.h"
#include "tools/r318/Rendering.h"

namespace r318cli {
namespace {

constexpr const char* USAGE =
    "render IN.wav OUT.wav [-p NAME=VALUE ...] [--state FILE] [--block N] [--format float|16|24|32] "
    "[--plugin FILE]";

constexpr const char* HELP =
    "Re-amps IN.wav (mono or stereo, 16/24/32-bit integer or float) at its own sample rate and writes OUT.wav\n"
    "with the same channels and rate, aligned with IN (the plug-in's latency is removed) and followed by the\n"
    "reverb tail.\n"
    "  -p NAME=VALUE   set a parameter by its name or id (see `r318 info`), to one of its texts or a number;\n"
    "                  a unique beginning of a name or option is enough: -p Channel=B -p \"B: Gain=7\"\n"
    "  --state FILE    start from a saved state (text lines id=value), before the -p settings\n"
    "  --block N       frames per process call (default 256)\n"
    "  --format F      output samples: float (default), 16, 24 or 32-bit integer\n"
    "  --plugin FILE   the CLAP module to use (default: the one built with this program)\n";

int runRender(const Args& args) {
  if (asksForHelp(args)) {
    std::printf("usage: r318 %s\n\n%s", USAGE, HELP);
    return 0;
  }
  RenderOptions const o = parseRenderOptions(args);
  RenderJob job{o.input, o.output, o.plugin.empty() ? defaultModulePath() : o.plugin, o.params, o.stateFile,
                o.block, o.format};
  catchInterrupts();
  RenderResult r;
  {
    ProgressBar bar("rendering " + o.input);
    r = renderFile(job, [&](double f, double tail) { bar.show(f, tail); }, interruptRequested);
  }
  if (r.nonFiniteInput > 0)
    std::fprintf(stderr, "r318 render: warning: %lld NaN or infinite input samples were rendered as silence\n",
                 static_cast<long long>(r.nonFiniteInput));
  if (r.nonFiniteOutput > 0)
    std::fprintf(stderr, "r318 render: warning: the plug-in produced %lld NaN or infinite samples, written as 0\n",
                 static_cast<long long>(r.nonFiniteOutput));
  std::printf("%s: %s, %d Hz, %s, %.2f s (%.2f s of input and %.2f s of tail), %u samples of latency removed, "
              "%.1fx real time\n",
              o.output.c_str(), r.channels == 1 ? "mono" : "stereo", r.rate, sampleFormatName(o.format),
              r.outputFrames / double(r.rate), r.inputFrames / double(r.rate),
              (r.outputFrames - r.inputFrames) / double(r.rate), r.latency, r.realTimeFactor());
  return 0;
}

const Registration reg{"render", USAGE, "re-amp a WAV file through the plug-in", runRender};

}  // namespace
}  // namespace r318cli
