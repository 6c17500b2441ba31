#pragma once
// Command line of `r318 play`:
//   [-p NAME=VALUE ...] [--state FILE] [--ir FILE] [--in PORT] [--out PORT ...] [--no-editor] [--plugin FILE]
//   --list-ports
// Options may also be written as --param NAME=VALUE, -pNAME=VALUE or --option=VALUE, as for `r318 render`.
#include <optional>
#include <string>
#include <vector>

#include "tools/r318/CliError.h"

namespace r318cli {

// A port to connect: the server's choice (its first capture or playback ports), none, or named ones.
struct PortChoice {
  enum class Kind { Default, Unconnected, Named } kind = Kind::Default;
  std::vector<std::string> names;
};

struct PlayOptions {
  std::vector<std::string> params;  // NAME=VALUE, in command-line order
  std::string preset;               // --preset KEY|FILE: loaded before the params
  std::string stateFile;            // empty: the remembered settings
  std::string ir;                   // a cabinet response to play; empty: the settings' own, if any
  PortChoice in;                    // at most one name
  PortChoice out;                   // at most two names: the left output's, then the right output's
  bool editor = true;
  bool listPorts = false;
  std::string plugin;  // empty: the module built next to this program
};

constexpr const char* NO_PORT = "none";

// Throws CliError with a one-line message for unknown options, missing values and too many ports.
PlayOptions parsePlayOptions(const std::vector<std::string>& args);

}  // namespace r318cli
