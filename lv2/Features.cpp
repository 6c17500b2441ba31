#include "lv2/Features.h"

#include <cstring>

namespace r318lv2 {

void* featureData(const LV2_Feature* const* features, const char* uri) noexcept {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

}  // namespace r318lv2
