#pragma once
// One parameter event as the faces pass it around: a value, or the begin or end of an edit gesture.
#include <cstdint>

#include <clap/id.h>

namespace r318face {

struct ParamEvent {
  enum Kind : uint8_t { VALUE, GESTURE_BEGIN, GESTURE_END };
  Kind kind = VALUE;
  clap_id id = CLAP_INVALID_ID;
  double value = 0.0;  // VALUE only
  uint32_t time = 0;   // sample offset in the block
};

}  // namespace r318face
