// r318 demo [DIR]: plays the built-in guitar riff through three settings of the amplifier and writes the DI
// signal and the three renders into DIR.
#include <cstdio>
#include <filesystem>

#include "tools/r318/Command.h"
#include "tools/r318/DemoRiff.h"
#include "tools/r318/Interrupt.h"
#include "tools/r318/Presets.h"
#include "tools/r318/ProgressBar.h"
#include "tools/r318/Rendering.h"

namespace r318cli {
namespace {

constexpr int DEMO_RATE = 48000;
constexpr const char* DEFAULT_DIR = "out";
constexpr const char* USAGE = "demo [DIR] [--plugin FILE]";

struct DemoOptions {
  std::string dir = DEFAULT_DIR;
  std::string plugin;
};

DemoOptions parseDemoOptions(const Args& args) {
  DemoOptions o;
  bool haveDir = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--plugin" && i + 1 < args.size()) {
      o.plugin = args[++i];
    } else if (args[i].rfind("--plugin=", 0) == 0) {
      o.plugin = args[i].substr(9);
    } else if (!haveDir && !args[i].empty() && args[i][0] != '-') {
      o.dir = args[i];
      haveDir = true;
    } else {
      throw CliError("unexpected argument \"" + args[i] + "\" (usage: r318 " + USAGE + ")");
    }
  }
  return o;
}

std::string writeDi(const std::filesystem::path& dir) {
  std::vector<float> const di = demoGuitar(DEMO_RATE);
  std::string const path = (dir / "di.wav").string();
  WavWriter writer(path, 1, DEMO_RATE, SampleFormat::Float);
  writer.write(di.data(), static_cast<int64_t>(di.size()));
  writer.commit();
  std::printf("DI signal  %s  (%.1f s at %d Hz, plucked-string riff, peak %.2f)\n", path.c_str(), DEMO_SECONDS,
              DEMO_RATE, DEMO_PEAK);
  return path;
}

int runDemo(const Args& args) {
  DemoOptions const o = parseDemoOptions(args);
  std::filesystem::path const dir(o.dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw CliError(o.dir + ": cannot create the folder (" + ec.message() + ")");
  catchInterrupts();
  std::string const di = writeDi(dir);
  std::string const module = o.plugin.empty() ? defaultModulePath() : o.plugin;
  for (const Preset& preset : demoPresets()) {
    RenderJob const job{di, (dir / preset.fileName).string(), module, preset.params, "", DEFAULT_BLOCK,
                        SampleFormat::Float};
    RenderResult r;
    {
      ProgressBar bar(preset.name);
      r = renderFile(job, [&](double f, double tail) { bar.show(f, tail); }, interruptRequested);
    }
    std::printf("%-26s %s  (%.1f s, rendered at %.1fx real time)\n", preset.name, job.output.c_str(),
                r.outputFrames / double(r.rate), r.realTimeFactor());
    std::fflush(stdout);
  }
  return 0;
}

const Registration reg{"demo", USAGE, "render the built-in guitar riff through three amp settings into DIR (./out)",
                       runDemo};

}  // namespace
}  // namespace r318cli
