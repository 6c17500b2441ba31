#pragma once
// The objects in an atom sequence as the host wrote it. Hosts do not all align their atom buffers to 8 bytes, so
// every header is copied out before it is read, and an object is handed on from an aligned copy of the reader's;
// a size that runs past the sequence ends the walk. [audio-thread]
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace r318lv2 {

struct AtomTypes {
  LV2_URID sequence = 0, object = 0, blank = 0, beatTime = 0;

  void prepare(LV2_URID_Map* map) noexcept {
    sequence = map->map(map->handle, LV2_ATOM__Sequence);
    object = map->map(map->handle, LV2_ATOM__Object);
    blank = map->map(map->handle, LV2_ATOM__Blank);
    beatTime = map->map(map->handle, LV2_ATOM__beatTime);
  }
};

// Calls take(object, frames) for each object event of `events` that fits `copy`. Offsets in beats say nothing in
// frames: such an event, like one stamped before the block, counts as at the block's start.
template <std::size_t N, class Take>
void forEachObject(const LV2_Atom_Sequence* events, const AtomTypes& types, uint8_t (&copy)[N], Take take) noexcept {
  if (!events || !types.sequence) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(events);
  LV2_Atom head;
  std::memcpy(&head, bytes, sizeof head);
  if (head.type != types.sequence || head.size < sizeof(LV2_Atom_Sequence_Body)) return;
  LV2_Atom_Sequence_Body body;
  std::memcpy(&body, bytes + sizeof head, sizeof body);
  const bool inFrames = body.unit != types.beatTime;
  const uint64_t end = sizeof(LV2_Atom) + uint64_t{head.size};
  uint64_t at = sizeof(LV2_Atom_Sequence);
  while (at + sizeof(LV2_Atom_Event) <= end) {
    LV2_Atom_Event event;
    std::memcpy(&event, bytes + at, sizeof event);
    const uint64_t atomSize = sizeof(LV2_Atom) + uint64_t{event.body.size};
    if (at + offsetof(LV2_Atom_Event, body) + atomSize > end) return;
    const bool object = event.body.type == types.object || event.body.type == types.blank;
    if (object && atomSize >= sizeof(LV2_Atom_Object) && atomSize <= N) {
      std::memcpy(copy, bytes + at + offsetof(LV2_Atom_Event, body), atomSize);
      take(reinterpret_cast<const LV2_Atom_Object*>(copy), inFrames && event.time.frames > 0 ? event.time.frames : 0);
    }
    at += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(event.body.size);
  }
}

}  // namespace r318lv2
