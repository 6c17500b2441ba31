#include "plugin/Base64.h"

namespace r318 {

namespace {

constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string toBase64(const unsigned char* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const unsigned a = data[i], b = i + 1 < size ? data[i + 1] : 0, c = i + 2 < size ? data[i + 2] : 0;
    const unsigned word = a << 16 | b << 8 | c;
    out += DIGITS[word >> 18 & 63];
    out += DIGITS[word >> 12 & 63];
    out += i + 1 < size ? DIGITS[word >> 6 & 63] : '=';
    out += i + 2 < size ? DIGITS[word & 63] : '=';
  }
  return out;
}

bool fromBase64(const std::string& text, std::vector<unsigned char>& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return false;
    unsigned word = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = k >= 4 - padding ? 0 : valueOf(text[i + k]);
      if (v < 0) return false;
      word = word << 6 | static_cast<unsigned>(v);
    }
    out.push_back(static_cast<unsigned char>(word >> 16));
    if (padding < 2) out.push_back(static_cast<unsigned char>(word >> 8 & 255));
    if (padding < 1) out.push_back(static_cast<unsigned char>(word & 255));
  }
  return true;
}

}  // namespace r318
