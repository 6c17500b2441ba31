// The processing loop: latency, input reference, output level, fades around stepped changes, idle,
// stereo economy, the gap check, 64-bit buffers, and what the host is told about silence.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "amp/Amp.h"
#include "tests/plugin/InProcess.h"

using namespace r318test;

class Process : public InProcess {};

TEST_F(Process, OneTimesIsTheAmplifierDelayedBy31Samples) {
  inst.setByFlush(r318::P_OVERSAMPLING, 0);
  inst.setByFlush(r318::P_INPUT_REFERENCE, 1);  // fixed: the input reaches the amplifier unscaled
  ACTIVATE_OR_SKIP();
  ASSERT_EQ(p.shared.activeOversampling, 1);
  const Signal in = sine(2048, 330, 0.4);
  const Signal out = runMono(in, 100);

  std::unique_ptr<r318::Amp> ref = r318::newAmp(48000, 1, nullptr);
  r318::applyControls(*ref, p.controls(), true);
  Signal direct = in;
  ref->process(direct.data(), static_cast<int>(direct.size()));
  for (int i = 0; i < 31; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (std::size_t i = 31; i < in.size(); ++i) ASSERT_EQ(out[i], direct[i - 31]) << i;
}

TEST_F(Process, AutomaticReferenceScalesByTheRunningPeak) {
  // Instance `fixed` gets by hand what the automatic reference should make of the same input.
  r318host::Host host2;
  r318host::Instance fixed(r318::createPlugin(host2.clap()), host2);
  fixed.setByFlush(r318::P_INPUT_REFERENCE, 1);
  ACTIVATE_OR_SKIP();
  ASSERT_TRUE(fixed.activate(48000, 1, 4096));

  Signal in(1024, 0.0f), scaled(1024, 0.0f);
  for (int i = 0; i < 16; ++i) in[i] = 0.001f, scaled[i] = 0.1f;  // peak below 0.01: gain 100
  in[16] = 0.5f, scaled[16] = 1.0f;                               // new peak: gain 2 from here
  for (int i = 17; i < 1024; ++i) in[i] = 0.25f * std::sin(i * 0.05f), scaled[i] = 2 * in[i];
  const Signal a = runMono(in);
  r318host::AudioBuffer fin(1, 1024), fout(1, 1024);
  for (int i = 0; i < 1024; ++i) fin.set(0, i, scaled[i]);
  fixed.process(fin, fout);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(a[i], fout.channel32(0)[i]) << i;
  EXPECT_EQ(p.shared.inputPeak, 0.5);

  in.assign(256, NAN);  // non-finite input never moves the peak
  in[3] = INFINITY;
  runMono(in);
  EXPECT_EQ(p.shared.inputPeak, 0.5);
  p.resetPeak();
  runMono(sine(256, 100, 0.02));
  EXPECT_NEAR(p.shared.inputPeak, 0.02, 1e-6);
}

// Live playing with a glitch in it: the reference stays the playing's, and a few milliseconds on the output is
// what it would have been without the glitch. A state loaded afterwards sets the reference the next block uses.
TEST_F(Process, GlitchWhilePlayingLeavesTheReferenceAndTheSound) {
  ACTIVATE_OR_SKIP();
  const Signal clean = sine(9600, 196, 0.3);
  const std::size_t at = 4800, settle = 240;  // 5 ms
  auto play = [](const Signal& in) {
    r318host::Host host;
    r318host::Instance instance(r318::createPlugin(host.clap()), host);
    EXPECT_TRUE(instance.activate(48000, 1, 4096));
    Signal out(in.size());
    for (std::size_t pos = 0; pos < in.size(); pos += 256) {
      const std::size_t n = std::min<std::size_t>(256, in.size() - pos);
      r318host::AudioBuffer bin(1, n), bout(1, n);
      for (std::size_t i = 0; i < n; ++i) bin.set(0, i, in[pos + i]);
      instance.process(bin, bout);
      std::copy_n(bout.channel32(0), n, out.begin() + pos);
    }
    return std::make_pair(out, r318::Plugin::from(instance.plugin())->shared.inputPeak.load());
  };
  const auto [expected, playingPeak] = play(clean);
  float loudest = 0;
  for (float y : expected) loudest = std::max(loudest, std::fabs(y));
  for (const Signal& glitch : {Signal{1e30f}, Signal{1e6f, -1e6f, 1e6f, -1e6f}}) {
    Signal in = clean;
    std::copy(glitch.begin(), glitch.end(), in.begin() + at);
    const auto [out, peak] = play(in);
    EXPECT_EQ(peak, playingPeak) << glitch[0];
    for (std::size_t i = 0; i < at; ++i) ASSERT_EQ(out[i], expected[i]) << glitch[0] << ", sample " << i;
    for (std::size_t i = at + settle; i < in.size(); ++i)
      ASSERT_NEAR(out[i], expected[i], 0.01 * loudest) << glitch[0] << ", sample " << i;
  }

  runMono(clean);
  ASSERT_TRUE(inst.load("25=0\n999=0.8\n"));
  runMono(sine(256, 196, 0.1));
  EXPECT_EQ(p.shared.inputPeak, 0.8);
}

// Garbage on the input (NaN, infinities, samples beyond 1000 times full scale) is a dropout: the take plays as
// if a silent sample stood in its place, to the bit, under both input references. 1000 itself is playing.
TEST_F(Process, GarbageSamplesPlayAsSilence) {
  const Signal clean = sine(2400, 196, 0.3);
  const std::size_t at = 1200;
  auto play = [](const Signal& in, double reference) {
    r318host::Host host;
    r318host::Instance instance(r318::createPlugin(host.clap()), host);
    instance.setByFlush(r318::P_INPUT_REFERENCE, reference);
    EXPECT_TRUE(instance.activate(48000, 1, 4096));
    r318host::AudioBuffer bin(1, in.size()), bout(1, in.size());
    for (std::size_t i = 0; i < in.size(); ++i) bin.set(0, i, in[i]);
    instance.process(bin, bout);
    return Signal(bout.channel32(0), bout.channel32(0) + in.size());
  };
  for (double reference : {0.0, 1.0}) {
    Signal dropout = clean;
    dropout[at] = 0.0f;
    const Signal expected = play(dropout, reference);
    for (float garbage : {float(NAN), float(INFINITY), 1e30f, -1000.5f, 2e6f}) {
      Signal in = clean;
      in[at] = garbage;
      ASSERT_EQ(play(in, reference), expected) << garbage << ", reference " << reference;
    }
    Signal loud = clean;
    loud[at] = 1000.0f;
    EXPECT_NE(play(loud, reference), expected) << "reference " << reference;
  }
}

TEST_F(Process, OutputLevelStartsAtTargetThenGlides) {
  r318host::Host host2;
  r318host::Instance loud(r318::createPlugin(host2.clap()), host2);
  inst.setByFlush(r318::P_OUTPUT_LEVEL, -36);
  ACTIVATE_OR_SKIP();
  ASSERT_TRUE(loud.activate(48000, 1, 4096));
  const auto [quiet, ref] = lockstep(loud, sine(4096, 200, 0.5));
  const double g0 = std::pow(10.0, -36 / 20.0);
  for (int i = 0; i < 4096; i += 97) {
    if (std::fabs(ref[i]) > 1e-3) {
      EXPECT_NEAR(quiet[i] / ref[i], g0, 1e-5) << i;
    }
  }

  // Back to 0 dB: a one-pole glide with a 20 ms time constant.
  events.paramValue(r318::P_OUTPUT_LEVEL, 0);
  const auto [q2, ref2] = lockstep(loud, sine(4096, 200, 0.5));
  const double c = 1 - std::exp(-1 / (0.02 * 48000));
  for (int i : {0, 480, 960, 2000, 4095}) {
    const double want = 1 - (1 - g0) * std::pow(1 - c, i + 1);
    if (std::fabs(ref2[i]) > 1e-3) {
      EXPECT_NEAR(q2[i] / ref2[i], want, 1e-4) << i;
    }
  }
}

TEST_F(Process, ChannelSwitchWaitsForItsSpareThenFadesOutHoldsAndFadesIn) {
  ACTIVATE_OR_SKIP();
  r318host::Host host2;
  r318host::Instance twin(r318::createPlugin(host2.clap()), host2);
  ASSERT_TRUE(twin.activate(48000, 1, 4096));
  lockstep(twin, sine(1024, 150, 0.5));

  // One-sample blocks show the fade state after every sample; the twin keeps the old channel.
  const Signal in = sine(1000, 150, 0.5, 48000);
  events.paramValue(r318::P_CHANNEL, 1);
  Signal out, ref;
  std::vector<int> direction;
  for (float x : in) {
    const auto [o, r] = lockstep(twin, Signal{x}, 1);
    out.push_back(o[0]);
    ref.push_back(r[0]);
    direction.push_back(p.audio.rig->fadeDirection());
  }

  // 5 ms for the spare, 3 ms out, switch sample + 30, 4 ms in, at 48 kHz
  const int delay = 240, fadeOut = 144, hold = 31, fadeIn = 192;
  for (int i = 0; i < delay; ++i) {
    ASSERT_EQ(out[i], ref[i]) << i;  // the old sound plays on while the spare is built
    ASSERT_EQ(direction[i], 0) << i;
  }
  for (int i = 0; i < fadeOut; ++i) {
    const double w = 0.5 - 0.5 * std::cos(M_PI * i / fadeOut);
    ASSERT_NEAR(out[delay + i], (1 - w) * ref[delay + i], 1e-6) << i;
    ASSERT_EQ(direction[delay + i], -1) << i;
  }
  const int switched = delay + fadeOut;
  for (int i = switched; i < switched + hold + 1; ++i) ASSERT_EQ(out[i], 0.0f) << i;  // + first fade-in sample
  EXPECT_NE(out[switched + hold + 1], 0.0f);
  EXPECT_EQ(direction[switched + hold + fadeIn - 2], 1);
  EXPECT_EQ(direction[switched + hold + fadeIn - 1], 0);
  EXPECT_EQ(p.audio.rig->applied().channel, 1);
  EXPECT_TRUE(p.audio.rig->amp(0)->core.setting.channelB);
}

TEST_F(Process, KnobChangeHasNoFade) {
  ACTIVATE_OR_SKIP();
  runMono(sine(1024, 150, 0.5));
  events.paramValue(r318::P_A_VOLUME, 9);
  const Signal out = runMono(sine(2048, 150, 0.5), 64);
  EXPECT_EQ(p.audio.rig->fadeDirection(), 0);
  EXPECT_FALSE(p.audio.rig->switchPending());
  int zeros = 0;
  for (float x : out) zeros += x == 0.0f;
  EXPECT_LT(zeros, 3);
  EXPECT_EQ(p.audio.rig->amp(0)->setting.volumeA, 0.9);
}

TEST_F(Process, IdleAfterTwoSecondsOfSilenceAndSwitchesApplyAtOnce) {
  ACTIVATE_OR_SKIP();
  runMono(sine(2048, 150, 0.5));
  const Signal silence(48000 * 5 / 2, 0.0f);  // the tail decays below the output threshold, then 2 s
  const Signal out = runMono(silence, 512);
  ASSERT_TRUE(p.shared.idle);
  EXPECT_EQ(p.shared.cpuLoad, 0.0);
  for (auto& m : p.shared.meters) EXPECT_EQ(m, 0.0);
  for (std::size_t i = out.size() - 512; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);

  events.paramValue(r318::P_A_FAT, 1);  // while idle: no fade, applied in this block
  runMono(Signal(256, 0.0f));
  EXPECT_EQ(p.audio.rig->applied().fatA, 1);
  EXPECT_EQ(p.audio.rig->fadeDirection(), 0);
  EXPECT_TRUE(p.shared.idle);

  Signal wake(256, 0.0f);
  wake[10] = 1e-5f;
  runMono(wake);
  EXPECT_FALSE(p.shared.idle);
}

TEST_F(Process, IdenticalStereoChannelsRunOneAmplifier) {
  ACTIVATE_OR_SKIP();
  const Signal a = sine(2048, 150, 0.5), b = sine(2048, 160, 0.5);
  auto meter = [&](int c) { return p.audio.rig->amp(c)->meters[r318::METER_INPUT]; };

  std::vector<Signal> out = run(a, &a);
  EXPECT_GT(meter(0), 0.0);
  EXPECT_EQ(meter(1), 0.0);  // never ran
  EXPECT_EQ(out[0], out[1]);

  out = run(a, &b);  // different: amp[1] joins, synchronised from amp[0]
  EXPECT_FALSE(p.audio.rig->mirroring());
  EXPECT_GT(meter(1), 0.0);
  EXPECT_NE(out[0], out[1]);

  // Identical again: amp[1] keeps running until one whole block of both outputs agrees within 1e-7.
  Signal silence(256, 0.0f);
  run(silence, &silence);
  EXPECT_FALSE(p.audio.rig->mirroring());
  Signal longer(48000 * 9 / 5, 0.0f);  // their tails die away below 1e-7 (before the idle state starts)
  run(longer, &longer);
  EXPECT_TRUE(p.audio.rig->mirroring());
  EXPECT_FALSE(p.shared.idle);
  p.audio.rig->amp(1)->meters[r318::METER_INPUT] = 0;
  out = run(a, &a);
  EXPECT_EQ(meter(1), 0.0);
  EXPECT_EQ(out[0], out[1]);

  // Mono in, stereo out: both sides carry the one channel.
  out = run(a, nullptr, 256, 2);
  EXPECT_EQ(out[0], out[1]);
}

// A host that lends its thread pool runs the two amplifiers of different stereo channels as two tasks; the sound
// is the same bit for bit as one after the other, at 1x (with the latency rings) and 2x. A host that refuses
// gets the channels run one after the other.
TEST_F(Process, DifferentStereoChannelsRunOnTheHostsThreadPool) {
  ACTIVATE_OR_SKIP();
  // A task the host runs outside a request finds no job: nothing runs.
  auto* ext = static_cast<const clap_plugin_thread_pool_t*>(inst.extension(CLAP_EXT_THREAD_POOL));
  ASSERT_NE(ext, nullptr);
  for (uint32_t task : {0u, 1u, 7u}) ext->exec(inst.plugin(), task);
  EXPECT_EQ(p.audio.rig->amp(0)->meters[r318::METER_INPUT], 0.0);
  EXPECT_EQ(p.audio.rig->amp(1)->meters[r318::METER_INPUT], 0.0);

  using Pool = r318host::Host::Options::Pool;
  const Signal left = sine(4096, 150, 0.5), right = sine(4096, 233, 0.3);
  const uint32_t block = 256;
  for (double oversampling : {0.0, 1.0}) {
    auto play = [&](Pool pool, int& requests, int& tasks) {
      r318host::Host::Options options;
      options.threadPool = pool;
      r318host::Host host(options);
      r318host::Instance instance(r318::createPlugin(host.clap()), host);
      instance.setByFlush(r318::P_OVERSAMPLING, oversampling);
      EXPECT_TRUE(instance.activate(48000, 1, block));
      std::vector<Signal> out(2, Signal(left.size()));
      for (std::size_t pos = 0; pos < left.size(); pos += block) {
        r318host::AudioBuffer in(2, block), o(2, block);
        for (uint32_t i = 0; i < block; ++i) in.set(0, i, left[pos + i]), in.set(1, i, right[pos + i]);
        instance.process(in, o);
        for (uint32_t c = 0; c < 2; ++c) std::copy_n(o.channel32(c), block, out[c].begin() + pos);
      }
      requests = host.poolRequests;
      tasks = host.poolTasks;
      return out;
    };
    int requests = 0, tasks = 0;
    const std::vector<Signal> alone = play(Pool::none, requests, tasks);
    EXPECT_EQ(requests, 0);
    ASSERT_NE(alone[0], alone[1]);
    const int blocks = static_cast<int>(left.size() / block);
    EXPECT_EQ(play(Pool::workers, requests, tasks), alone) << oversampling;
    EXPECT_EQ(requests, blocks);
    EXPECT_EQ(tasks, 2 * requests);
    EXPECT_EQ(play(Pool::refusing, requests, tasks), alone) << oversampling;
    EXPECT_EQ(requests, blocks);
    EXPECT_EQ(tasks, 0);
  }
}

TEST_F(Process, GapRestartAndResetStartFromRest) {
  r318host::Host host2;
  r318host::Instance fresh(r318::createPlugin(host2.clap()), host2);
  inst.setByFlush(r318::P_INPUT_REFERENCE, 1);
  fresh.setByFlush(r318::P_INPUT_REFERENCE, 1);
  ACTIVATE_OR_SKIP();
  ASSERT_TRUE(fresh.activate(48000, 1, 4096));
  const Signal in = sine(512, 90, 0.3);
  r318host::AudioBuffer fin(1, 512), fout(1, 512);
  for (int i = 0; i < 512; ++i) fin.set(0, i, in[i]);
  fresh.process(fin, fout);
  const Signal freshOut(fout.channel32(0), fout.channel32(0) + 512);

  runMono(sine(4096, 150, 0.8));
  EXPECT_NE(runMono(in, 512), freshOut);  // without a break the amplifier carries on
  const std::pair<const char*, std::function<void()>> breaks[] = {
      {"250 ms skipped on the host's steady clock", [&] { inst.setSteadyTime(inst.steadyTime() + 12000); }},
      {"stop and start", [&] { inst.stopProcessing(), inst.startProcessing(); }},
      {"reset", [&] { inst.plugin()->reset(inst.plugin()); }},
      {"a 250 ms pause of a host without a steady clock",
       [&] {
         inst.setSteadyTime(-1);
         std::this_thread::sleep_for(std::chrono::milliseconds(250));
       }},
  };
  for (const auto& [what, breakOff] : breaks) {
    runMono(sine(4096, 150, 0.8));
    breakOff();
    EXPECT_EQ(runMono(in, 512), freshOut) << what;
  }
}

// A bounce does not depend on how busy the machine was: a call that comes 250 ms late in the middle of the
// sound leaves every sample as it was, whether the host's steady clock shows no pause or the host says it
// renders offline and gives no steady clock.
TEST_F(Process, SlowCallInAnOfflineRenderChangesNothing) {
  ACTIVATE_OR_SKIP();
  const Signal in = sine(24576, 150, 0.8);
  const struct {
    const char* host;
    int64_t steadyTime;
    bool offline;
  } hosts[] = {{"steady clock", 1000, false}, {"offline, no steady clock", -1, true}};
  for (const auto& h : hosts) {
    auto render = [&](bool slow) {
      r318host::Host host2;
      r318host::Instance bounce(r318::createPlugin(host2.clap()), host2);
      auto* mode = static_cast<const clap_plugin_render_t*>(bounce.extension(CLAP_EXT_RENDER));
      EXPECT_TRUE(mode && mode->set(bounce.plugin(), h.offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
      EXPECT_TRUE(bounce.activate(48000, 1, 512));
      bounce.setSteadyTime(h.steadyTime);
      Signal out;
      for (std::size_t pos = 0; pos < in.size(); pos += 512) {
        if (slow && pos == 12288) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        r318host::AudioBuffer bin(1, 512), bout(1, 512);
        for (std::size_t i = 0; i < 512; ++i) bin.set(0, i, in[pos + i]);
        bounce.process(bin, bout);
        out.insert(out.end(), bout.channel32(0), bout.channel32(0) + 512);
      }
      return out;
    };
    EXPECT_EQ(render(true), render(false)) << h.host;
  }
}

// 64-bit buffers, in any mix with 32-bit ones and mono or stereo, carry exactly the signal of 32-bit ones.
TEST_F(Process, SixtyFourBitBuffersCarryTheSameSignal) {
  using Format = r318host::AudioBuffer::Format;
  ACTIVATE_OR_SKIP();
  const struct {
    Format in, out;
    uint32_t inChannels, outChannels;
  } cases[] = {{Format::F64, Format::F64, 2, 2},
               {Format::F32, Format::F64, 1, 2},
               {Format::F64, Format::F32, 2, 1},
               {Format::F64, Format::F64, 1, 1}};
  const Signal left = sine(4096, 150, 0.5), right = sine(4096, 160, 0.4);
  for (const auto& c : cases) {
    r318host::Host h1, h2;
    r318host::Instance wide(r318::createPlugin(h1.clap()), h1), narrow(r318::createPlugin(h2.clap()), h2);
    ASSERT_TRUE(wide.activate(48000, 1, 256));
    ASSERT_TRUE(narrow.activate(48000, 1, 256));
    for (uint32_t pos = 0; pos < 4096; pos += 256) {
      r318host::AudioBuffer win(c.inChannels, 256, c.in), wout(c.outChannels, 256, c.out);
      r318host::AudioBuffer nin(c.inChannels, 256), nout(c.outChannels, 256);
      for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t ch = 0; ch < c.inChannels; ++ch)
          win.set(ch, i, (ch ? right : left)[pos + i]), nin.set(ch, i, (ch ? right : left)[pos + i]);
      wide.process(win, wout);
      narrow.process(nin, nout);
      for (uint32_t ch = 0; ch < c.outChannels; ++ch)
        for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(wout.sample(ch, i), nout.sample(ch, i)) << ch << " " << pos + i;
    }
  }
}

// Once idle the host may stop calling; before that, while the output is near silent, it may stop calling a
// quiet track. Silent outputs are marked constant; input wakes the instance at once, and a host's pause
// during the count-down to idle is no gap that resets the amplifier.
TEST_F(Process, TellsTheHostWhenItMaySleep) {
  using Format = r318host::AudioBuffer::Format;
  ACTIVATE_OR_SKIP();
  r318host::AudioBuffer in(2, 512), out(2, 512, Format::F64);
  auto block = [&](double level) {
    for (uint32_t c = 0; c < 2; ++c)
      for (uint32_t i = 0; i < 512; ++i) in.set(c, i, level * std::sin(i * 0.05));
    out.clap()->constant_mask = ~uint64_t{0};  // whatever the host left there
    const clap_process_status s = inst.process(r318host::Block{512, &in, &out, events.clap()});
    events.clear();
    return s;
  };
  for (int b = 0; b < 8; ++b) {
    ASSERT_EQ(block(0.5), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(out.constantMask(), 0u);
  }

  // Silence: the tail rings (continue), falls below the idle threshold (continue if not quiet) and after
  // two seconds of that the instance sleeps; its output is then exact zeros, marked constant.
  std::vector<clap_process_status> statuses;
  bool paused = false;
  while (statuses.size() < 400 && (statuses.empty() || statuses.back() != CLAP_PROCESS_SLEEP)) {
    statuses.push_back(block(0.0));
    if (statuses.back() == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET && !paused) {
      const int64_t counted = p.audio.rig->silentSamples();  // a host that takes the offer here makes no gap
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      statuses.push_back(block(0.0));
      ASSERT_EQ(p.audio.rig->silentSamples(), counted + 512);
      paused = true;
    }
  }
  ASSERT_EQ(statuses.back(), CLAP_PROCESS_SLEEP);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(p.shared.idle);
  const auto stage = [](clap_process_status s) {
    return s == CLAP_PROCESS_CONTINUE ? 0 : s == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET ? 1 : 2;
  };
  EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end(), [&](auto a, auto b) { return stage(a) < stage(b); }));
  EXPECT_GE(std::count(statuses.begin(), statuses.end(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET), 2 * 48000 / 512);
  EXPECT_EQ(block(0.0), CLAP_PROCESS_SLEEP);
  EXPECT_EQ(out.constantMask(), 3u);
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(out.channel64(0)[i], 0.0) << i;

  // An event alone leaves it asleep with the change applied; input wakes it in the same block.
  events.paramValue(r318::P_CHANNEL, 1);
  EXPECT_EQ(block(0.0), CLAP_PROCESS_SLEEP);
  EXPECT_EQ(p.audio.rig->applied().channel, 1);
  EXPECT_EQ(block(1e-5), CLAP_PROCESS_CONTINUE);
  EXPECT_FALSE(p.shared.idle);
  EXPECT_EQ(out.constantMask(), 0u);
}
