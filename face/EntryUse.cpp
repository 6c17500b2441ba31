#include "face/EntryUse.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace r318face {

namespace {

struct Uses {
  std::mutex mutex;
  std::map<const clap_plugin_entry_t*, int> count;
};

Uses& uses() {
  static Uses u;
  return u;
}

}  // namespace

bool acquireEntry(const clap_plugin_entry_t& entry, const char* path) {
  Uses& u = uses();
  std::lock_guard<std::mutex> lock(u.mutex);
  int& n = u.count[&entry];
  if (n == 0 && !(entry.init && entry.init(path ? path : ""))) {
    u.count.erase(&entry);
    return false;
  }
  ++n;
  return true;
}

void releaseEntry(const clap_plugin_entry_t& entry) {
  Uses& u = uses();
  std::lock_guard<std::mutex> lock(u.mutex);
  auto it = u.count.find(&entry);
  if (it == u.count.end()) return;
  if (--it->second > 0) return;
  u.count.erase(it);
  if (entry.deinit) entry.deinit();
}

std::string pathOfModuleHolding(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace r318face
