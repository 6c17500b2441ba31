#pragma once
// The host's features, looked up without trusting the list: an entry with a null URI (some hosts pass one) is
// skipped, and a feature whose data is null, or whose table lacks the function the face calls, counts as absent.
#include <lv2/core/lv2.h>

namespace r318lv2 {

// The data of feature `uri`; null when the list is null, the host offers no such feature or gives it no data.
void* featureData(const LV2_Feature* const* features, const char* uri) noexcept;

// Feature `uri` as a table of type T, null unless its function `call` is set.
template <class T, class F>
T* featureTable(const LV2_Feature* const* features, const char* uri, F T::*call) noexcept {
  T* table = static_cast<T*>(featureData(features, uri));
  return table && table->*call ? table : nullptr;
}

}  // namespace r318lv2
