#include "vst3/Text.h"

#include <cstdint>

namespace r318vst3 {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point at `s` (advanced past it); malformed bytes give U+FFFD, one byte each.
char32_t decodeUtf8(const unsigned char*& s) {
  const unsigned char lead = *s++;
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead >= 0xF8) return REPLACEMENT;
  char32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((*s & 0xC0) != 0x80) return REPLACEMENT;
    c = (c << 6) | (*s++ & 0x3F);
  }
  return c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? REPLACEMENT : c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void toUtf16(const char* utf8, Steinberg::char16* out, int capacity) {
  if (capacity <= 0) return;
  int n = 0;
  auto* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
  while (*s) {
    const char32_t c = decodeUtf8(s);
    const int units = c >= 0x10000 ? 2 : 1;
    if (n + units >= capacity) break;
    if (units == 1) {
      out[n++] = static_cast<Steinberg::char16>(c);
    } else {
      out[n++] = static_cast<Steinberg::char16>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  out[n] = 0;
}

std::string toUtf8(const Steinberg::Vst::TChar* utf16) {
  std::string out;
  for (const Steinberg::Vst::TChar* p = utf16; p && *p; ++p) {
    const char32_t unit = static_cast<char16_t>(*p);
    if (unit >= 0xD800 && unit < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00));
      ++p;
    } else {
      appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? REPLACEMENT : unit);
    }
  }
  return out;
}

}  // namespace r318vst3
