#pragma once
// Text between the plug-in's UTF-8 and VST3's UTF-16 strings.
#include <string>

#include <pluginterfaces/vst/vsttypes.h>

namespace r318vst3 {

// `utf8` into `capacity` UTF-16 units, cut at a whole character when too long; always terminated.
void toUtf16(const char* utf8, Steinberg::char16* out, int capacity);
inline void toString128(const char* utf8, Steinberg::Vst::String128 out) { toUtf16(utf8, out, 128); }
// A terminated UTF-16 string as UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const Steinberg::Vst::TChar* utf16);

}  // namespace r318vst3
