#pragma once
// The LV2 face's use of the module's own clap_entry, counted with every other face's use of it.
//
// LV2 hosts unload a plug-in's library with its last instance. The module's process-wide caches (settled
// amplifiers, the editor's display registry) are made to live until the process ends, as they do in CLAP
// hosts, which keep a module loaded: so the first use here keeps the library loaded for good. Unloading it
// would leak the caches each time, and a host that loads it again would build them again.
namespace r318lv2 {

// [main-thread] False when the entry's init refuses.
bool acquireOwnEntry();
// [main-thread] Ends one use.
void releaseOwnEntry();

}  // namespace r318lv2
