// r318 demo [DIR]: plays the built-in guitar riff through three factory presets of the amplifier and writes the
// DI signal and the three renders into DIR, saying each preset's settings.
#include <cstdio>
#include <filesystem>

#include "tools/r318/ArgCursor.h"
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
// The "software" text of the demo's files: what tells them from a user's files of the same name.
constexpr const char* DEMO_SOFTWARE = "r318 demo";

struct DemoOptions {
  std::string dir = DEFAULT_DIR;
  std::string plugin;
};

DemoOptions parseDemoOptions(const Args& args) {
  DemoOptions o;
  bool haveDir = false;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (!arg.positional && arg.name == "--plugin") {
      o.plugin = cursor.valueOf(arg);
    } else if (arg.positional && !haveDir) {
      o.dir = arg.text;
      haveDir = true;
    } else {
      throw CliError("unexpected argument \"" + arg.text + "\" (usage: r318 " + USAGE + ")");
    }
  }
  return o;
}

std::string writeDi(const std::filesystem::path& dir) {
  std::vector<float> const di = demoGuitar(DEMO_RATE);
  std::string const path = (dir / "di.wav").string();
  WavWriter writer(path, 1, DEMO_RATE, SampleFormat::Float);
  writer.setSoftware(DEMO_SOFTWARE);
  writer.write(di.data(), static_cast<int64_t>(di.size()));
  writer.commit();
  std::printf("DI signal  %s  (%.1f s at %d Hz, plucked-string riff, peak %.2f)\n", path.c_str(), DEMO_SECONDS,
              DEMO_RATE, DEMO_PEAK);
  return path;
}

// The demo replaces the files of an earlier demo and nothing else: not a recording that is called di.wav.
void checkReplaceable(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  std::string software;
  try {
    software = WavReader(file.string()).software();
  } catch (const CliError&) {
  }
  if (software.rfind(DEMO_SOFTWARE, 0) != 0)  // libsndfile adds its own name and version
    throw CliError(file.string() +
                   ": is not a file of an earlier demo and stays as it is (move it, or give the "
                   "demo another folder)");
}

// The settings under the preset's line, as -p arguments, so a listener can take them over.
void printSettings(const Preset& preset) {
  std::string line = "  ";
  for (const std::string& p : preset.params) line += " -p \"" + p + "\"";
  std::printf("%s\n", line.c_str());
}

int runDemo(const Args& args) {
  DemoOptions const o = parseDemoOptions(args);
  std::filesystem::path const dir(o.dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw CliError(o.dir + ": cannot create the folder (" + ec.message() + ")");
  checkReplaceable(dir / "di.wav");
  for (const Preset& preset : demoPresets()) checkReplaceable(dir / preset.fileName);
  catchInterrupts();
  std::string const di = writeDi(dir);
  std::string const module = o.plugin.empty() ? defaultModulePath() : o.plugin;
  for (const Preset& preset : demoPresets()) {
    RenderJob const job{di,
                        (dir / preset.fileName).string(),
                        module,
                        preset.params,
                        "",
                        DEFAULT_BLOCK,
                        SampleFormat::Float,
                        DEMO_SOFTWARE,
                        ""};
    RenderResult r;
    {
      ProgressBar bar(preset.name);
      r = renderFile(
          job, [&](double f, double tail) { bar.show(f, tail); }, interruptRequested);
    }
    std::printf("%-26s %s  (%.1f s, rendered at %.1fx real time)\n", preset.name.c_str(), job.output.c_str(),
                r.outputFrames / double(r.rate), r.realTimeFactor());
    printSettings(preset);
    std::fflush(stdout);
  }
  return 0;
}

constexpr const char* HELP =
    "Writes a 20 s plucked-guitar riff (di.wav) into DIR and re-amps it through three factory presets (see\n"
    "`r318 presets`): clean-a, crunch-b-reverb and high-gain-b-speaker, each into KEY.wav, and prints their\n"
    "settings. It replaces the files of an earlier demo only, never a file of yours of the same name.\n"
    "  DIR             the folder to write into (default: ./out, created when missing)\n"
    "  --plugin FILE   the CLAP module to use (default: the one built with this program)\n";

const Registration reg{"demo", USAGE, "render the built-in guitar riff through three factory presets into DIR (./out)",
                       runDemo, HELP};

}  // namespace
}  // namespace r318cli
