// r318 bench: the whole plug-in through its CLAP entry, as a DAW runs it: 256-frame blocks at 48 kHz, mono and
// stereo, 1x/2x/4x oversampling, default and high-gain settings. Prints the real-time factor (audio seconds per
// second of processing) and the CPU share of one core that real-time playback would take. The real-time factor
// is given twice: from the CPU time of the process's threads, which a busy shared machine does not distort, and
// from the wall clock, which includes any time a thread waited for a core. The host lends the plug-in worker
// threads, as a DAW does: a stereo bus with different channels may then take less wall-clock time than CPU
// time. With --against, a second module (such as the reference-engine twin the build makes beside the plug-in)
// is timed row by row in the same run, and the ratio of the two CPU times is printed.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "tools/r318/ArgCursor.h"
#include "tools/r318/Command.h"
#include "tools/r318/DemoRiff.h"
#include "tools/r318/PluginSession.h"
#include "tools/r318/Presets.h"

namespace r318cli {
namespace {

constexpr int RATE = 48000;
constexpr uint32_t BLOCK = 256;
constexpr double WARM_UP_SECONDS = 0.5;  // first glides and the reset after activation stay out of the figures
constexpr double DEFAULT_SECONDS = 5.0;
constexpr const char* USAGE = "bench [--seconds S] [--plugin FILE] [--against FILE]";

enum class Layout { Mono, StereoSame, StereoDifferent };

struct Row {
  const char* setting;
  std::vector<std::string> params;
  const char* oversampling;
  Layout layout;
};

struct Figures {
  double realTimeCpu = 0;   // audio seconds per second of the process's CPU time
  double realTimeWall = 0;  // audio seconds per wall-clock second
  double cpuPercent = 0;    // CPU time per audio second, in percent of one core
};

const char* layoutName(Layout l) {
  switch (l) {
    case Layout::Mono:
      return "mono";
    case Layout::StereoSame:
      return "stereo, same channels";
    case Layout::StereoDifferent:
      break;
  }
  return "stereo, different channels";
}

// Every thread's: the worker threads the host lends count as well.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The guitar on the left; the right channel is the same riff 7 ms later and softer, as from a second take.
struct BenchSignal {
  std::vector<float> left = demoGuitar(RATE), right = shifted(left);
  static std::vector<float> shifted(const std::vector<float>& x) {
    std::vector<float> y(x.size(), 0.0f);
    size_t const lag = RATE * 7 / 1000;
    for (size_t i = lag; i < x.size(); ++i) y[i] = 0.8f * x[i - lag];
    return y;
  }
};

void feedBlock(PluginSession& s, const BenchSignal& sig, Layout layout, size_t& pos) {
  for (uint32_t f = 0; f < BLOCK; ++f, pos = (pos + 1) % sig.left.size()) {
    s.input(0)[f] = sig.left[pos];
    if (layout != Layout::Mono) s.input(1)[f] = layout == Layout::StereoSame ? sig.left[pos] : sig.right[pos];
  }
}

Figures measure(std::shared_ptr<const r318host::Module> module, const Row& row, const BenchSignal& sig,
                double seconds) {
  PluginSession s(std::move(module));
  std::vector<std::string> params = row.params;
  params.push_back(std::string("Oversampling (distortion)=") + row.oversampling);
  s.setParameters(s.resolve(params));
  s.activate(RATE, row.layout == Layout::Mono ? 1 : 2, BLOCK);
  size_t pos = 0;
  for (int b = 0; b < WARM_UP_SECONDS * RATE / BLOCK; ++b) {
    feedBlock(s, sig, row.layout, pos);
    s.process();
  }
  int const blocks = static_cast<int>(seconds * RATE / BLOCK);
  double wall = 0, cpu = 0;
  for (int b = 0; b < blocks; ++b) {
    feedBlock(s, sig, row.layout, pos);
    auto const t0 = std::chrono::steady_clock::now();
    double const c0 = cpuSeconds();
    s.process();
    cpu += cpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double const audio = blocks * double(BLOCK) / RATE;
  return {cpu > 0 ? audio / cpu : 0, wall > 0 ? audio / wall : 0, 100.0 * cpu / audio};
}

double parseSeconds(const std::string& text) {
  char* end = nullptr;
  double const v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v >= 0.1 && v <= 600))
    throw CliError("--seconds needs a number from 0.1 to 600, not \"" + text + "\"");
  return v;
}

int runBench(const Args& args) {
  double seconds = DEFAULT_SECONDS;
  std::string plugin, against;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (!arg.positional && arg.name == "--seconds")
      seconds = parseSeconds(cursor.valueOf(arg));
    else if (!arg.positional && arg.name == "--plugin")
      plugin = cursor.valueOf(arg);
    else if (!arg.positional && arg.name == "--against")
      against = cursor.valueOf(arg);
    else
      throw CliError("unexpected argument \"" + arg.text + "\" (usage: r318 " + USAGE + ")");
  }
  auto const module = std::make_shared<const r318host::Module>(plugin.empty() ? defaultModulePath() : plugin);
  std::shared_ptr<const r318host::Module> const other =
      against.empty() ? nullptr : std::make_shared<const r318host::Module>(against);
  BenchSignal const signal;
  std::printf("Whole plug-in through its CLAP entry: %u-frame blocks at %d Hz, %.1f s of guitar per row\n", BLOCK, RATE,
              seconds);
  std::printf("%-10s  %-12s  %-28s  %15s  %16s  %14s", "setting", "oversampling", "channels", "real time (CPU)",
              "real time (wall)", "CPU (one core)");
  if (other) std::printf("  %17s  %9s", "--against (CPU)", "speed-up");
  std::printf("\n");
  for (const char* os : {"1x", "2x", "4x"})
    for (const auto& [name, params] :
         {std::pair<const char*, std::vector<std::string>>{"default", {}}, {"high gain", highGainPreset().params}})
      for (Layout layout : {Layout::Mono, Layout::StereoSame, Layout::StereoDifferent}) {
        Row const row{name, params, os, layout};
        Figures const f = measure(module, row, signal, seconds);
        std::printf("%-10s  %-12s  %-28s  %14.1fx  %15.1fx  %12.1f %%", name, os, layoutName(layout), f.realTimeCpu,
                    f.realTimeWall, f.cpuPercent);
        if (other) {
          Figures const g = measure(other, row, signal, seconds);
          std::printf("  %16.1fx  %8.2fx", g.realTimeCpu, g.realTimeCpu > 0 ? f.realTimeCpu / g.realTimeCpu : 0.0);
        }
        std::printf("\n");
        std::fflush(stdout);
      }
  return 0;
}

constexpr const char* HELP =
    "Times the whole plug-in through its CLAP entry on a synthetic guitar, for every oversampling setting,\n"
    "mono and stereo, and prints each row's real-time factor and CPU load.\n"
    "  --seconds S     seconds of guitar per row (default 5, 0.1 to 600)\n"
    "  --plugin FILE   the CLAP module to time (default: the one built with this program)\n"
    "  --against FILE  a second module timed in turns with the first, e.g. the reference engine's twin\n";

const Registration reg{"bench", USAGE, "measure the plug-in's real-time factor and CPU load", runBench, HELP};

}  // namespace
}  // namespace r318cli
