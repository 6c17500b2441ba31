#pragma once
// Saved-state files as the command-line tools handle them: the plug-in's state text (lines "id=value") read
// with a size limit, checked for damage, written atomically, and set aside under another name when damaged.
#include <filesystem>
#include <string>

#include "tools/r318/CliError.h"

namespace r318cli {

// The whole file; throws CliError when it cannot be read or is far larger than any state.
std::string readStateFile(const std::filesystem::path& path);

// Empty when `text` reads as a saved state: one or more lines "ID=NUMBER", each ending in a line feed except
// perhaps the last. Otherwise why not, in a few words ("line 3 is not ID=NUMBER").
std::string stateDamage(const std::string& text);

// Replaces `path` with `text` through a temporary file in the same folder, flushed to disk and renamed over
// it, so that readers see the old file or the new one and never a part. Through a symbolic link, the file it
// points to is replaced. Throws CliError.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text);

// Renames `path` to the first free name of "NAME.damaged", "NAME.damaged-2", ... beside it and returns that
// name. Throws CliError when it cannot.
std::filesystem::path setAside(const std::filesystem::path& path);

}  // namespace r318cli
