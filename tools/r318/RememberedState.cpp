#include "tools/r318/RememberedState.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "tools/r318/StateFile.h"

namespace r318cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* FOLDER = "r318";

std::optional<fs::path> absoluteFolder(const char* value) {
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> passwordHome() {
  long const hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  return absoluteFolder(found->pw_dir);
}

}  // namespace

std::optional<fs::path> settingsFolder(const EnvFn& env) {
  if (auto const xdg = absoluteFolder(env("XDG_CONFIG_HOME"))) return *xdg / FOLDER;
  std::optional<fs::path> home = absoluteFolder(env("HOME"));
  if (!home) home = passwordHome();
  if (!home) return std::nullopt;
  return *home / ".config" / FOLDER;
}

RememberedState::Recall RememberedState::recall() {
  last_.reset();  // whatever is on disk now, the next settings are written
  std::error_code ec;
  if (!fs::exists(file_, ec)) return {};
  std::string text, damage;
  try {
    text = readStateFile(file_);
    damage = stateDamage(text);
  } catch (const CliError& e) {
    damage = e.what();
  }
  if (damage.empty()) {
    last_ = text;
    return {text, {}};
  }
  try {
    fs::path const aside = setAside(file_);
    return {std::nullopt, "the remembered settings in " + file_.string() + " are damaged (" + damage + "); kept as " +
                              aside.string() + ", starting from the defaults"};
  } catch (const CliError& e) {
    enabled_ = false;
    return {std::nullopt, "the remembered settings in " + file_.string() + " are damaged (" + damage +
                              ") and stay as they are (" + e.what() + "); this run remembers nothing"};
  }
}

void RememberedState::remember(const std::string& text) {
  if (!enabled_ || text == last_) return;
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (ec) throw CliError("cannot create " + file_.parent_path().string() + " (" + ec.message() + ")");
  writeFileAtomically(file_, text);
  last_ = text;
}

}  // namespace r318cli
