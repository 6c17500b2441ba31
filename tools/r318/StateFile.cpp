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

constexpr std::streamsize MAX_STATE_FILE = 1 << 20;  // far above any state; the plug-in sets its own limit

bool isNumberLine(const std::string& line) {
  size_t const eq = line.find('=');
  if (eq == 0 || eq == std::string::npos || eq + 1 == line.size()) return false;
  for (size_t i = 0; i < eq; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  const char* const value = line.c_str() + eq + 1;
  char* end = nullptr;
  std::strtod(value, &end);
  return end != value && *end == '\0';
}

std::string systemError(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

void writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw CliError(systemError("cannot write the temporary file"));
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) throw CliError(systemError("cannot flush the temporary file to disk"));
}

// The rename is only durable once the folder itself is on disk; a failure here loses nothing.
void syncFolder(const fs::path& folder) {
  int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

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

std::string stateDamage(const std::string& text) {
  if (text.empty()) return "empty";
  if (text.find('\0') != std::string::npos) return "not text";
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!isNumberLine(text.substr(start, end - start)))
      return "line " + std::to_string(number) + " is not ID=NUMBER";
    start = end + 1;
  }
  return {};
}

void writeFileAtomically(const fs::path& link, const std::string& text) {
  // Through a symbolic link, the file it points to is replaced and the link stays.
  std::error_code ec;
  fs::path path = fs::is_symlink(link, ec) ? fs::canonical(link, ec) : link;
  if (ec) path = link;
  std::string const hidden = std::string(".").append(path.filename().string()).append(".XXXXXX");
  std::string temporary = (path.parent_path() / hidden).string();
  int const fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw CliError(systemError("cannot create a file in " + path.parent_path().string()));
  try {
    writeAll(fd, text);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  bool const closed = ::close(fd) == 0;
  if (!closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string const error = systemError("cannot replace " + path.string());
    ::unlink(temporary.c_str());
    throw CliError(error);
  }
  syncFolder(path.parent_path());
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
