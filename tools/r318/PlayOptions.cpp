#include "tools/r318/PlayOptions.h"

#include "tools/r318/ArgCursor.h"

namespace r318cli {
namespace {

void addPort(PortChoice& choice, const std::string& option, const std::string& name, size_t most) {
  bool const none = name == NO_PORT;
  if ((none && choice.kind == PortChoice::Kind::Named) || choice.kind == PortChoice::Kind::Unconnected)
    throw CliError(option + " " + NO_PORT + " cannot be combined with another " + option);
  if (none) {
    choice.kind = PortChoice::Kind::Unconnected;
    return;
  }
  if (choice.names.size() == most)
    throw CliError(most == 1 ? option + " takes one port"
                             : option + " takes at most " + std::to_string(most) + " ports (left, then right)");
  choice.kind = PortChoice::Kind::Named;
  choice.names.push_back(name);
}

}  // namespace

PlayOptions parsePlayOptions(const std::vector<std::string>& args) {
  PlayOptions o;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (arg.positional)
      throw CliError("unexpected argument \"" + arg.text + "\"");
    else if (arg.name == "-p" || arg.name == "--param")
      o.params.push_back(cursor.valueOf(arg));
    else if (arg.name == "--preset")
      o.preset = cursor.valueOf(arg);
    else if (arg.name == "--state")
      o.stateFile = cursor.valueOf(arg);
    else if (arg.name == "--ir")
      o.ir = cursor.valueOf(arg);
    else if (arg.name == "--in")
      addPort(o.in, arg.name, cursor.valueOf(arg), 1);
    else if (arg.name == "--out")
      addPort(o.out, arg.name, cursor.valueOf(arg), 2);
    else if (arg.name == "--plugin")
      o.plugin = cursor.valueOf(arg);
    else if (arg.name == "--no-editor") {
      ArgCursor::noValue(arg);
      o.editor = false;
    } else if (arg.name == "--list-ports") {
      ArgCursor::noValue(arg);
      o.listPorts = true;
    } else {
      throw CliError("unexpected argument \"" + arg.text + "\"");
    }
  }
  return o;
}

}  // namespace r318cli
