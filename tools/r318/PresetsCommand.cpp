// r318 presets: the factory presets by category (key, name, description) and the presets in the user's folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"
#include "plugin/UserPresetFile.h"
#include "tools/r318/ArgCursor.h"
#include "tools/r318/Command.h"

namespace r318cli {
namespace {

constexpr const char* USAGE = "presets [--settings]";

void printFactoryPresets(bool settings) {
  std::vector<std::string> categories;
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    const std::string category = r318::factoryPreset(i).category;
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) categories.push_back(category);
  }
  for (const std::string& category : categories) {
    std::printf("%s\n", category.c_str());
    for (int i = 0; i < r318::factoryPresetCount(); ++i) {
      const r318::FactoryPreset& p = r318::factoryPreset(i);
      if (category != p.category) continue;
      std::printf("  %-20s %-20s %s\n", p.key, p.name, p.description);
      if (!settings) continue;
      std::string line = "   ";
      for (const char* const* s = p.settings; *s; ++s) line += std::string(" -p \"") + *s + "\"";
      std::printf("%s\n", line.c_str());
    }
  }
}

// The user's preset files by file name; a damaged one is named with what is wrong and skipped.
void printUserPresets() {
  const std::string folder = r318::userPresetFolder();
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  if (!folder.empty())
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().extension() == std::string(".") + r318::USER_PRESET_EXTENSION) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::printf("\nUser presets (%s): %zu\n", folder.empty() ? "no home folder" : folder.c_str(), files.size());
  for (const auto& file : files) {
    r318::UserPreset preset;
    std::string error;
    if (r318::readUserPresetFile(file.string(), preset, error))
      std::printf("  %-41s %s\n", file.string().c_str(), preset.name.c_str());
    else
      std::fprintf(stderr, "r318 presets: skipped %s\n", error.c_str());
  }
}

int runPresets(const Args& args) {
  bool settings = false;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (arg.positional || arg.name != "--settings")
      throw CliError("unexpected argument \"" + arg.text + "\" (usage: r318 " + USAGE + ")");
    ArgCursor::noValue(arg);
    settings = true;
  }
  printFactoryPresets(settings);
  printUserPresets();
  return 0;
}

constexpr const char* HELP =
    "Lists the factory presets by category, each with its key, name and description, then the user presets\n"
    "(files NAME.r318preset in $XDG_DATA_HOME/r318/presets, else ~/.local/share/r318/presets). `render`, `play`\n"
    "and `screenshot` load one with --preset KEY or --preset FILE, then apply their -p settings on top. A preset\n"
    "sets the tone and the output level; the instrument level, input jack, input reference and oversampling\n"
    "stay as they are.\n"
    "  --settings      print each factory preset's settings too, as -p arguments\n";

const Registration reg{"presets", USAGE, "list the factory presets and the user presets", runPresets, HELP};

}  // namespace
}  // namespace r318cli
