#pragma once
// Command line of `r318 render`:
//   IN.wav OUT.wav [-p NAME=VALUE ...] [--state FILE] [--ir FILE] [--block N] [--format float|16|24|32]
//   [--plugin FILE]
// Options may also be written as --param NAME=VALUE, -pNAME=VALUE or --option=VALUE; "--" ends the options.
#include <string>
#include <vector>

#include "tools/r318/CliError.h"
#include "tools/r318/Rendering.h"
#include "tools/r318/WavFile.h"

namespace r318cli {

constexpr int MAX_BLOCK = 65536;

struct RenderOptions {
  std::string input;
  std::string output;
  std::vector<std::string> params;  // NAME=VALUE, in command-line order
  std::string preset;               // --preset KEY|FILE: loaded before the params
  std::string stateFile;            // empty: no saved state
  std::string ir;                   // a cabinet response to play; empty: the state's, if any
  int block = DEFAULT_BLOCK;
  SampleFormat format = SampleFormat::Float;
  std::string plugin;  // empty: the module built next to this program
};

// Throws CliError with a one-line message for unknown options, missing values and wrong file counts.
RenderOptions parseRenderOptions(const std::vector<std::string>& args);

}  // namespace r318cli
