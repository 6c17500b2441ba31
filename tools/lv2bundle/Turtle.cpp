#include "tools/lv2bundle/Turtle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "lv2/Capabilities.h"
#include "lv2/PortLayout.h"
#include "lv2/Variants.h"

namespace r318lv2bundle {

using r318lv2::PortLayout;
using r318lv2::Variant;

namespace {

const char PREFIXES[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// CLAP features with an LV2 plug-in class of the same meaning.
struct FeatureClass {
  const char* feature;
  const char* lv2Class;
};
const FeatureClass FEATURE_CLASSES[] = {
    {"distortion", "lv2:DistortionPlugin"}, {"reverb", "lv2:ReverbPlugin"},         {"delay", "lv2:DelayPlugin"},
    {"equalizer", "lv2:EQPlugin"},          {"compressor", "lv2:CompressorPlugin"}, {"filter", "lv2:FilterPlugin"},
};

// Unit symbols LV2 defines a unit for; any other symbol gets a unit described on the spot.
struct KnownUnit {
  const char* symbol;
  const char* lv2Unit;
};
const KnownUnit KNOWN_UNITS[] = {{"dB", "units:db"}, {"Hz", "units:hz"}, {"kHz", "units:khz"},
                                 {"ms", "units:ms"}, {"s", "units:s"},   {"%", "units:pc"}};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string iri(const std::string& uri) { return "<" + uri + ">"; }

// A decimal or double literal; never a bare integer, so every range reads as a float.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  if (!std::strpbrk(text, ".e")) std::strcat(text, ".0");
  return text;
}

template <std::size_t N>
std::string iriList(const char* const (&uris)[N]) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) out += (i ? " , " : "") + iri(uris[i]);
  return out;
}

std::string unitTurtle(const std::string& symbol) {
  for (const KnownUnit& u : KNOWN_UNITS)
    if (symbol == u.symbol) return u.lv2Unit;
  return "[ a units:Unit ; rdfs:label " + quoted(symbol) + " ; units:symbol " + quoted(symbol) + " ; units:render " +
         quoted("%f " + symbol) + " ]";
}

std::string paramPort(const ParamFacts& p, uint32_t index) {
  std::ostringstream t;
  t << "[\n    a lv2:InputPort , lv2:ControlPort ;\n"
    << "    lv2:index " << index << " ;\n"
    << "    lv2:symbol " << quoted(p.symbol) << " ;\n"
    << "    lv2:name " << quoted(p.name) << " ;\n"
    << "    lv2:default " << number(p.def) << " ;\n"
    << "    lv2:minimum " << number(p.min) << " ;\n"
    << "    lv2:maximum " << number(p.max);
  if (!p.unit.empty()) t << " ;\n    units:unit " << unitTurtle(p.unit);
  if (p.stepped) {
    t << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n    lv2:scalePoint ";
    for (std::size_t i = 0; i < p.scalePoints.size(); ++i)
      t << (i ? " , " : "") << "[ rdfs:label " << quoted(p.scalePoints[i].label) << " ; rdf:value "
        << number(p.scalePoints[i].value) << " ]";
  }
  t << "\n  ]";
  return t.str();
}

std::string enabledPort(const PortLayout& layout) {
  return "[\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " + std::to_string(layout.enabled()) +
         " ;\n    lv2:symbol \"enabled\" ;\n    lv2:name \"Enabled\" ;\n    lv2:designation lv2:enabled ;\n"
         "    lv2:portProperty lv2:toggled , lv2:integer ;\n"
         "    lv2:default 1 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1\n  ]";
}

std::string latencyPort(const PortLayout& layout) {
  return "[\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " + std::to_string(layout.latency()) +
         " ;\n    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n    lv2:designation lv2:latency ;\n"
         "    lv2:portProperty lv2:reportsLatency , lv2:integer\n  ]";
}

// Hosts set it while they render faster than real time (an export): no pause between runs resets the amplifier.
std::string freeWheelingPort(const PortLayout& layout) {
  return "[\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " + std::to_string(layout.freeWheeling()) +
         " ;\n    lv2:symbol \"free_wheeling\" ;\n    lv2:name \"Free-wheeling\" ;\n"
         "    lv2:designation lv2:freeWheeling ;\n"
         "    lv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional ;\n"
         "    lv2:default 0 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1\n  ]";
}

