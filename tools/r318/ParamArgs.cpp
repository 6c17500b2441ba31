#include "tools/r318/ParamArgs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace r318cli {
namespace {

std::string trimmed(const std::string& text) {
  auto const first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto const last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool beginsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A sign, then a digit or a point followed by a digit: the start of a decimal number (not "nan" or "inf").
bool startsWithNumber(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return true;
  return i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1]));
}

// The whole text is one decimal number.
bool isPlainNumber(const std::string& text) {
  if (!startsWithNumber(text)) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string quotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + quoted(n);
  return out;
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

std::string rangeText(const ParamEntry& p) {
  std::string text = number(p.min) + " to " + number(p.max);
  if (p.stepped && !p.labels.empty()) text += ": " + quotedList(p.labels);
  return text;
}

size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t const above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// How far `query` is from `name`: the whole name, or its beginning when the user typed only part of it.
size_t nameDistance(const std::string& query, const std::string& name) {
  std::string const q = lowered(query), n = lowered(name);
  size_t const whole = editDistance(q, n);
  size_t const partial = editDistance(q, n.substr(0, std::min(n.size(), q.size()))) + 1;
  return std::min(whole, partial);
}

// The label a text stands for when it is not the plug-in's own spelling: a text that begins with a label in
// another letter case, or an unambiguous beginning of a label ("on", "Low").
std::optional<std::string> labelInOtherSpelling(const ParamEntry& p, const std::string& text) {
  std::string const t = lowered(text);
  std::vector<std::string> hits;
  for (const auto& label : p.labels) {
    std::string const l = lowered(label);
    if (beginsWith(t, l) || beginsWith(l, t)) hits.push_back(label);
  }
  if (hits.size() == 1) return hits.front();
  return std::nullopt;
}

// The number a label begins with ("2x", "0 dBFS (fixed ...)"), if it begins with one.
std::optional<double> labelFigure(const std::string& label) {
  if (!startsWithNumber(label)) return std::nullopt;
  return std::strtod(label.c_str(), nullptr);
}

// For a stepped parameter, the label a bare number stands for by its figure ("2" is "2x"). Where every label is
// a figure, a number that is none of them is refused; where only some are, a figure that is also the position
// of another label is refused as ambiguous ("0" for "0 dBFS" or the first label). Nullopt: read the number as
// a position, as before.
std::optional<std::string> labelByFigure(const ParamEntry& p, const std::string& text) {
  if (!p.stepped || p.labels.empty() || !isPlainNumber(text)) return std::nullopt;
  double const n = std::strtod(text.c_str(), nullptr);
  std::vector<std::string> matches;
  bool allFigures = true;
  for (const auto& label : p.labels) {
    std::optional<double> const figure = labelFigure(label);
    allFigures = allFigures && figure;
    if (figure && *figure == n) matches.push_back(label);
  }
  auto const refuse = [&](const std::string& why) {
    throw CliError("value " + quoted(text) + " for " + quoted(p.name) + " is " + why + "; write the label");
  };
  if (matches.size() > 1) refuse("the figure of " + quotedList(matches));
  if (matches.empty()) {
    if (allFigures) refuse("not one of " + quotedList(p.labels));
    return std::nullopt;
  }
  double const position = n - p.min;
  bool const isPosition = position == std::floor(position) && position >= 0 && position < double(p.labels.size());
  if (!allFigures && isPosition && p.labels[static_cast<size_t>(position)] != matches.front())
    refuse("ambiguous: the figure of " + quoted(matches.front()) + " or the position of " +
           quoted(p.labels[static_cast<size_t>(position)]));
  return matches.front();
}

// "7,5" or "1,5 kHz": a number written with a decimal comma, which would be read as 7 or 1.
bool hasDecimalComma(const std::string& text) {
  if (!startsWithNumber(text)) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end[0] == ',' && std::isdigit(static_cast<unsigned char>(end[1]));
}

std::string withPoint(const std::string& text) {
  std::string out = text;
  if (auto const comma = out.find(','); comma != std::string::npos) out[comma] = '.';
  return out;
}

// True when `rest`, what follows a number, holds only the parameter's units (or kilo- ones, "kHz"), spaces,
// brackets and figures: the plug-in's own two-figure texts ("6.8 (893 Hz)") and a figure in a unit ("1.5 kHz").
bool onlyUnits(const std::string& rest, const std::vector<std::string>& units) {
  auto const known = [&](const std::string& word) {
    std::string const w = lowered(word);
    return std::any_of(units.begin(), units.end(), [&](const std::string& u) {
      std::string const unit = lowered(u);
      return w == unit || (w.size() == unit.size() + 1 && w[0] == 'k' && w.compare(1, unit.size(), unit) == 0);
    });
  };
  for (size_t i = 0; i < rest.size();) {
    if (std::isalpha(static_cast<unsigned char>(rest[i]))) {
      size_t end = i;
      while (end < rest.size() && std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
      if (!known(rest.substr(i, end - i))) return false;
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(rest[i])) || std::strchr(" ()+-.", rest[i])) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// What follows the leading number, trimmed.
std::string afterNumber(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return trimmed(end);
}

}  // namespace

ParamEntry describeParam(uint32_t id, const std::string& name, double min, double max, double def, bool stepped,
                         const std::function<std::string(double)>& text) {
  constexpr int MAX_LABELS = 256;
  ParamEntry p{id, name, min, max, def, stepped, {}, {}};
  if (stepped && max - min < MAX_LABELS)
    for (double v = std::ceil(min); v <= max; v += 1.0) p.labels.push_back(text(v));
  if (!stepped) p.units = unitsOfTexts({text(min), text(def), text(max)});
  return p;
}

std::vector<std::string> unitsOfTexts(const std::vector<std::string>& texts) {
  std::vector<std::string> units;
  for (const std::string& text : texts)
    for (size_t i = 0; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
      size_t word = text.find_first_not_of("0123456789.", i);
      if (word == std::string::npos) break;
      word = text.find_first_not_of(' ', word);
      size_t end = word;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      std::string const unit = text.substr(word, end - word);
      if (!unit.empty() && std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
      i = end;
    }
  return units;
}

ParamAssignment splitAssignment(const std::string& argument) {
  auto const eq = argument.find_last_of('=');
  if (eq == std::string::npos) throw CliError("parameter setting " + quoted(argument) + " needs the form NAME=VALUE");
  ParamAssignment a{trimmed(argument.substr(0, eq)), trimmed(argument.substr(eq + 1))};
  if (a.name.empty()) throw CliError("parameter setting " + quoted(argument) + " has no name before the \"=\"");
  if (a.value.empty()) throw CliError("parameter setting " + quoted(argument) + " has no value after the \"=\"");
  return a;
}

std::vector<std::string> closestNames(const std::vector<ParamEntry>& params, const std::string& name, size_t count) {
  std::vector<std::pair<size_t, const ParamEntry*>> scored;
  for (const auto& p : params) scored.emplace_back(nameDistance(name, p.name), &p);
  std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < scored.size() && i < count; ++i) names.push_back(scored[i].second->name);
  return names;
}

const ParamEntry& findParam(const std::vector<ParamEntry>& params, const std::string& name) {
  if (params.empty()) throw CliError("the plug-in has no parameters, so " + quoted(name) + " cannot be set");
  if (allDigits(name)) {
    unsigned long const id = name.size() <= 9 ? std::stoul(name) : ~0ul;
    for (const auto& p : params)
      if (p.id == id) return p;
    throw CliError("unknown parameter id " + name + " (ids: " + std::to_string(params.front().id) + " to " +
                   std::to_string(params.back().id) + ")");
  }
  for (const auto& p : params)
    if (p.name == name) return p;
  std::string const lower = lowered(name);
  for (const auto& p : params)
    if (lowered(p.name) == lower) return p;
  std::vector<const ParamEntry*> prefixed;
  for (const auto& p : params)
    if (beginsWith(lowered(p.name), lower)) prefixed.push_back(&p);
  if (prefixed.size() == 1) return *prefixed.front();
  if (prefixed.size() > 1) {
    std::vector<std::string> names;
    for (auto* p : prefixed) names.push_back(p->name);
    throw CliError("parameter name " + quoted(name) + " is ambiguous: " + quotedList(names));
  }
  throw CliError("unknown parameter " + quoted(name) + " (closest: " + quotedList(closestNames(params, name)) + ")");
}

double parseParamValue(const ParamEntry& param, const std::string& text, const TextToValue& textToValue) {
  // A decimal comma is refused before anything reads "7,5" as 7. Then a bare number that is a label's figure
  // ("2" for "2x"), the plug-in's own rule (the text begins with a label), a label in another spelling unless
  // the text is a plain number, and last a number with or without a unit the plug-in knows for the parameter.
  if (hasDecimalComma(text))
    throw CliError("value " + quoted(text) + " for " + quoted(param.name) +
                   " has a decimal comma; write a point: " + quoted(withPoint(text)));
  std::optional<std::string> const byFigure = labelByFigure(param, text);
  std::string spelled = byFigure.value_or(text);
  bool const ownLabel = byFigure || std::any_of(param.labels.begin(), param.labels.end(),
                                                [&](const std::string& l) { return beginsWith(text, l); });
  auto const otherSpelling =
      !ownLabel && param.stepped && !isPlainNumber(text) ? labelInOtherSpelling(param, text) : std::nullopt;
  if (otherSpelling) {
    spelled = *otherSpelling;
  } else if (!ownLabel && !startsWithNumber(text)) {
    throw CliError("value " + quoted(text) + " for " + quoted(param.name) + " is not " +
                   (param.stepped ? "one of " + quotedList(param.labels) + " or a number" : "a number"));
  }
  std::optional<double> const value = textToValue(param.id, spelled);
  if (!ownLabel && !otherSpelling && !onlyUnits(afterNumber(text), param.units))
    throw CliError("value " + quoted(text) + " for " + quoted(param.name) + ": " + quoted(afterNumber(text)) +
                   " after the number is not " +
                   (param.units.empty() ? "wanted (the value is a plain number)"
                                        : "one of its units (" + quotedList(param.units) + ")"));
  if (!value || !std::isfinite(*value))
    throw CliError("value " + quoted(text) + " for " + quoted(param.name) + " is not understood by the plug-in");
  if (*value < param.min || *value > param.max)
    throw CliError("value " + quoted(text) + " for " + quoted(param.name) + " is out of range (" + rangeText(param) +
                   ")");
  return *value;
}

std::vector<ParamSetting> resolveAssignments(const std::vector<ParamEntry>& params,
                                             const std::vector<std::string>& arguments,
                                             const TextToValue& textToValue) {
  std::vector<ParamSetting> settings;
  for (const auto& argument : arguments) {
    ParamAssignment const a = splitAssignment(argument);
    const ParamEntry& p = findParam(params, a.name);
    double const value = parseParamValue(p, a.value, textToValue);
    auto same = std::find_if(settings.begin(), settings.end(), [&](auto& s) { return s.id == p.id; });
    if (same != settings.end())
      same->value = value;
    else
      settings.push_back({p.id, value});
  }
  return settings;
}

}  // namespace r318cli
