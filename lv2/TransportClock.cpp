#include "lv2/TransportClock.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace r318lv2 {

void TransportClock::prepare(LV2_URID_Map* map) noexcept {
  if (!map) return;
  auto id = [map](const char* uri) { return map->map(map->handle, uri); };
  objectType_ = id(LV2_ATOM__Object);
  blankType_ = id(LV2_ATOM__Blank);
  positionClass_ = id(LV2_TIME__Position);
  frameKey_ = id(LV2_TIME__frame);
  speedKey_ = id(LV2_TIME__speed);
  longType_ = id(LV2_ATOM__Long);
  intType_ = id(LV2_ATOM__Int);
  floatType_ = id(LV2_ATOM__Float);
  doubleType_ = id(LV2_ATOM__Double);
  sequenceType_ = id(LV2_ATOM__Sequence);
  beatTime_ = id(LV2_ATOM__beatTime);
}

// Hosts do not all align their atom buffers to 8 bytes, so every header is copied out before it is read, and a
// position object is read from an aligned copy; a size that runs past the sequence ends the walk.
void TransportClock::read(const LV2_Atom_Sequence* events) noexcept {
  if (!events || !positionClass_) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(events);
  LV2_Atom head;
  std::memcpy(&head, bytes, sizeof head);
  if (head.type != sequenceType_ || head.size < sizeof(LV2_Atom_Sequence_Body)) return;
  LV2_Atom_Sequence_Body body;
  std::memcpy(&body, bytes + sizeof head, sizeof body);
  // Offsets in beats say nothing in frames; such an update is taken as the block's start.
  const bool inFrames = body.unit != beatTime_;
  const uint64_t end = sizeof(LV2_Atom) + uint64_t{head.size};
  uint64_t at = sizeof(LV2_Atom_Sequence);
  while (at + sizeof(LV2_Atom_Event) <= end) {
    LV2_Atom_Event event;
    std::memcpy(&event, bytes + at, sizeof event);
    const uint64_t atomSize = sizeof(LV2_Atom) + uint64_t{event.body.size};
    if (at + offsetof(LV2_Atom_Event, body) + atomSize > end) return;
    const bool object = event.body.type == objectType_ || event.body.type == blankType_;
    if (object && atomSize >= sizeof(LV2_Atom_Object) && atomSize <= sizeof objectCopy_) {
      std::memcpy(objectCopy_, bytes + at + offsetof(LV2_Atom_Event, body), atomSize);
      const auto* position = reinterpret_cast<const LV2_Atom_Object*>(objectCopy_);
      if (position->body.otype == positionClass_)
        take(position, inFrames && event.time.frames > 0 ? event.time.frames : 0);
    }
    at += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(event.body.size);
  }
}

// A number of any of the atom types hosts write positions with; false for anything else.
bool TransportClock::number(const LV2_Atom* atom, double& value) const noexcept {
  if (!atom) return false;
  if (atom->type == longType_ && atom->size >= sizeof(int64_t))
    value = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
  else if (atom->type == intType_ && atom->size >= sizeof(int32_t))
    value = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
  else if (atom->type == floatType_ && atom->size >= sizeof(float))
    value = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
  else if (atom->type == doubleType_ && atom->size >= sizeof(double))
    value = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
  else
    return false;
  return std::isfinite(value);
}

// The update says where the transport is `offset` samples into the block: the block's start lies that much
// earlier at its speed. An update without a frame leaves the position as it ran on.
void TransportClock::take(const LV2_Atom_Object* position, int64_t offset) noexcept {
  const LV2_Atom* frame = nullptr;
  const LV2_Atom* speed = nullptr;
  lv2_atom_object_get(position, frameKey_, &frame, speedKey_, &speed, 0);
  double value = 0.0;
  if (number(speed, value)) speed_ = value;
  if (!number(frame, value)) return;
  known_ = true;
  frame_ = value - speed_ * static_cast<double>(offset);
}

int64_t TransportClock::frame() const noexcept {
  if (!known_ || !(speed_ > 0.0) || frame_ < 0.0 || frame_ > 9e18) return -1;
  return static_cast<int64_t>(std::llround(frame_));
}

void TransportClock::advance(uint32_t frames) noexcept {
  if (known_) frame_ += speed_ * frames;
}

}  // namespace r318lv2
