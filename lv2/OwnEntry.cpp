#include "lv2/OwnEntry.h"

#include <dlfcn.h>

#include <clap/entry.h>
#include <string>

#include "face/EntryUse.h"

namespace r318lv2 {

bool acquireOwnEntry() {
  const std::string path = r318face::pathOfModuleHolding(&clap_entry);
  // RTLD_NOLOAD | RTLD_NODELETE: no second copy, only the mark that keeps the loaded one; never closed.
  static const bool kept = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  (void)kept;
  return r318face::acquireEntry(clap_entry, path.c_str());
}

void releaseOwnEntry() { r318face::releaseEntry(clap_entry); }

}  // namespace r318lv2
