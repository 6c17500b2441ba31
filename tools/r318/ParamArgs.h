#pragma once
// Parameter settings on the command line: "-p NAME=VALUE", where NAME is a parameter's display name or id and
// VALUE is one of the parameter's texts or a number. The catalogue comes from the plug-in's params extension,
// and the plug-in itself turns texts into values; this file only finds the parameter, checks the text and
// checks the range, so every mistake becomes one clear line instead of a silent 0.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/r318/CliError.h"

namespace r318cli {

struct ParamEntry {
  uint32_t id = 0;
  std::string name;
  double min = 0, max = 0, def = 0;
  bool stepped = false;
  std::vector<std::string> labels;  // the texts of min, min + 1, ... max for stepped parameters
  std::vector<std::string> units;   // the words after the figures of its texts ("dB"; "mV", "dBu")
};

// A parameter's entry from what the plug-in says of it; `text` is its value-to-text conversion, which gives the
// labels of a stepped parameter and the units of a continuous one.
ParamEntry describeParam(uint32_t id, const std::string& name, double min, double max, double def, bool stepped,
                         const std::function<std::string(double)>& text);

// The units a parameter's value texts show: each word that follows a number ("+3.0 dB" -> "dB").
std::vector<std::string> unitsOfTexts(const std::vector<std::string>& texts);

struct ParamAssignment {
  std::string name;
  std::string value;
};

struct ParamSetting {
  uint32_t id = 0;
  double value = 0;
};

// The plug-in's text-to-value conversion; nullopt when the plug-in refuses the text.
using TextToValue = std::function<std::optional<double>(uint32_t id, const std::string& text)>;

// Splits at the last "=" (one parameter name contains an "=" of its own); throws when there is none or a side
// is empty.
ParamAssignment splitAssignment(const std::string& argument);

// Finds the parameter by id ("20"), exact name, name in any letter case, or an unambiguous beginning of a name
// in any letter case. Throws CliError naming the closest names when nothing matches.
const ParamEntry& findParam(const std::vector<ParamEntry>& params, const std::string& name);

// Up to `count` names closest to `name` (edit distance without regard to letter case), best first.
std::vector<std::string> closestNames(const std::vector<ParamEntry>& params, const std::string& name, size_t count = 3);

// The value of `text` for `param`: a label (or a text beginning with one), a bare number that is a label's
// figure ("2" for "2x"), or a number followed by nothing but the parameter's units ("1.5 kHz" counts as Hz).
// Throws CliError for other texts, a decimal comma, an ambiguous figure, non-finite numbers and values outside
// the parameter's range.
double parseParamValue(const ParamEntry& param, const std::string& text, const TextToValue& textToValue);

// Resolves all assignments in order; a later setting of the same parameter replaces an earlier one.
std::vector<ParamSetting> resolveAssignments(const std::vector<ParamEntry>& params,
                                             const std::vector<std::string>& arguments, const TextToValue& textToValue);

}  // namespace r318cli
