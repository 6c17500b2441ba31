#pragma once
// Shared set-up for the plug-in tests: the built module, loaded once per test program, and a fresh
// host and instance per test.
#include <gtest/gtest.h>

#include <memory>

#include "tools/host/r318host.h"

namespace r318test {

inline const r318host::Module& module() {
  static r318host::Module m(R318_MODULE_PATH);
  return m;
}

class PluginTest : public ::testing::Test {
 protected:
  r318host::Host host;
  std::unique_ptr<r318host::Instance> inst = std::make_unique<r318host::Instance>(module(), host);
  const clap_plugin_t* plugin() const { return inst->plugin(); }
};

}  // namespace r318test
