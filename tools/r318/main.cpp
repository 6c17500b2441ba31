// r318: a command-line CLAP host for the plug-in. The commands register themselves (see Command.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "plugin/Version.h"
#include "tools/r318/Command.h"

namespace r318cli {

namespace {

std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> r;
  return r;
}

void printUsage(std::FILE* to) {
  std::fprintf(to, "usage: r318 COMMAND [ARGS]    (r318 COMMAND --help, r318 --version)\n\ncommands:\n");
  for (const Command& c : commands()) std::fprintf(to, "  %-44s %s\n", c.usage.c_str(), c.summary.c_str());
}

// What `r318 COMMAND --help` prints: the usage, the summary and the command's own help.
void printHelp(const Command& c) {
  std::printf("usage: r318 %s\n\n%s.\n", c.usage.c_str(), c.summary.c_str());
  if (!c.help.empty()) std::printf("\n%s", c.help.c_str());
}

}  // namespace

Registration::Registration(std::string name, std::string usage, std::string summary, CommandFn run, std::string help) {
  registry()[name] = Command{name, std::move(usage), std::move(summary), run, std::move(help)};
}

std::vector<Command> commands() {
  std::vector<Command> out;
  for (const auto& [name, c] : registry()) out.push_back(c);
  return out;
}

bool asksForHelp(const Args& args) {
  auto const end = std::find(args.begin(), args.end(), "--");
  return std::any_of(args.begin(), end, [](const std::string& a) { return a == "-h" || a == "--help"; });
}

std::string defaultModulePath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) {
    candidates.push_back(self.parent_path().parent_path().parent_path() / "plugin" / "r318.clap");  // build tree
    candidates.push_back(self.parent_path().parent_path() / "lib" / "clap" / "r318.clap");  // installed, any prefix
  }
  if (const char* home = std::getenv("HOME")) candidates.push_back(fs::path(home) / ".clap" / "r318.clap");
  candidates.push_back("/usr/local/lib/clap/r318.clap");
  candidates.push_back("/usr/lib/clap/r318.clap");
  for (const fs::path& p : candidates)
    if (fs::exists(p, ec)) return p.string();
  return candidates.front().string();
}

}  // namespace r318cli

int main(int argc, char** argv) {
  using namespace r318cli;
  if (argc < 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
    printUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("r318 %s\n", r318::PLUGIN_VERSION);
    return 0;
  }
  for (const Command& c : commands()) {
    if (c.name != name) continue;
    Args const args(argv + 2, argv + argc);
    if (asksForHelp(args)) {
      printHelp(c);
      return 0;
    }
    try {
      return c.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "r318 %s: %s\n", name.c_str(), e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "r318: unknown command \"%s\"\n", name.c_str());
  printUsage(stderr);
  return 2;
}
