#include "tools/host/Events.h"

#include <cstring>

#include "face/EventLists.h"

namespace r318host {

namespace {

std::vector<uint8_t> copyEvent(const clap_event_header_t& e) {
  std::vector<uint8_t> bytes(e.size);
  std::memcpy(bytes.data(), &e, e.size);
  return bytes;
}

}  // namespace

InputEvents::InputEvents() {
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* l) { return static_cast<const InputEvents*>(l->ctx)->size(); };
  list_.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
    auto* self = static_cast<const InputEvents*>(l->ctx);
    if (i >= self->events_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(self->events_[i].data());
  };
}

InputEvents& InputEvents::paramValue(clap_id id, double value, uint32_t time) {
  const clap_event_param_value_t ev = r318face::paramValueEvent(id, value, time);
  return raw(ev.header);
}

InputEvents& InputEvents::raw(const clap_event_header_t& event) {
  events_.push_back(copyEvent(event));
  return *this;
}

OutputEvents::OutputEvents() {
  list_.ctx = this;
  list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
    auto* self = static_cast<OutputEvents*>(l->ctx);
    if (self->refuse || !e) return false;
    self->events_.push_back(copyEvent(*e));
    return true;
  };
}

const clap_event_header_t& OutputEvents::at(uint32_t i) const {
  return *reinterpret_cast<const clap_event_header_t*>(events_.at(i).data());
}

const clap_input_events_t* emptyInputEvents() {
  static const clap_input_events_t EMPTY = {
      nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
      [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
  return &EMPTY;
}

const clap_output_events_t* discardingOutputEvents() {
  static const clap_output_events_t DISCARD = {
      nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
  return &DISCARD;
}

}  // namespace r318host
