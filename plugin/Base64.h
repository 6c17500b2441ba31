#pragma once
// Base64 (RFC 4648, with padding) for binary data in the plain-text state.
#include <string>
#include <vector>

namespace r318 {

std::string toBase64(const unsigned char* data, std::size_t size);
// False when `text` is not base64.
bool fromBase64(const std::string& text, std::vector<unsigned char>& out);

}  // namespace r318
