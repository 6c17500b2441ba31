#pragma once
// The host's transport as the time extension describes it (time:Position objects on an atom input), read for
// one thing: whether the host's timeline runs on with the audio. While it rolls, its frame position is the
// host's own clock, and a block the host delivers late on a busy machine continues it without a gap.
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "lv2/AtomObjects.h"

namespace r318lv2 {

class TransportClock {
 public:
  // Looks up the URIs it reads; without a map it never learns a position. [instantiate]
  void prepare(LV2_URID_Map* map) noexcept;
  // Forgets the position: a new run of the plug-in starts with no transport known. [activate]
  void reset() noexcept { known_ = false; }
  // Takes the position updates in `events`, the last one counting, as the state at the block's start.
  // [audio-thread]
  void read(const LV2_Atom_Sequence* events) noexcept;
  // The transport frame at the current sample while it rolls forward; -1 when stopped or never told.
  int64_t frame() const noexcept;
  // Moves on by `frames` samples of audio at the transport's speed. [audio-thread]
  void advance(uint32_t frames) noexcept;

 private:
  void take(const LV2_Atom_Object* position, int64_t offset) noexcept;
  bool number(const LV2_Atom* atom, double& value) const noexcept;

  AtomTypes types_;
  LV2_URID positionClass_ = 0, frameKey_ = 0, speedKey_ = 0;
  LV2_URID longType_ = 0, intType_ = 0, floatType_ = 0, doubleType_ = 0;
  bool known_ = false;
  double frame_ = 0.0;                       // transport frame at the current sample
  double speed_ = 0.0;                       // transport frames per audio frame
  alignas(8) uint8_t objectCopy_[512] = {};  // audio thread: the position object being read, aligned
};

}  // namespace r318lv2
