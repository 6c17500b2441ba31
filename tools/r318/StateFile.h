#pragma once
// Saved-state files as the command-line tools handle them: the plug-in's state text (lines "id=value") read
// with a size limit, checked for damage, written atomically (OutputFile.h), and set aside under another name when
// damaged.
#include <filesystem>
#include <string>

#include "tools/r318/CliError.h"
#include "tools/r318/OutputFile.h"  // writeFileAtomically

namespace r318cli {

// The whole file; throws CliError when it cannot be read or is far larger than any state.
std::string readStateFile(const std::filesystem::path& path);

// Empty when `text` reads as a saved state: one or more lines "ID=NUMBER" (ids from 1000 on hold any text: the
// cabinet response's file and copy), each ending in a line feed except perhaps the last. Otherwise why not, in a
// few words ("line 3 is not ID=NUMBER").
std::string stateDamage(const std::string& text);

// The first line of `text` that is not "ID=NUMBER": its number from 1 and its text; number 0 when all are.
struct StateLine {
  int number = 0;
  std::string text;
};
StateLine firstBadLine(const std::string& text);

// Renames `path` to the first free name of "NAME.damaged", "NAME.damaged-2", ... beside it and returns that
// name. Throws CliError when it cannot.
std::filesystem::path setAside(const std::filesystem::path& path);

}  // namespace r318cli