// Hosts send their transport position here (while it rolls, a late block is no pause), and the patch:Set
// messages of the plug-in's writable properties: the port is the plug-in's control input.
std::string timePort(const PortLayout& layout, bool patches) {
  return "[\n    a lv2:InputPort , atom:AtomPort ;\n    lv2:index " + std::to_string(layout.time()) +
         " ;\n    lv2:symbol \"time\" ;\n    lv2:name \"Time\" ;\n" + "    atom:bufferType atom:Sequence ;\n" +
         (patches ? "    atom:supports time:Position , patch:Message ;\n    lv2:designation lv2:control ;\n"
                  : "    atom:supports time:Position ;\n") +
         "    lv2:portProperty lv2:connectionOptional\n  ]";
}

std::string audioPort(bool input, uint32_t channel, const PortLayout& layout) {
  const bool stereo = layout.channels == 2;
  std::string symbol = input ? "in" : "out";
  std::string name = input ? "Input" : "Output";
  if (stereo) {
    symbol += channel == 0 ? "_l" : "_r";
    name += channel == 0 ? " L" : " R";
  }
  const uint32_t index = input ? layout.audioIn(channel) : layout.audioOut(channel);
  return std::string("[\n    a ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " , lv2:AudioPort ;\n" +
         "    lv2:index " + std::to_string(index) + " ;\n    lv2:symbol " + quoted(symbol) + " ;\n" + "    lv2:name " +
         quoted(name) + "\n  ]";
}

std::string ports(const PluginFacts& facts, const PortLayout& layout) {
  std::string out;
  for (uint32_t i = 0; i < layout.lead(); ++i) out += (i ? " , " : "") + paramPort(facts.params[i], i);
  out += " , " + enabledPort(layout) + " , " + latencyPort(layout);
  for (bool input : {true, false})
    for (uint32_t c = 0; c < layout.channels; ++c) out += " , " + audioPort(input, c, layout);
  out += " , " + freeWheelingPort(layout) + " , " + timePort(layout, facts.hasCabinetResponse);
  for (uint32_t i = layout.lead(); i < layout.params; ++i) out += " , " + paramPort(facts.params[i], layout.param(i));
  return out;
}

std::string classes(const PluginFacts& facts) {
  std::string out = "lv2:Plugin";
  for (const std::string& f : facts.features)
    for (const FeatureClass& fc : FEATURE_CLASSES)
      if (f == fc.feature) out += std::string(" , ") + fc.lv2Class;
  return out;
}

// "1.16" is minor version 16, micro version 0; the major version lives in the URI.
void versions(const std::string& version, long& minor, long& micro) {
  const char* dot = std::strchr(version.c_str(), '.');
  char* end = nullptr;
  minor = dot ? std::strtol(dot + 1, &end, 10) : 0;
  micro = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
}

// The licence the plug-in is published under (LICENSE in the source tree), as hosts show it.
constexpr const char* LICENSE_URI = "https://spdx.org/licenses/GPL-3.0-or-later";

std::string plugin(const PluginFacts& facts, const Variant& v) {
  const PortLayout layout{static_cast<uint32_t>(facts.params.size()), v.channels};
  long minor = 0, micro = 0;
  versions(facts.version, minor, micro);
  std::ostringstream t;
  t << iri(r318lv2::pluginUri(facts.id.c_str(), v)) << "\n"
    << "  a " << classes(facts) << " ;\n"
    << "  doap:name " << quoted(facts.name + v.nameSuffix) << " ;\n"
    << "  lv2:project " << iri(r318lv2::projectUri(facts.id.c_str())) << " ;\n"
    << "  doap:license " << iri(LICENSE_URI) << " ;\n"
    << "  rdfs:comment " << quoted(facts.description) << " ;\n"
    << "  lv2:minorVersion " << minor << " ;\n"
    << "  lv2:microVersion " << micro << " ;\n"
    << "  lv2:optionalFeature " << iriList(r318lv2::PLUGIN_OPTIONAL_FEATURES) << " ;\n"
    << "  lv2:extensionData " << iriList(r318lv2::PLUGIN_EXTENSION_DATA) << " ;\n"
    << (facts.hasEditor ? "  ui:ui " + iri(r318lv2::editorUri(facts.id.c_str())) + " ;\n" : "")
    << (facts.hasCabinetResponse ? "  patch:writable " + iri(r318lv2::cabinetResponseUri(facts.id.c_str())) + " ;\n"
                                 : "")
    << "  lv2:port " << ports(facts, layout) << " .\n\n";
  return t.str();
}

std::string project(const PluginFacts& facts) {
  return iri(r318lv2::projectUri(facts.id.c_str())) + "\n  a doap:Project ;\n  doap:name " + quoted(facts.name) +
         " ;\n  doap:license " + iri(LICENSE_URI) + " ;\n  doap:maintainer [ foaf:name " + quoted(facts.vendor) +
         " ] .\n\n";
}

// The response file: hosts offer a file chooser for it and keep its path in the state.
std::string cabinetResponse(const PluginFacts& facts) {
  return iri(r318lv2::cabinetResponseUri(facts.id.c_str())) +
         "\n  a lv2:Parameter ;\n  rdfs:label \"Cabinet response file\" ;\n"
         "  rdfs:comment \"A sound file with the impulse response of a loudspeaker cabinet, played in place of the "
         "built-in model.\" ;\n  rdfs:range atom:Path .\n\n";
}

std::string editor(const PluginFacts& facts) {
  return iri(r318lv2::editorUri(facts.id.c_str())) + "\n  a ui:X11UI ;\n  lv2:requiredFeature " +
         iriList(r318lv2::EDITOR_REQUIRED_FEATURES) + " ;\n  lv2:optionalFeature " +
         iriList(r318lv2::EDITOR_OPTIONAL_FEATURES) + " ;\n  lv2:extensionData " +
         iriList(r318lv2::EDITOR_EXTENSION_DATA) + " .\n";
}

std::string presetUri(const PluginFacts& facts, const PresetFacts& preset) {
  return iri(r318lv2::uriUnder(facts.id.c_str(), ("preset:" + preset.key).c_str()));
}

// "a pset:Preset" and the plug-ins it applies to: what the manifest and the presets file both say.
std::string presetHead(const PluginFacts& facts, const PresetFacts& preset) {
  std::string out = presetUri(facts, preset) + "\n  a pset:Preset ;\n  lv2:appliesTo ";
  for (uint32_t i = 0; i < r318lv2::VARIANT_COUNT; ++i)
    out += (i ? " , " : "") + iri(r318lv2::pluginUri(facts.id.c_str(), r318lv2::VARIANTS[i]));
  return out;
}

std::string preset(const PluginFacts& facts, const PresetFacts& p) {
  std::string out = presetHead(facts, p) + " ;\n  rdfs:label " + quoted(p.name);
  if (!p.description.empty()) out += " ;\n  rdfs:comment " + quoted(p.description);
  out += " ;\n  lv2:port ";
  for (std::size_t i = 0; i < p.values.size(); ++i)
    out += (i ? " ,\n    " : "") + std::string("[ lv2:symbol ") + quoted(facts.params[p.values[i].first].symbol) +
           " ; pset:value " + number(p.values[i].second) + " ]";
  return out + " .\n\n";
}

}  // namespace

