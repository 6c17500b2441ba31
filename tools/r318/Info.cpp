// r318 info [MODULE]: what the module shows a host: descriptor, extensions, ports, latency, parameters.
#include <cstdio>

#include "tools/host/r318host.h"
#include "tools/r318/ArgCursor.h"
#include "tools/r318/Command.h"

namespace r318cli {

namespace {

const char* const KNOWN_EXTENSIONS[] = {
    "clap.gui",
    "clap.timer-support",
    "clap.latency",
    "clap.params",
    "clap.audio-ports",
    "clap.configurable-audio-ports/1",
    "clap.configurable-audio-ports.draft1",
    "clap.state",
    "clap.note-ports",
    "clap.tail",
    "clap.render",
    "clap.thread-pool",
    "clap.voice-info",
    "clap.preset-load/2",
    "clap.preset-load.draft/2",
};

const char* orEmpty(const char* s) { return s ? s : "(null)"; }

void printDescriptor(const clap_plugin_descriptor_t& d) {
  std::printf("Plug-in\n");
  std::printf("  id           %s\n", orEmpty(d.id));
  std::printf("  name         %s\n", orEmpty(d.name));
  std::printf("  vendor       %s\n", orEmpty(d.vendor));
  std::printf("  version      %s\n", orEmpty(d.version));
  std::printf("  CLAP         %u.%u.%u\n", d.clap_version.major, d.clap_version.minor, d.clap_version.revision);
  std::printf("  description  %s\n", orEmpty(d.description));
  std::printf("  features    ");
  for (const char* const* f = d.features; f && *f; ++f) std::printf(" %s", *f);
  std::printf("\n");
}

void printExtensions(const r318host::Instance& inst) {
  std::printf("Extensions offered\n");
  for (const char* id : KNOWN_EXTENSIONS)
    if (inst.extension(id)) std::printf("  %s\n", id);
}

void printPorts(const r318host::Instance& inst) {
  std::printf("Audio ports\n");
  if (!inst.ports) return;
  for (bool input : {true, false}) {
    const uint32_t n = inst.ports->count(inst.plugin(), input);
    for (uint32_t i = 0; i < n; ++i) {
      clap_audio_port_info_t info{};
      if (!inst.ports->get(inst.plugin(), i, input, &info)) continue;
      std::printf("  %-6s %u: \"%s\", %u channel%s (%s)%s\n", input ? "input" : "output", i, info.name,
                  info.channel_count, info.channel_count == 1 ? "" : "s", orEmpty(info.port_type),
                  info.flags & CLAP_AUDIO_PORT_IS_MAIN ? ", main" : "");
    }
  }
}

void printParameters(const r318host::Instance& inst) {
  if (!inst.params) return;
  const uint32_t n = inst.params->count(inst.plugin());
  std::printf("Parameters (%u)\n", n);
  std::printf("  %3s  %-48s %9s %9s %9s  %s\n", "id", "name", "min", "max", "default", "default as text");
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info_t info{};
    if (!inst.params->get_info(inst.plugin(), i, &info)) continue;
    const bool stepped = info.flags & CLAP_PARAM_IS_STEPPED;
    std::printf("  %3u  %-48s %9g %9g %9g  %s%s\n", info.id, info.name, info.min_value, info.max_value,
                info.default_value, inst.text(info.id, info.default_value).c_str(), stepped ? "  [stepped]" : "");
  }
}

int runInfo(const Args& args) {
  std::string path;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (!arg.positional || !path.empty())
      throw CliError("unexpected argument \"" + arg.text + "\" (usage: r318 info [MODULE])");
    path = arg.text;
  }
  if (path.empty()) path = defaultModulePath();
  r318host::Module module(path);
  std::printf("Module       %s\n", path.c_str());
  const clap_plugin_factory_t* factory = module.factory();
  if (!factory) throw std::runtime_error("no plug-in factory");
  const uint32_t count = factory->get_plugin_count(factory);
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor_t* d = module.descriptor(i);
    if (!d) continue;
    printDescriptor(*d);
    r318host::Host host;
    r318host::Instance inst(module, host, d->id);
    printExtensions(inst);
    printPorts(inst);
    if (inst.latency && inst.activate(48000.0, 1, 256)) {
      std::printf("Latency      %u samples (at 48000 Hz)\n", inst.latency->get(inst.plugin()));
      inst.deactivate();
    }
    printParameters(inst);
  }
  return 0;
}

constexpr const char* HELP =
    "  MODULE          the CLAP module to describe (default: the one built with this program, else the\n"
    "                  installed one)\n";

const Registration reg{"info", "info [MODULE]", "print the plug-in's descriptor, ports, latency and parameters",
                       runInfo, HELP};

}  // namespace

}  // namespace r318cli
