// r318-lv2-bundle MODULE BUNDLE_DIR BINARY: writes the Turtle files of the LV2 bundle into BUNDLE_DIR, for a
// copy of MODULE that lies there under the file name BINARY. Everything comes from what MODULE reports
// through its CLAP entry, so the description can never drift from the plug-in.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/lv2bundle/PluginFacts.h"
#include "tools/lv2bundle/Turtle.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: r318-lv2-bundle MODULE BUNDLE_DIR BINARY\n");
    return 2;
  }
  try {
    const r318lv2bundle::PluginFacts facts = r318lv2bundle::readFacts(argv[1]);
    const std::string dir = argv[2];
    const r318lv2bundle::BundleFiles files{argv[3], stem(argv[3]) + ".ttl", "presets.ttl"};
    writeFile(dir + "/manifest.ttl", r318lv2bundle::manifestTurtle(facts, files));
    writeFile(dir + "/" + files.description, r318lv2bundle::descriptionTurtle(facts));
    writeFile(dir + "/" + files.presets, r318lv2bundle::presetsTurtle(facts));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "r318-lv2-bundle: %s\n", e.what());
    return 1;
  }
  return 0;
}
