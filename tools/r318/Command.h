#pragma once
// Registry of the r318 sub-commands. Each command lives in its own .cpp and registers itself:
//
//   static const r318cli::Registration reg{"info", "info [MODULE]", "print ...", runInfo};
//
// The function receives the arguments after the command name and returns the process exit code.
#include <string>
#include <vector>

namespace r318cli {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Command {
  std::string name;
  std::string usage;    // one line: the name and its arguments
  std::string summary;  // one line: what it does
  CommandFn run;
  std::string help;  // what `r318 NAME --help` adds to the usage and summary: the options, one a line
};

// All registered commands, sorted by name.
std::vector<Command> commands();

struct Registration {
  Registration(std::string name, std::string usage, std::string summary, CommandFn run, std::string help = {});
};

// True when "-h" or "--help" is among a command's arguments before any "--". The commands need not check:
// r318 answers it for every command from its registration.
bool asksForHelp(const Args& args);

// The module r318 drives by default: next to the tool in the build tree, else the installed ones.
std::string defaultModulePath();

}  // namespace r318cli
