// Event lists for one block: host queues merged into time order, windows for split blocks, and what the
// plug-in may push back; all within the capacity sized beforehand.
#include <gtest/gtest.h>

#include "face/EventLists.h"

using r318face::InputEventList;
using r318face::OutputEventList;
using r318face::ParamEvent;

namespace {

// The (id, time) pairs the plug-in would read from `list`.
std::vector<std::pair<clap_id, uint32_t>> seen(const InputEventList& list) {
  std::vector<std::pair<clap_id, uint32_t>> out;
  const clap_input_events_t* l = list.clap();
  for (uint32_t i = 0; i < l->size(l); ++i) {
    auto* e = reinterpret_cast<const clap_event_param_value_t*>(l->get(l, i));
    out.emplace_back(e->param_id, e->header.time);
  }
  return out;
}

}  // namespace

TEST(InputEventList, QueuesMergeIntoTimeOrderKeepingEqualTimesAsPushed) {
  InputEventList list;
  list.reserve(8);
  // Two host queues, one after the other, each in its own time order.
  list.push(3, 0.1, 0);
  list.push(3, 0.2, 64);
  list.push(3, 0.3, 200);
  list.push(5, 0.4, 0);
  list.push(5, 0.5, 64);
  const std::vector<std::pair<clap_id, uint32_t>> expected = {{3, 0}, {5, 0}, {3, 64}, {5, 64}, {3, 200}};
  EXPECT_EQ(seen(list), expected);
  const auto& e = list[1];
  EXPECT_EQ(e.header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(e.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
  EXPECT_EQ(e.header.size, sizeof(clap_event_param_value_t));
  EXPECT_EQ(e.value, 0.4);
  EXPECT_EQ(e.note_id, -1);
  EXPECT_EQ(list.clap()->get(list.clap(), 5), nullptr);
}

TEST(InputEventList, RefusesPastItsCapacityWithoutLosingWhatItHolds) {
  InputEventList list;
  list.reserve(2);
  EXPECT_TRUE(list.push(1, 1.0, 10));
  EXPECT_TRUE(list.push(2, 2.0, 5));
  EXPECT_FALSE(list.push(3, 3.0, 0));
  EXPECT_EQ(list.capacity(), 2u);
  const std::vector<std::pair<clap_id, uint32_t>> expected = {{2, 5}, {1, 10}};
  EXPECT_EQ(seen(list), expected);
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(list.push(3, 3.0, 0));
}

TEST(InputEventList, WindowsShowEachPieceOfASplitBlockFromItsOwnStart) {
  InputEventList list;
  list.reserve(8);
  for (uint32_t t : {0u, 99u, 100u, 150u, 250u}) list.push(t, 0.0, t);
  struct Piece {
    uint32_t from, to;
    std::vector<std::pair<clap_id, uint32_t>> events;
  } pieces[] = {
      {0, 100, {{0, 0}, {99, 99}}},
      {100, 200, {{100, 0}, {150, 50}}},
      {200, 300, {{250, 50}}},
      {300, 400, {}},
  };
  for (const Piece& p : pieces) {
    list.window(p.from, p.to);
    EXPECT_EQ(seen(list), p.events) << p.from;
  }
}

TEST(OutputEventList, KeepsValuesAndGesturesAndRefusesTheRest) {
  OutputEventList list;
  list.reserve(3);
  clap_event_param_gesture_t begin{{sizeof begin, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0}, 6};
  clap_event_param_value_t value{};
  value.header = {sizeof value, 12, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  value.param_id = 6;
  value.value = 1.0;
  clap_event_note_t note{{sizeof note, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 0, 60, 1.0};
  clap_event_param_value_t foreign = value;
  foreign.header.space_id = 77;
  clap_event_param_value_t cut = value;
  cut.header.size = sizeof(clap_event_header_t);  // claims to be a value event, but is too short for one

  const clap_output_events_t* out = list.clap();
  EXPECT_TRUE(out->try_push(out, &begin.header));
  EXPECT_TRUE(out->try_push(out, &value.header));
  EXPECT_FALSE(out->try_push(out, &note.header));
  EXPECT_FALSE(out->try_push(out, &foreign.header));
  EXPECT_FALSE(out->try_push(out, &cut.header));
  EXPECT_FALSE(out->try_push(out, nullptr));
  begin.header.type = CLAP_EVENT_PARAM_GESTURE_END;
  EXPECT_TRUE(out->try_push(out, &begin.header));
  EXPECT_FALSE(out->try_push(out, &begin.header));  // full

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, ParamEvent::GESTURE_BEGIN);
  EXPECT_EQ(list[1].kind, ParamEvent::VALUE);
  EXPECT_EQ(list[1].id, 6u);
  EXPECT_EQ(list[1].value, 1.0);
  EXPECT_EQ(list[1].time, 12u);
  EXPECT_EQ(list[2].kind, ParamEvent::GESTURE_END);
  list.clear();
  EXPECT_TRUE(out->try_push(out, &value.header));
}
