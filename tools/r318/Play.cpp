// r318 play: the amplifier as a program of its own, live on a JACK server or on PipeWire's JACK layer: the
// guitar in, the amplifier's stereo output out, the editor in a window of its own, and the settings remembered
// between runs.
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <clap/ext/timer-support.h>

#include "tools/r318/Command.h"
#include "tools/r318/PresetArgs.h"
#include "tools/r318/Interrupt.h"
#include "tools/r318/JackClient.h"
#include "tools/r318/LivePlugin.h"
#include "tools/r318/PlayOptions.h"
#include "tools/r318/PluginSession.h"
#include "tools/r318/RememberedState.h"
#include "tools/r318/EditorWindow.h"

namespace r318cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* USAGE =
    "play [--preset KEY|FILE] [-p NAME=VALUE ...] [--state FILE] [--ir FILE] [--in PORT] [--out PORT ...] "
    "[--no-editor] [--plugin FILE]";

constexpr const char* HELP =
    "Plays the amplifier live as a JACK client (a JACK server, or PipeWire through `pw-jack`): one input, a\n"
    "stereo output, at the server's rate and block size, with the editor in a window of its own. Ctrl-C or\n"
    "closing the window stops. The settings are saved every few seconds and on exit, and come back at the next\n"
    "start (in $XDG_CONFIG_HOME/r318, else ~/.config/r318, one file per JACK client name).\n"
    "  --preset KEY|FILE  load a factory preset (see `r318 presets`) or a user preset file on top of the\n"
    "                  remembered settings, before the -p settings\n"
    "  -p NAME=VALUE   set a parameter by its name or id (see `r318 info`) on top of the remembered settings\n"
    "  --state FILE    start from this saved state instead of the remembered settings (FILE is only read)\n"
    "  --ir FILE       play this cabinet impulse response in place of the loudspeaker (kept with the settings)\n"
    "  --in PORT       the port to listen to (default: the first capture port of the sound card); none: no port\n"
    "  --out PORT      the port for the left output, a second --out for the right one (default: the first two\n"
    "                  playback ports of the sound card); none: no port\n"
    "  --no-editor     play without the editor's window\n"
    "  --list-ports    list the ports r318 can listen to and play into, and stop\n"
    "  --plugin FILE   the CLAP module to use (default: the one built with this program)\n";

constexpr const char* CLIENT_NAME = "r318";
constexpr double SAVE_EVERY_SECONDS = 5;
constexpr double REPORT_EVERY_SECONDS = 1;  // xrun and bad-sample reports, at most this often
constexpr int LONGEST_WAIT_MS = 10;

int listPorts() {
  JackClient client(std::string(CLIENT_NAME) + "-ports");
  std::printf("r318 can listen to (--in PORT):\n");
  for (const std::string& port : client.ports(false)) std::printf("  %s\n", port.c_str());
  std::printf("r318 can play into (--out PORT):\n");
  for (const std::string& port : client.ports(true)) std::printf("  %s\n", port.c_str());
  return 0;
}

// Connects the ports as the options say and describes the connections, one line for the input and one for the
// outputs.
std::vector<std::string> connectPorts(JackClient& jack, const PlayOptions& o) {
  std::vector<std::string> lines;
  std::vector<std::string> sources = o.in.names, destinations = o.out.names;
  if (o.in.kind == PortChoice::Kind::Default) sources = jack.physicalPorts(false);
  if (o.out.kind == PortChoice::Kind::Default) destinations = jack.physicalPorts(true);
  if (sources.empty()) {
    lines.push_back("input:   not connected");
  } else {
    jack.connectInput(sources.front());
    lines.push_back("input:   " + sources.front() + " -> " + jack.inputName());
  }
  std::string outputs;
  for (int side = 0; side < 2 && side < static_cast<int>(destinations.size()); ++side) {
    jack.connectOutput(side, destinations[side]);
    outputs += (side ? ", " : "") + jack.outputName(side) + " -> " + destinations[side];
  }
  lines.push_back("outputs: " + (outputs.empty() ? "not connected" : outputs));
  return lines;
}

