// A new user preset file, written whole or not at all.
#include "plugin/UserPresetSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "plugin/UserPresetFile.h"

namespace r318 {

namespace {

constexpr int MAX_NUMBER = 9999;

// Moves `from` to `to` unless `to` exists; plain rename where the file system cannot promise that.
bool renameNoReplace(const std::string& from, const std::string& to) {
  int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    if (std::filesystem::exists(to)) {
      errno = EEXIST;
      return false;
    }
    result = ::rename(from.c_str(), to.c_str());
  }
  return result == 0;
}

}  // namespace

bool saveNewUserPreset(const std::string& folder, const double values[NUM_PARAMS], std::string& path, std::string& name,
                       std::string& error) {
  if (folder.empty()) {
    error = "no preset folder: neither XDG_DATA_HOME nor HOME is set";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  // A dot-name the preset lists skip, so a half-written file is never offered.
  const std::string temporary = folder + "/.saving-" + std::to_string(::getpid()) + ".tmp";
  for (int n = 1; n <= MAX_NUMBER; ++n) {
    name = "My preset " + std::to_string(n);
    path = folder + "/" + name + "." + USER_PRESET_EXTENSION;
    if (std::filesystem::exists(path, ec)) continue;
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << formatUserPreset(name, "User", "", values);
      out.flush();
      if (!out) {
        std::remove(temporary.c_str());
        error = temporary + ": cannot be written";
        return false;
      }
    }
    if (renameNoReplace(temporary, path)) return true;
    if (errno != EEXIST) break;  // else another writer took the name meanwhile: try the next
  }
  error = path + ": " + std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

}  // namespace r318
