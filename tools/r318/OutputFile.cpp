#include "tools/r318/OutputFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace r318cli {
namespace {

namespace fs = std::filesystem;

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit on nested symbolic links

std::string systemError() { return std::strerror(errno); }

// Where a write to `path` lands: through symbolic links, the file they point to, which need not exist yet
// (a dangling link is written through too, so that it stays a link).
std::string resolvedTarget(const std::string& path) {
  fs::path p = path;
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    fs::path const next = fs::read_symlink(p, ec);
    if (ec) throw CliError(path + ": cannot follow the symbolic link (" + ec.message() + ")");
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  throw CliError(path + ": too many symbolic links in a row");
}

std::string folderOf(const std::string& path) {
  fs::path const folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// Permissions an ordinary new file would get: 0666 minus the process's umask.
mode_t newFileMode() {
  mode_t const mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Refuses a folder, a device node, a FIFO or a socket at `path` (links followed).
void refuseSpecial(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) throw CliError(path + ": is a folder, not a file name");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    throw CliError(path + ": is a device, not a file; r318 writes plain files only");
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    throw CliError(path + ": is a FIFO or socket, not a file; r318 writes plain files only");
}

// Refuses what a rename must not replace; returns the permissions the new file keeps.
mode_t checkedDestination(const std::string& path, const std::string& target, const std::vector<std::string>& inputs) {
  struct stat st {};
  // Through the path as given first: "/dev/stdout" leads to a pipe or terminal by a link the kernel makes up.
  if (::stat(path.c_str(), &st) == 0) refuseSpecial(path, st);
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return newFileMode();
    throw CliError(path + ": " + systemError());
  }
  refuseSpecial(path, st);
  // As root access() says yes to everything: the permission bits tell whether the user protected the file.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
    throw CliError(path + ": is write-protected; it stays as it is (choose another name or make it writable)");
  for (const std::string& input : inputs) {
    struct stat in {};
    if (!input.empty() && ::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
      throw CliError(path + ": is the same file as the input " + input + "; choose another name for the output");
  }
  return st.st_mode & 07777;
}

// The rename is only durable once the folder itself is on disk; a failure here loses nothing.
void syncFolder(const std::string& folder) {
  int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const std::vector<std::string>& inputs)
    : path_(path), target_(resolvedTarget(path)) {
  mode_t const mode = checkedDestination(path, target_, inputs);
  std::string const folder = folderOf(target_);
  std::string name = folder + "/." + fs::path(target_).filename().string() + ".partial-XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) throw CliError("cannot write into " + folder + ": " + systemError());
  temporary_ = name;
  ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (fd_ >= 0) ::close(fd_);
  ::unlink(temporary_.c_str());
}

void OutputFile::write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t const n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw CliError(path_ + ": cannot write (" + systemError() + ")");
    done += static_cast<size_t>(n);
  }
}

void OutputFile::commit() {
  if (::fsync(fd_) != 0) throw CliError(path_ + ": cannot flush to disk (" + systemError() + ")");
  int const closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw CliError(path_ + ": cannot write (" + systemError() + ")");
  if (::rename(temporary_.c_str(), target_.c_str()) != 0)
    throw CliError("cannot replace " + path_ + " (" + systemError() + ")");
  committed_ = true;
  syncFolder(folderOf(target_));
}

void writeFileAtomically(const std::string& path, const std::string& text, const std::vector<std::string>& inputs) {
  OutputFile file(path, inputs);
  file.write(text);
  file.commit();
}

}  // namespace r318cli
