#pragma once
// LV2 ports are fixed, so the module offers the plug-in twice: mono and stereo. Their URIs, and those of the
// editor and the state property, hang under the CLAP plug-in id and must never change: hosts keep them in
// saved sessions.
#include <cstdint>
#include <string>

namespace r318lv2 {

struct Variant {
  const char* key;  // last part of the URI
  const char* nameSuffix;
  uint32_t channels;
};

inline constexpr Variant VARIANTS[] = {
    {"mono", " (mono)", 1},
    {"stereo", " (stereo)", 2},
};
inline constexpr uint32_t VARIANT_COUNT = sizeof VARIANTS / sizeof VARIANTS[0];

// The project both plug-ins belong to; everything else hangs under it.
inline std::string projectUri(const char* clapId) { return std::string("urn:clap:") + clapId; }
inline std::string uriUnder(const char* clapId, const char* key) { return projectUri(clapId) + ":" + key; }
inline std::string pluginUri(const char* clapId, const Variant& v) { return uriUnder(clapId, v.key); }
inline std::string editorUri(const char* clapId) { return uriUnder(clapId, "ui"); }
// The one state property: the CLAP state bytes, as an atom:Chunk.
inline std::string stateKeyUri(const char* clapId) { return uriUnder(clapId, "state"); }
// The cabinet response file, a property hosts set with patch:Set and find in the state as a path.
inline std::string cabinetResponseUri(const char* clapId) { return uriUnder(clapId, "cabinet-response"); }

}  // namespace r318lv2
