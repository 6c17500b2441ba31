// The host's render mode (clap.render): an offline render is never reset by the gap rule, however long the
// host takes between blocks, so a bounce does not depend on how busy the machine was.
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

// [main-thread] The plug-in runs as fast or as slowly as it is called.
bool render_hard_realtime(const clap_plugin_t*) { return false; }

// [main-thread] Read by the next block's gap check.
bool render_set(const clap_plugin_t* plugin, clap_plugin_render_mode mode) {
  if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
  Plugin::from(plugin)->shared.offline = mode == CLAP_RENDER_OFFLINE;
  return true;
}

}  // namespace

const clap_plugin_render_t EXT_RENDER = {render_hard_realtime, render_set};

}  // namespace r318
