#pragma once
// Event lists for one process call or flush: an input list the test fills, an output list that records.
#include <cstdint>
#include <vector>

#include <clap/events.h>

namespace r318host {

class InputEvents {
 public:
  InputEvents();
  InputEvents(const InputEvents&) = delete;
  InputEvents& operator=(const InputEvents&) = delete;

  // A CLAP_EVENT_PARAM_VALUE in the core event space.
  InputEvents& paramValue(clap_id id, double value, uint32_t time = 0);
  // Any event, copied as is (its header's size gives its length).
  InputEvents& raw(const clap_event_header_t& event);
  void clear() { events_.clear(); }
  uint32_t size() const { return static_cast<uint32_t>(events_.size()); }

  const clap_input_events_t* clap() const { return &list_; }

 private:
  std::vector<std::vector<uint8_t>> events_;
  clap_input_events_t list_{};
};

class OutputEvents {
 public:
  OutputEvents();
  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  // With `refuse` set, try_push returns false and keeps nothing.
  bool refuse = false;

  const clap_output_events_t* clap() const { return &list_; }
  uint32_t size() const { return static_cast<uint32_t>(events_.size()); }
  const clap_event_header_t& at(uint32_t i) const;
  // The pushed event i viewed as type T (check at(i).type first).
  template <class T>
  const T& as(uint32_t i) const {
    return *reinterpret_cast<const T*>(events_[i].data());
  }
  void clear() { events_.clear(); }

 private:
  std::vector<std::vector<uint8_t>> events_;
  clap_output_events_t list_{};
};

// Lists for calls that need some: an empty input list and an output list that takes and drops everything.
const clap_input_events_t* emptyInputEvents();
const clap_output_events_t* discardingOutputEvents();

}  // namespace r318host
