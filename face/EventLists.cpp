#include "face/EventLists.h"

#include <algorithm>

namespace r318face {

clap_event_param_value_t paramValueEvent(clap_id id, double value, uint32_t time) noexcept {
  clap_event_param_value_t ev{};
  ev.header = {sizeof ev, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  ev.param_id = id;
  ev.cookie = nullptr;
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  return ev;
}

InputEventList::InputEventList() {
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* l) { return static_cast<const InputEventList*>(l->ctx)->size(); };
  list_.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
    auto* self = static_cast<const InputEventList*>(l->ctx);
    return i < self->size() ? &(*self)[i].header : nullptr;
  };
}

void InputEventList::reserve(uint32_t capacity) {
  events_.clear();
  times_.clear();
  events_.reserve(capacity);
  times_.reserve(capacity);
  begin_ = end_ = 0;
}

bool InputEventList::push(clap_id id, double value, uint32_t time) noexcept {
  if (events_.size() >= events_.capacity()) return false;
  const clap_event_param_value_t ev = paramValueEvent(id, value, time);
  // After every event at the same time or earlier: stable, and cheap for the usual in-order pushes.
  const auto at = std::upper_bound(times_.begin(), times_.end(), time);
  const auto index = at - times_.begin();
  times_.insert(at, time);
  events_.insert(events_.begin() + index, ev);
  begin_ = 0;
  end_ = static_cast<uint32_t>(events_.size());
  return true;
}

void InputEventList::clear() noexcept {
  events_.clear();
  times_.clear();
  begin_ = end_ = 0;
}

void InputEventList::window(uint32_t from, uint32_t to) noexcept {
  begin_ = static_cast<uint32_t>(std::lower_bound(times_.begin(), times_.end(), from) - times_.begin());
  end_ = static_cast<uint32_t>(std::lower_bound(times_.begin() + begin_, times_.end(), to) - times_.begin());
  for (uint32_t i = begin_; i < end_; ++i) events_[i].header.time = times_[i] - from;
}

OutputEventList::OutputEventList() {
  list_.ctx = this;
  list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
    return static_cast<OutputEventList*>(l->ctx)->push(e);
  };
}

void OutputEventList::reserve(uint32_t capacity) {
  events_.assign(capacity, ParamEvent{});
  size_ = 0;
}

bool OutputEventList::push(const clap_event_header_t* e) noexcept {
  if (!e || e->space_id != CLAP_CORE_EVENT_SPACE_ID || size_ >= events_.size()) return false;
  ParamEvent out;
  out.time = e->time;
  if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof(clap_event_param_value_t)) {
    const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
    out.kind = ParamEvent::VALUE;
    out.id = v->param_id;
    out.value = v->value;
  } else if ((e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) &&
             e->size >= sizeof(clap_event_param_gesture_t)) {
    out.kind = e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? ParamEvent::GESTURE_BEGIN : ParamEvent::GESTURE_END;
    out.id = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
  } else {
    return false;
  }
  events_[size_++] = out;
  return true;
}

}  // namespace r318face
