#pragma once
// The module's clap_entry is shared by every face in the process: the first use initialises it with the
// module's path, the last release deinitialises it, as CLAP asks of a host.
#include <string>

#include <clap/entry.h>

namespace r318face {

// [main-thread] False when the entry's init refuses; the use is then not counted.
bool acquireEntry(const clap_plugin_entry_t& entry, const char* path);
// [main-thread] Ends one counted use.
void releaseEntry(const clap_plugin_entry_t& entry);

// The file of the shared object that holds `address` (a symbol of the module), or "" when unknown.
std::string pathOfModuleHolding(const void* address);

}  // namespace r318face
