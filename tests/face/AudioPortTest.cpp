// Port buffers from host pointers: offsets for split blocks, stand-ins for what the host left out.
#include <gtest/gtest.h>

#include "face/AudioPort.h"

using r318face::AudioPort;

TEST(AudioPort, PointsAtTheHostsChannelsFromTheOffsetAndStandsInForMissingOnes) {
  AudioPort port;
  port.prepare(64);
  float left[128] = {}, right[128] = {};
  float* channels[] = {left, nullptr, right};
  const clap_audio_buffer_t& b = port.wrap(channels, 3, 64);
  ASSERT_EQ(b.channel_count, 3u);
  EXPECT_EQ(b.data64, nullptr);
  EXPECT_EQ(b.data32[0], left + 64);
  EXPECT_EQ(b.data32[2], right + 64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(b.data32[1][i], 0.0f);

  const clap_audio_buffer_t& none = port.wrap(static_cast<double* const*>(nullptr), 2, 0);
  ASSERT_EQ(none.channel_count, 2u);
  EXPECT_EQ(none.data32, nullptr);
  EXPECT_EQ(none.data64[0], none.data64[1]);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(none.data64[0][i], 0.0);

  float* many[AudioPort::MAX_CHANNELS + 8] = {};
  EXPECT_EQ(port.wrap(many, AudioPort::MAX_CHANNELS + 8, 0).channel_count, AudioPort::MAX_CHANNELS);
}