// The settings to start from: the state file given, else the remembered ones; then the -p settings on top.
void restoreSettings(PluginSession& session, const PlayOptions& o, RememberedState* remembered,
                     const std::vector<ParamSetting>& settings) {
  if (!o.stateFile.empty()) {
    session.loadStateFile(o.stateFile);
  } else if (remembered) {
    RememberedState::Recall const recall = remembered->recall();
    if (!recall.notice.empty()) std::fprintf(stderr, "r318 play: %s\n", recall.notice.c_str());
    if (recall.text) session.loadState(*recall.text, remembered->file().string());
  }
  if (!o.ir.empty()) session.loadResponse(o.ir);
  session.setParameters(settings);
}

// [main-thread] The loop while playing: the host services the plug-in asked for (main-thread callbacks,
// timers, parameter flushes), the editor's window, the server's changes and the saving of the settings.
class Player {
 public:
  Player(PluginSession& session, LivePlugin& live, JackClient& jack, RememberedState* remembered)
      : session_(session), live_(live), jack_(jack), remembered_(remembered) {}

  // True when the editor's window is open; otherwise says why not, in one line.
  bool showEditor(const std::string& title) {
    try {
      editor_ = std::make_unique<EditorWindow>(session_.instance(), session_.host(), title);
      return true;
    } catch (const CliError& e) {
      std::fprintf(stderr, "r318 play: no editor: %s; playing on without it\n", e.what());
      return false;
    }
  }

  // Runs until Ctrl-C, the editor's window closing or the server going away; returns the exit code.
  int run() {
    auto nextSave = Clock::now() + seconds(SAVE_EVERY_SECONDS);
    while (!interruptRequested() && !jack_.serverGone() && !live_.refused() && editorOpen()) {
      serveHost();
      try {
        if (live_.follow(jack_.sampleRate(), jack_.blockFrames())) announceRestart();
      } catch (const CliError& e) {
        failure_ = e.what();
        break;
      }
      report();
      if (Clock::now() >= nextSave) {
        save();
        nextSave = Clock::now() + seconds(SAVE_EVERY_SECONDS);
      }
      wait();
    }
    return finish();
  }

 private:
  static Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  bool editorOpen() {
    if (editor_ && !editor_->pump()) return false;
    return true;
  }

  // Main-thread callbacks, due timers, and a parameter flush while no block runs to carry the editor's edits.
  void serveHost() {
    r318host::Instance& instance = session_.instance();
    r318host::Host& host = session_.host();
    instance.pumpMainThread();
    auto const now = Clock::now();
    for (const r318host::Host::Timer& t : host.timers()) {
      auto const due = timerDue_.try_emplace(t.id, now).first;
      if (now < due->second) continue;
      due->second = now + std::chrono::milliseconds(t.periodMs);
      if (auto* timer = static_cast<const clap_plugin_timer_support_t*>(instance.extension(CLAP_EXT_TIMER_SUPPORT)))
        timer->on_timer(instance.plugin(), t.id);
    }
    int const flushes = host.flushRequests.load();
    if (flushes != flushesServed_ && !live_.active())
      instance.flush(r318host::emptyInputEvents(), r318host::discardingOutputEvents());
    flushesServed_ = flushes;
  }

  void announceRestart() {
    jack_.announceLatency();
    std::printf("r318 play: the server now runs at %.0f Hz with blocks of %u frames; the amplifier restarted\n",
                live_.rate(), live_.maxFrames());
    std::fflush(stdout);
  }

  void report() {
    auto const now = Clock::now();
    if (now < nextReport_) return;
    int64_t const xruns = jack_.xruns(), bad = live_.nonFiniteSamples();
    if (xruns != xrunsReported_)
      std::printf("r318 play: %lld xrun%s so far\n", static_cast<long long>(xruns), xruns == 1 ? "" : "s");
    if (bad != badReported_)
      std::fprintf(stderr, "r318 play: warning: %lld NaN or infinite samples so far, played as silence\n",
                   static_cast<long long>(bad));
    if (xruns != xrunsReported_ || bad != badReported_) {
      std::fflush(stdout);
      nextReport_ = now + seconds(REPORT_EVERY_SECONDS);
    }
    xrunsReported_ = xruns;
    badReported_ = bad;
  }