std::string manifestTurtle(const PluginFacts& facts, const BundleFiles& files) {
  std::string out = PREFIXES;
  const std::string seeAlso = " ;\n  rdfs:seeAlso " + iri(files.description) + " .\n\n";
  for (const Variant& v : r318lv2::VARIANTS)
    out += iri(r318lv2::pluginUri(facts.id.c_str(), v)) + "\n  a lv2:Plugin ;\n  lv2:binary " + iri(files.binary) +
           seeAlso;
  if (facts.hasEditor)
    out += iri(r318lv2::editorUri(facts.id.c_str())) + "\n  a ui:X11UI ;\n  lv2:binary " + iri(files.binary) + seeAlso;
  for (const PresetFacts& p : facts.presets)
    out += presetHead(facts, p) + " ;\n  rdfs:seeAlso " + iri(files.presets) + " .\n\n";
  return out;
}

std::string descriptionTurtle(const PluginFacts& facts) {
  std::string out = PREFIXES + project(facts);
  if (facts.hasCabinetResponse) out += cabinetResponse(facts);
  for (const Variant& v : r318lv2::VARIANTS) out += plugin(facts, v);
  return facts.hasEditor ? out + editor(facts) : out;
}

std::string presetsTurtle(const PluginFacts& facts) {
  std::string out = PREFIXES;
  for (const PresetFacts& p : facts.presets) out += preset(facts, p);
  return out;
}

}  // namespace r318lv2bundle
