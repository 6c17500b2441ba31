// The ring that carries parameter events from the audio thread to the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "face/ParamEventRing.h"

using r318face::ParamEvent;
using r318face::ParamEventRing;

TEST(ParamEventRing, FirstInFirstOutUpToItsCapacity) {
  ParamEventRing ring;
  ParamEvent e;
  EXPECT_FALSE(ring.push(e));  // not sized yet
  EXPECT_FALSE(ring.pop(e));
  ring.reserve(3);
  uint32_t pushed = 0;
  while (ring.push({ParamEvent::VALUE, pushed, pushed * 0.5, 0})) ++pushed;
  EXPECT_GE(pushed, 3u);
  for (uint32_t i = 0; i < pushed; ++i) {
    ASSERT_TRUE(ring.pop(e));
    EXPECT_EQ(e.id, i);
    EXPECT_EQ(e.value, i * 0.5);
  }
  EXPECT_FALSE(ring.pop(e));
}

TEST(ParamEventRing, OneProducerAndOneConsumerSeeEveryEventInOrder) {
  ParamEventRing ring;
  ring.reserve(16);
  constexpr uint32_t N = 200000;
  std::thread producer([&] {
    for (uint32_t i = 0; i < N;)
      if (ring.push({ParamEvent::VALUE, i, 0.0, i})) ++i;
  });
  uint32_t next = 0;
  ParamEvent e;
  while (next < N) {
    if (ring.pop(e)) {
      ASSERT_EQ(e.id, next++);
    }
  }
  producer.join();
}
