#pragma once
// Walks a command line whose options take their value from the rest of the same argument ("--block=64",
// "-pName=1") or from the next argument ("--block 64", "-p Name=1"). Shared by the commands' option parsers.
// "--" ends the options: every argument after it is positional, even one that begins with "-".
#include <optional>
#include <string>
#include <vector>

#include "tools/r318/CliError.h"

namespace r318cli {

class ArgCursor {
 public:
  struct Arg {
    std::string text;                     // the argument as given
    std::string name;                     // "-p", "--block": the option without an attached value
    std::optional<std::string> attached;  // the value written into the same argument
    bool positional = false;              // no option: after "--", or not beginning with "-" ("-" itself too)
  };

  explicit ArgCursor(const std::vector<std::string>& args) : args_(args) {}

  // Also steps over the "--" that ends the options, so that take() never returns it.
  bool done() {
    if (!ended_ && next_ < args_.size() && args_[next_] == "--") {
      ended_ = true;
      ++next_;
    }
    return next_ >= args_.size();
  }

  // The next argument; for "--name=value" and "-pvalue" the name and value are split.
  Arg take() {
    Arg a{args_[next_], args_[next_], std::nullopt};
    ++next_;
    if (ended_ || a.text.empty() || a.text[0] != '-' || a.text == "-") {
      a.positional = true;
      return a;
    }
    if (a.text.size() > 2 && a.text.rfind("-p", 0) == 0) {
      a.name = "-p";
      a.attached = a.text.substr(2);
    } else if (auto const eq = a.text.find('='); a.text.rfind("--", 0) == 0 && eq != std::string::npos) {
      a.name = a.text.substr(0, eq);
      a.attached = a.text.substr(eq + 1);
    }
    return a;
  }

  // The option's value: the attached one or the next argument. Throws when there is none or it is empty.
  std::string valueOf(const Arg& a) {
    if (a.attached) {
      if (a.attached->empty()) throw CliError(a.name + " needs a value");
      return *a.attached;
    }
    if (next_ >= args_.size()) throw CliError(a.name + " needs a value");
    return args_[next_++];
  }

  // For options that take no value: throws when one was attached.
  static void noValue(const Arg& a) {
    if (a.attached) throw CliError(a.name + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  bool ended_ = false;  // "--" has been passed
};

}  // namespace r318cli
