#pragma once
// The one error type of the command-line tools: its message is a complete one-line sentence for the user.
#include <stdexcept>
#include <string>

namespace r318cli {

class CliError : public std::runtime_error {
 public:
  explicit CliError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace r318cli
