#pragma once
// What the LV2 adapter asks of hosts and offers them, listed once: the adapter answers exactly these, and the
// generated description declares exactly these.
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace r318lv2 {

// The plug-in runs without any feature; state needs urid:map, the host's worker, when offered, carries
// the plug-in's requests for a main-thread call, and its log hears why a cabinet response did not load.
inline constexpr const char* PLUGIN_OPTIONAL_FEATURES[] = {LV2_URID__map, LV2_WORKER__schedule, LV2_LOG__log};
inline constexpr const char* PLUGIN_EXTENSION_DATA[] = {LV2_STATE__interface, LV2_WORKER__interface};

// The editor lives on the host's idle calls. Without a parent it opens a window of its own; without
// instance access it edits a private copy of the plug-in.
inline constexpr const char* EDITOR_REQUIRED_FEATURES[] = {LV2_UI__idleInterface};
inline constexpr const char* EDITOR_OPTIONAL_FEATURES[] = {LV2_UI__parent, LV2_UI__resize, LV2_UI__touch,
                                                           LV2_INSTANCE_ACCESS_URI};
inline constexpr const char* EDITOR_EXTENSION_DATA[] = {LV2_UI__idleInterface, LV2_UI__resize};

}  // namespace r318lv2
