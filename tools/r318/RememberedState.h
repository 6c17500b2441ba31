#pragma once
// The settings `r318 play` keeps between runs: the plug-in's state text in the user's configuration folder,
// one file per JACK client name ("r318.state", "r318-01.state" for a second instance running beside it).
// Written only when it changed, always atomically; a remembered file that is not a state is set aside under
// another name, never deleted or overwritten.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace r318cli {

// Reads an environment variable, null when unset: std::getenv, or a table in tests.
using EnvFn = std::function<const char*(const char*)>;

// "$XDG_CONFIG_HOME/r318", else "$HOME/.config/r318", else the password database's home + "/.config/r318".
// Variables that are empty or relative are ignored, as the XDG base directory rules ask. Nullopt when no
// absolute folder is found.
std::optional<std::filesystem::path> settingsFolder(const EnvFn& env);

class RememberedState {
 public:
  explicit RememberedState(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }

  struct Recall {
    std::optional<std::string> text;  // the remembered state, if there is a sound one
    std::string notice;               // one line for the user when the file was damaged, else empty
  };
  // [main-thread] What was remembered. A damaged file is set aside first; one that cannot be set aside is
  // left alone and this object stops remembering, so the user's file is never overwritten.
  Recall recall();

  // [main-thread] Writes `text` unless it equals what was last recalled or written. Throws CliError.
  void remember(const std::string& text);

  bool enabled() const { return enabled_; }

 private:
  std::filesystem::path file_;
  std::optional<std::string> last_;
  bool enabled_ = true;
};

}  // namespace r318cli
