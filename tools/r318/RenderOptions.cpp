#include "tools/r318/RenderOptions.h"

#include <charconv>

namespace r318cli {
namespace {

int parseBlock(const std::string& text) {
  int value = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > MAX_BLOCK)
    throw CliError("--block needs a whole number from 1 to " + std::to_string(MAX_BLOCK) + ", not \"" + text + "\"");
  return value;
}

// Walks the arguments; an option's value is the rest of the same argument ("--block=64", "-pName=1") or the
// next argument.
class ArgCursor {
 public:
  explicit ArgCursor(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return next_ >= args_.size(); }
  const std::string& take() { return args_[next_++]; }
  std::string valueOf(const std::string& option, const std::string& attached) {
    if (!attached.empty()) return attached;
    if (done()) throw CliError(option + " needs a value");
    return take();
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

}  // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  std::vector<std::string> files;
  ArgCursor cursor(args);
  bool optionsEnded = false;
  while (!cursor.done()) {
    std::string const arg = cursor.take();
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, attached;
    if (arg.rfind("-p", 0) == 0 && arg.size() > 2 && arg[1] == 'p') {
      name = "-p";
      attached = arg.substr(2);
    } else if (auto const eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      attached = arg.substr(eq + 1);
      if (attached.empty()) throw CliError(name + " needs a value");
    }
    if (name == "-p" || name == "--param")
      o.params.push_back(cursor.valueOf(name, attached));
    else if (name == "--state")
      o.stateFile = cursor.valueOf(name, attached);
    else if (name == "--block")
      o.block = parseBlock(cursor.valueOf(name, attached));
    else if (name == "--format")
      o.format = parseSampleFormat(cursor.valueOf(name, attached));
    else if (name == "--plugin")
      o.plugin = cursor.valueOf(name, attached);
    else
      throw CliError("unknown option " + arg);
  }
  if (files.size() != 2)
    throw CliError("render needs an input and an output file (r318 render IN.wav OUT.wav [options]), got " +
                   std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"));
  o.input = files[0];
  o.output = files[1];
  return o;
}

}  // namespace r318cli