  void save() {
    if (!remembered_) return;
    try {
      if (auto const text = session_.saveState()) remembered_->remember(*text);
      saveFailed_ = false;
    } catch (const CliError& e) {
      if (!saveFailed_) std::fprintf(stderr, "r318 play: cannot save the settings: %s\n", e.what());
      saveFailed_ = true;
    }
  }

  // Sleeps until the editor's window has events or the longest wait has passed, which is short enough for
  // the editor's timer.
  void wait() {
    pollfd fds[1] = {};
    int count = 0;
    if (editor_) fds[count++] = {editor_->connection(), POLLIN, 0};
    ::poll(fds, static_cast<nfds_t>(count), LONGEST_WAIT_MS);
  }

  int finish() {
    editor_.reset();
    live_.stop();
    save();
    std::string const where = remembered_ && remembered_->enabled() && !saveFailed_
                                  ? "; the settings are saved in " + remembered_->file().string()
                                  : "";
    if (failure_.empty() && live_.refused()) failure_ = "the plug-in refused to start processing";
    if (failure_.empty() && jack_.serverGone()) failure_ = "the JACK server went away";
    if (!failure_.empty()) {
      std::fprintf(stderr, "r318 play: %s%s\n", failure_.c_str(), where.c_str());
      return 1;
    }
    std::printf("r318 play: stopped%s\n", where.c_str());
    return 0;
  }

  PluginSession& session_;
  LivePlugin& live_;
  JackClient& jack_;
  RememberedState* remembered_;
  std::unique_ptr<EditorWindow> editor_;
  std::map<clap_id, Clock::time_point> timerDue_;
  int flushesServed_ = 0;
  int64_t xrunsReported_ = 0, badReported_ = 0;
  Clock::time_point nextReport_{};
  bool saveFailed_ = false;
  std::string failure_;  // why the run ended early, for the user
};

int runPlay(const Args& args) {
  PlayOptions const o = parsePlayOptions(args);
  if (o.listPorts) return listPorts();
  catchInterrupts();

  // The audio server's thread runs the plug-in and must not wait on threads of ours: no thread pool.
  PluginSession session(o.plugin.empty() ? defaultModulePath() : o.plugin, PluginSession::Pool::none);
  std::vector<ParamSetting> const settings = session.resolve(withPreset(o.preset, o.params));
  JackClient jack(CLIENT_NAME);
  std::optional<RememberedState> remembered;
  if (auto const folder = settingsFolder([](const char* name) { return std::getenv(name); }))
    remembered.emplace(*folder / (jack.name() + ".state"));
  else
    std::fprintf(stderr, "r318 play: no home folder, so the settings are not remembered\n");
  restoreSettings(session, o, remembered ? &*remembered : nullptr, settings);

  LivePlugin live(session);
  live.start(jack.sampleRate(), jack.blockFrames());
  jack.activate(live);
  std::vector<std::string> const connections = connectPorts(jack, o);

  Player player(session, live, jack, remembered ? &*remembered : nullptr);
  const clap_plugin_descriptor_t* descriptor = session.instance().plugin()->desc;
  std::string const title = descriptor && descriptor->name ? descriptor->name : "r318";
  bool const editor = o.editor && player.showEditor(title);
  std::printf("r318 play: %s as JACK client \"%s\", %.0f Hz, blocks of %u frames (%.1f ms), latency %u samples\n",
              title.c_str(), jack.name().c_str(), live.rate(), live.maxFrames(),
              1000.0 * live.maxFrames() / live.rate(), live.latency());
  for (const std::string& line : connections) std::printf("  %s\n", line.c_str());
  if (remembered) std::printf("  settings: %s\n", remembered->file().c_str());
  std::printf("Ctrl-C%s stops.\n", editor ? " or closing the window" : "");
  std::fflush(stdout);
  return player.run();
}

const Registration reg{"play", USAGE, "play the amplifier live on JACK or PipeWire, with its editor", runPlay, HELP};

}  // namespace
}  // namespace r318cli
