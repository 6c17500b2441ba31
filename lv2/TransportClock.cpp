#include "lv2/TransportClock.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

namespace r318lv2 {

void TransportClock::prepare(LV2_URID_Map* map) noexcept {
  if (!map) return;
  auto id = [map](const char* uri) { return map->map(map->handle, uri); };
  types_.prepare(map);
  positionClass_ = id(LV2_TIME__Position);
  frameKey_ = id(LV2_TIME__frame);
  speedKey_ = id(LV2_TIME__speed);
  longType_ = id(LV2_ATOM__Long);
  intType_ = id(LV2_ATOM__Int);
  floatType_ = id(LV2_ATOM__Float);
  doubleType_ = id(LV2_ATOM__Double);
}

void TransportClock::read(const LV2_Atom_Sequence* events) noexcept {
  if (!positionClass_) return;
  forEachObject(events, types_, objectCopy_, [this](const LV2_Atom_Object* object, int64_t offset) {
    if (object->body.otype == positionClass_) take(object, offset);
  });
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
