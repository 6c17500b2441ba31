// The editor's side of the parameter path: edits and gestures queue events that reach the host as
// complete gestures at the next flush. The editor calls these entry points directly, so this test
// builds the instance from the shell library in-process.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "tools/host/r318host.h"

using r318::Plugin;

namespace {

struct Seen {
  uint16_t type;
  clap_id id;
  double value;
};

class EditorQueue : public ::testing::Test {
 protected:
  r318host::Host host;
  const clap_plugin_t* clap = r318::createPlugin(host.clap());
  Plugin& p = *Plugin::from(clap);
  ~EditorQueue() override { clap->destroy(clap); }

  std::vector<Seen> flush() {
    r318host::OutputEvents out;
    r318::EXT_PARAMS.flush(clap, r318host::emptyInputEvents(), out.clap());
    std::vector<Seen> seen;
    for (uint32_t i = 0; i < out.size(); ++i) {
      const clap_event_header_t& h = out.at(i);
      EXPECT_EQ(h.time, 0u);
      EXPECT_EQ(h.space_id, CLAP_CORE_EVENT_SPACE_ID);
      EXPECT_EQ(h.flags, 0u);
      if (h.type == CLAP_EVENT_PARAM_VALUE) {
        EXPECT_EQ(h.size, 56u);
        const auto& v = out.as<clap_event_param_value_t>(i);
        EXPECT_EQ(v.note_id, -1);
        EXPECT_EQ(v.port_index, -1);
        EXPECT_EQ(v.channel, -1);
        EXPECT_EQ(v.key, -1);
        seen.push_back({h.type, v.param_id, v.value});
      } else {
        EXPECT_EQ(h.size, 20u);
        seen.push_back({h.type, out.as<clap_event_param_gesture_t>(i).param_id, 0});
      }
    }
    return seen;
  }
};

constexpr uint16_t VALUE = CLAP_EVENT_PARAM_VALUE;
constexpr uint16_t BEGIN = CLAP_EVENT_PARAM_GESTURE_BEGIN;
constexpr uint16_t END = CLAP_EVENT_PARAM_GESTURE_END;

void expectEvents(const std::vector<Seen>& got, const std::vector<Seen>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << i;
    EXPECT_EQ(got[i].id, want[i].id) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
}

}  // namespace

TEST_F(EditorQueue, EditOutsideAGestureIsAGestureOfItsOwn) {
  p.setValue(0, 12);  // clamped
  EXPECT_EQ(p.readValue(0), 10);
  EXPECT_EQ(host.flushRequests, 1);
  expectEvents(flush(), {{BEGIN, 0, 0}, {VALUE, 0, 10}, {END, 0, 0}});
  expectEvents(flush(), {});
}

TEST_F(EditorQueue, UnchangedValueQueuesNothing) {
  p.setValue(0, 5);
  p.setValue(0, NAN);
  EXPECT_EQ(host.flushRequests, 0);
  expectEvents(flush(), {});
}

TEST_F(EditorQueue, GesturesWrapValuesAndCloseEachOther) {
  p.gesture(1, true);
  p.setValue(1, 6);
  p.setValue(1, 7);
  p.gesture(2, false);  // not the open one: ignored, no flush request
  const int flushes = host.flushRequests;
  p.gesture(2, false);
  EXPECT_EQ(host.flushRequests, flushes);
  p.gesture(2, true);  // closes 1 first
  p.gesture(2, true);  // even on the same id
  p.gesture(2, false);
  p.gesture(29, true);
  expectEvents(flush(), {{BEGIN, 1, 0},
                         {VALUE, 1, 6},
                         {VALUE, 1, 7},
                         {END, 1, 0},
                         {BEGIN, 2, 0},
                         {END, 2, 0},
                         {BEGIN, 2, 0},
                         {END, 2, 0}});
  EXPECT_EQ(p.edits.gesture, -1);
}

TEST_F(EditorQueue, FlushWithoutOutputListDropsTheQueue) {
  p.setValue(3, 1);
  r318::EXT_PARAMS.flush(clap, nullptr, nullptr);
  expectEvents(flush(), {});
}

TEST_F(EditorQueue, RefusedEventsAreLost) {
  p.setValue(3, 1);
  r318host::OutputEvents refusing;
  refusing.refuse = true;
  r318::EXT_PARAMS.flush(clap, nullptr, refusing.clap());
  expectEvents(flush(), {});
}

TEST_F(EditorQueue, NoFlushRequestWithoutHostParams) {
  r318host::Host bare(r318host::Host::Options{false, false});
  const clap_plugin_t* c = r318::createPlugin(bare.clap());
  Plugin::from(c)->setValue(0, 1);
  EXPECT_EQ(bare.flushRequests, 0);
  c->destroy(c);
}

TEST_F(EditorQueue, ResetPeakRequestsARestart) {
  p.shared.inputPeak = 0.5;
  p.resetPeak();
  EXPECT_EQ(p.shared.inputPeak, 0.0);
  EXPECT_TRUE(p.shared.peakResetRequested);
}

// The queue has a fixed size and never allocates: a host that does not flush loses edits, whole ones only.
TEST_F(EditorQueue, AFullQueueDropsWholeEditsAndKeepsTheValues) {
  for (int i = 0; i < 2000; ++i) p.setValue(i % 2, 1 + (i % 7));
  EXPECT_EQ(p.readValue(1), 1 + (1999 % 7));
  const std::vector<Seen> seen = flush();
  ASSERT_GT(seen.size(), 300u);
  ASSERT_EQ(seen.size() % 3, 0u);
  for (std::size_t i = 0; i < seen.size(); i += 3) {
    EXPECT_EQ(seen[i].type, BEGIN);
    EXPECT_EQ(seen[i + 1].type, VALUE);
    EXPECT_EQ(seen[i + 2].type, END);
  }
  p.setValue(3, 2);
  expectEvents(flush(), {{BEGIN, 3, 0}, {VALUE, 3, 2}, {END, 3, 0}});
}
