#include "tools/r318/RenderOptions.h"

#include <charconv>

#include "tools/r318/ArgCursor.h"

namespace r318cli {
namespace {

int parseBlock(const std::string& text) {
  int value = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > MAX_BLOCK)
    throw CliError("--block needs a whole number from 1 to " + std::to_string(MAX_BLOCK) + ", not \"" + text + "\"");
  return value;
}

}  // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  std::vector<std::string> files;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    ArgCursor::Arg const arg = cursor.take();
    if (arg.positional)
      files.push_back(arg.text);
    else if (arg.name == "-p" || arg.name == "--param")
      o.params.push_back(cursor.valueOf(arg));
    else if (arg.name == "--preset")
      o.preset = cursor.valueOf(arg);
    else if (arg.name == "--state")
      o.stateFile = cursor.valueOf(arg);
    else if (arg.name == "--ir")
      o.ir = cursor.valueOf(arg);
    else if (arg.name == "--block")
      o.block = parseBlock(cursor.valueOf(arg));
    else if (arg.name == "--format")
      o.format = parseSampleFormat(cursor.valueOf(arg));
    else if (arg.name == "--plugin")
      o.plugin = cursor.valueOf(arg);
    else
      throw CliError("unknown option " + arg.text);
  }
  if (files.size() != 2)
    throw CliError("render needs an input and an output file (r318 render IN.wav OUT.wav [options]), got " +
                   std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"));
  o.input = files[0];
  o.output = files[1];
  return o;
}

}  // namespace r318cli
