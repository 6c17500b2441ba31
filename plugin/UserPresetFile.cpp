#include "plugin/UserPresetFile.h"

#include <cstdlib>
#include <fstream>

#include "plugin/PresetValues.h"

namespace r318 {

const char USER_PRESET_EXTENSION[] = "r318preset";

namespace {

constexpr const char* MAGIC = "R318 preset";
constexpr std::size_t MAX_FILE = 65536;

std::string withoutCarriageReturn(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits `text` into lines; a last line without "\n" counts.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(withoutCarriageReturn(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::string lineError(std::size_t index, const std::string& why) {
  return "line " + std::to_string(index + 1) + ": " + why;
}

// One "key: value" header line into `preset`; unknown keys are skipped, for headers of later versions.
bool readHeaderLine(const std::string& line, UserPreset& preset) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string key = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
  if (key == "name") preset.name = value;
  if (key == "category") preset.category = value;
  if (key == "description") preset.description = value;
  return true;
}

// A header value on one line: control characters (a newline would end the header) become spaces.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return trimmed(text);
}

}  // namespace

bool parseUserPreset(const std::string& text, UserPreset& preset, std::string& error) {
  preset = UserPreset{};
  const std::vector<std::string> lines = linesOf(text);
  if (lines.empty() || trimmed(lines[0]) != MAGIC) {
    error = "line 1: not an R318 preset (it begins with \"" + std::string(MAGIC) + "\")";
    return false;
  }
  std::size_t i = 1;
  for (; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
    if (lines[i][0] == '#') continue;
    if (!readHeaderLine(lines[i], preset)) {
      error = lineError(i, "a header line is \"key: value\" (a blank line ends the header)");
      return false;
    }
  }
  if (preset.name.empty()) {
    error = lineError(1, "the header has no name");
    return false;
  }
  double values[NUM_PARAMS] = {};
  for (; i < lines.size(); ++i) {
    const std::string line = trimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    std::string why;
    if (!applyPresetSetting(line, values, why)) {
      error = lineError(i, why);
      return false;
    }
    preset.settings.push_back(line);
  }
  return true;
}

bool readUserPresetFile(const std::string& path, UserPreset& preset, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string text(MAX_FILE + 1, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > MAX_FILE) {
    error = path + ": larger than a preset can be";
    return false;
  }
  if (!parseUserPreset(text, preset, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool userPresetValues(const UserPreset& preset, double values[NUM_PARAMS], std::string& error) {
  resetHeldValues(values);
  for (const std::string& s : preset.settings)
    if (!applyPresetSetting(s, values, error)) return false;
  return true;
}

std::string formatUserPreset(const std::string& name, const std::string& category, const std::string& description,
                             const double values[NUM_PARAMS]) {
  const std::string shownName = oneLine(name);
  std::string text = std::string(MAGIC) + "\nname: " + (shownName.empty() ? "Untitled" : shownName) +
                     "\ncategory: " + oneLine(category) + "\ndescription: " + oneLine(description) + "\n\n";
  for (const std::string& setting : heldSettings(values)) text += setting + "\n";
  return text;
}

std::string userPresetFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/r318/presets";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/r318/presets";
  return {};
}

}  // namespace r318
