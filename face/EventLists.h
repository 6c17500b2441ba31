#pragma once
// Event lists for one process call or flush, sized on the main thread and never allocating on the audio
// thread: parameter values going to the plug-in at sample offsets, and the values and gestures it sends back.
#include <cstdint>
#include <vector>

#include <clap/events.h>

#include "face/ParamEvent.h"

namespace r318face {

// A CLAP_EVENT_PARAM_VALUE of the core event space for every note, port, channel and key.
clap_event_param_value_t paramValueEvent(clap_id id, double value, uint32_t time) noexcept;

// Parameter values for the plug-in, kept in time order (equal times in the order pushed), so the host's
// per-parameter queues can be merged one after the other.
class InputEventList {
 public:
  InputEventList();
  InputEventList(const InputEventList&) = delete;
  InputEventList& operator=(const InputEventList&) = delete;

  // [main-thread] Room for `capacity` events; clears the list.
  void reserve(uint32_t capacity);
  uint32_t capacity() const { return static_cast<uint32_t>(events_.capacity()); }

  // [audio-thread] A CLAP_EVENT_PARAM_VALUE at `time`; false, keeping nothing, when the list is full.
  bool push(clap_id id, double value, uint32_t time) noexcept;
  void clear() noexcept;
  // All events, or those of the current window.
  uint32_t size() const { return end_ - begin_; }
  const clap_event_param_value_t& operator[](uint32_t i) const { return events_[begin_ + i]; }

  // [audio-thread] Shows only the events in frames [from, to), their times counted from `from`: one
  // window per piece when a face splits a block. Push everything before the first window; clear() ends them.
  void window(uint32_t from, uint32_t to) noexcept;

  const clap_input_events_t* clap() const { return &list_; }

 private:
  std::vector<clap_event_param_value_t> events_;
  std::vector<uint32_t> times_;  // block times, kept while a window rewrites the events' own
  uint32_t begin_ = 0, end_ = 0;
  clap_input_events_t list_{};
};

// What the plug-in pushes in one call: parameter values and gesture begins and ends of the core event
// space. Anything else, and anything past the capacity, is refused.
class OutputEventList {
 public:
  OutputEventList();
  OutputEventList(const OutputEventList&) = delete;
  OutputEventList& operator=(const OutputEventList&) = delete;

  // [main-thread] Room for `capacity` events; clears the list.
  void reserve(uint32_t capacity);

  void clear() noexcept { size_ = 0; }
  uint32_t size() const { return size_; }
  const ParamEvent& operator[](uint32_t i) const { return events_[i]; }

  const clap_output_events_t* clap() const { return &list_; }

 private:
  bool push(const clap_event_header_t* event) noexcept;

  std::vector<ParamEvent> events_;
  uint32_t size_ = 0;
  clap_output_events_t list_{};
};

}  // namespace r318face
