#include "tools/host/Module.h"

#include <dlfcn.h>

#include <stdexcept>

namespace r318host {

Module::Module(const std::string& path) : path_(path) {
  // RTLD_NODELETE: like most hosts, keep the code mapped after closing, so that process-wide caches
  // inside the module stay valid (and reachable for leak checkers) until the process ends.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
  if (!entry_) {
    dlclose(handle_);
    throw std::runtime_error(path + " is not a CLAP module (no clap_entry)");
  }
  if (!entry_->init(path.c_str())) {
    dlclose(handle_);
    throw std::runtime_error(path + ": clap_entry.init failed");
  }
}

Module::~Module() {
  entry_->deinit();
  dlclose(handle_);
}

const clap_plugin_factory_t* Module::factory() const {
  return static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

const clap_plugin_descriptor_t* Module::descriptor(uint32_t index) const {
  const clap_plugin_factory_t* f = factory();
  return f ? f->get_plugin_descriptor(f, index) : nullptr;
}

}  // namespace r318host
