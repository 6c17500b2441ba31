// Parses arbitrary text as every parameter's value, then formats the result into buffers of every
// small size: nothing may read or write out of bounds, and a parsed value is always finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at an embedded NUL
  for (uint32_t id = 0; id < static_cast<uint32_t>(r318::NUM_PARAMS); ++id) {
    double v = 0.0;
    if (!r318::EXT_PARAMS.text_to_value(nullptr, id, text.c_str(), &v)) continue;
    if (!std::isfinite(v)) std::abort();
    for (uint32_t n = 0; n < 24; ++n) {
      char* buffer = static_cast<char*>(std::malloc(n ? n : 1));
      r318::EXT_PARAMS.value_to_text(nullptr, id, v, n ? buffer : nullptr, n);
      std::free(buffer);
    }
  }
  return 0;
}
