#pragma once
// The one way the command-line tools write a file (a render, a saved state, a picture): the destination is
// checked first, the data goes into a temporary file in the destination's folder, and only a complete file is
// renamed over the destination. Readers see the old file or the new one, never a part; a failed or interrupted
// write leaves the destination as it was.
//
// What is never replaced: a folder, a device node, a FIFO or a socket (a rename would swap the node itself for
// a plain file, "/dev/null" included), a write-protected file, and a file this run reads (the same file by
// device and inode, under whatever name). Through a symbolic link the file it points to is replaced and the
// link stays.
#include <string>
#include <vector>

#include "tools/r318/CliError.h"

namespace r318cli {

class OutputFile {
 public:
  // Checks `path` against the rules above and the files in `inputs`, then creates the temporary file.
  // Throws CliError with a one-line message naming `path`.
  explicit OutputFile(const std::string& path, const std::vector<std::string>& inputs = {});
  ~OutputFile();  // removes the temporary file unless commit() succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The temporary file, open for writing. It stays open until commit(): libraries that write by name or
  // through their own handle write into the same file.
  int fd() const { return fd_; }
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& path() const { return path_; }

  void write(const std::string& bytes);
  // Flushes the temporary file to disk and renames it over the destination. Throws CliError.
  void commit();

 private:
  std::string path_;    // as given
  std::string target_;  // the file replaced: `path_`, or where its symbolic link points
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

// An OutputFile holding `text`, committed.
void writeFileAtomically(const std::string& path, const std::string& text, const std::vector<std::string>& inputs = {});

}  // namespace r318cli
