// The module's VST3 entry points, next to clap_entry in the same file. They reach the plug-in through that
// entry alone: ModuleEntry and ModuleExit hold one use of it for the VST3 face, GetPluginFactory hands out
// the factory whose adapters speak CLAP to it.
#include <clap/entry.h>
#include <pluginterfaces/base/fplatform.h>

#include "face/EntryUse.h"
#include "vst3/Factory.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

// Hosts call ModuleEntry once; the flag also covers one that asks for the factory first, or only.
bool holdsEntry = false;

bool holdEntry() {
  if (!holdsEntry) holdsEntry = r318face::acquireEntry(clap_entry, r318face::pathOfModuleHolding(&clap_entry).c_str());
  return holdsEntry;
}

}  // namespace

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  static r318vst3::Factory factory(clap_entry);
  return holdEntry() ? &factory : nullptr;
}

SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return holdEntry(); }

SMTG_EXPORT_SYMBOL bool ModuleExit() {
  if (holdsEntry) r318face::releaseEntry(clap_entry);
  holdsEntry = false;
  return true;
}

}  // extern "C"
