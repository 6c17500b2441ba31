#pragma once
// A CLAP module opened with dlopen: finds clap_entry, calls init on open and deinit on close.
#include <string>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

namespace r318host {

class Module {
 public:
  // Throws std::runtime_error with the loader's message when the file cannot be opened or has no entry.
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& path() const { return path_; }
  const clap_plugin_entry_t& entry() const { return *entry_; }
  // The plug-in factory, or null when the module offers none.
  const clap_plugin_factory_t* factory() const;
  // Descriptor `index` of the factory, or null.
  const clap_plugin_descriptor_t* descriptor(uint32_t index = 0) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
};

}  // namespace r318host
