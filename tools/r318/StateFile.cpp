#include "tools/r318/StateFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace r318cli {
namespace {

namespace fs = std::filesystem;

constexpr std::streamsize MAX_STATE_FILE = 4 << 20;  // the plug-in's own limit: a cabinet response's copy fits
constexpr long FIRST_TEXT_ID = 1000;                 // from here on the plug-in keeps texts (a response's file)

bool isNumberLine(const std::string& line) {
  size_t const eq = line.find('=');
  if (eq == 0 || eq == std::string::npos || eq + 1 == line.size()) return false;
  for (size_t i = 0; i < eq; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  if (std::strtol(line.c_str(), nullptr, 10) >= FIRST_TEXT_ID) return true;
  const char* const value = line.c_str() + eq + 1;
  char* end = nullptr;
  std::strtod(value, &end);
  return end != value && *end == '\0';
}

std::string systemError(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

}  // namespace

std::string readStateFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CliError(path.string() + ": cannot read the state file");
  std::string data(static_cast<size_t>(MAX_STATE_FILE) + 1, '\0');
  in.read(data.data(), MAX_STATE_FILE + 1);
  if (in.bad()) throw CliError(path.string() + ": cannot read the state file");
  data.resize(static_cast<size_t>(in.gcount()));
  if (static_cast<std::streamsize>(data.size()) > MAX_STATE_FILE)
    throw CliError(path.string() + ": too large for a state");
  return data;
}

StateLine firstBadLine(const std::string& text) {
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!isNumberLine(line)) return {number, std::move(line)};
    start = end + 1;
  }
  return {};
}

std::string stateDamage(const std::string& text) {
  if (text.empty()) return "empty";
  if (text.find('\0') != std::string::npos) return "not text";
  if (int const bad = firstBadLine(text).number) return "line " + std::to_string(bad) + " is not ID=NUMBER";
  return {};
}

fs::path setAside(const fs::path& path) {
  for (int n = 1; n <= 100; ++n) {
    std::string target = path.string() + ".damaged";
    if (n > 1) target.append("-").append(std::to_string(n));
    std::error_code ec;
    if (fs::exists(target, ec) || ec) continue;
    // No replacing: a file that appeared under the name meanwhile stays. Plain rename where the file system
    // cannot promise that.
    int result = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = ::rename(path.c_str(), target.c_str());
    if (result == 0) return target;
    if (errno != EEXIST) throw CliError(systemError("cannot set " + path.string() + " aside"));
  }
  throw CliError("cannot set " + path.string() + " aside: too many damaged files beside it");
}

}  // namespace r318cli
