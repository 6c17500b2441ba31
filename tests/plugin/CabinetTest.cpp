// The cabinet response in an instance: loaded through the plug-in's own extension, kept in the saved state
// with the file present, moved or altered, and its tail before the instance sleeps.
#include <filesystem>
#include <string>

#include "amp/CabinetResponse.h"
#include "plugin/CabinetExtension.h"
#include "tests/plugin/InProcess.h"
#include "tests/plugin/ResponseFiles.h"

using namespace r318test;

namespace {

class Cabinet : public InProcess {
 protected:
  ResponseFiles files;
  const r318_plugin_cabinet_response_t* ext() const {
    return static_cast<const r318_plugin_cabinet_response_t*>(
        inst.plugin()->get_extension(inst.plugin(), R318_EXT_CABINET_RESPONSE));
  }
  static std::string statusOf(r318host::Instance& i) {
    auto const* e = static_cast<const r318_plugin_cabinet_response_t*>(
        i.plugin()->get_extension(i.plugin(), R318_EXT_CABINET_RESPONSE));
    char text[512];
    e->status(i.plugin(), text, sizeof text);
    return text;
  }
  std::string saved() {
    std::string s;
    EXPECT_TRUE(inst.save(s));
    return s;
  }
};

// A second instance that loads `state`; returns its record.
struct Loaded {
  r318host::Host host;
  r318host::Instance inst{r318::createPlugin(host.clap()), host};
  r318::Plugin& p = *r318::Plugin::from(inst.plugin());
  explicit Loaded(const std::string& state) { EXPECT_TRUE(inst.load(state)); }
};

void expectSameResponse(const r318::ResponseAudio& a, const r318::ResponseAudio& b) {
  ASSERT_EQ(a.frames(), b.frames());
  EXPECT_EQ(a.rate, b.rate);
  for (std::size_t i = 0; i < a.frames(); ++i) ASSERT_NEAR(a.channel[0][i], b.channel[0][i], 1e-7) << i;
}

}  // namespace

TEST_F(Cabinet, LoadsThroughItsExtensionAndSaysWhyNot) {
  ASSERT_NE(ext(), nullptr);
  EXPECT_FALSE(ext()->load(inst.plugin(), (files.dir / "none.wav").c_str()));
  EXPECT_EQ(statusOf(inst).rfind("none.wav: ", 0), 0u) << statusOf(inst);
  EXPECT_EQ(p.cabinet.audio, nullptr);
  const std::string path = files.write("cab.wav", 4800);
  ASSERT_TRUE(ext()->load(inst.plugin(), path.c_str()));
  EXPECT_EQ(statusOf(inst), "cab.wav (48.0 kHz, 100 ms, mono)");
  char text[512];
  EXPECT_EQ(ext()->path(inst.plugin(), text, sizeof text), path.size());
  EXPECT_EQ(text, path);
  ext()->clear(inst.plugin());
  EXPECT_EQ(p.cabinet.audio, nullptr);
  EXPECT_EQ(saved().find("1000="), std::string::npos) << "no response, no lines";
}

TEST_F(Cabinet, StateTakesTheFileTheCopyWhenItMovedOrChangedElseSaysMissing) {
  const std::string path = files.write("cab.wav", 4800);
  ASSERT_TRUE(ext()->load(inst.plugin(), path.c_str()));
  const r318::ResponseAudio original = *p.cabinet.audio;
  const std::string state = saved();
  {
    Loaded present(state);
    ASSERT_NE(present.p.cabinet.audio, nullptr);
    expectSameResponse(*present.p.cabinet.audio, original);
    EXPECT_EQ(statusOf(present.inst), "cab.wav (48.0 kHz, 100 ms, mono)");
    EXPECT_EQ(present.p.cabinet.path, path);
    std::string again;
    ASSERT_TRUE(present.inst.save(again));
    EXPECT_EQ(again, state);
  }
  files.write("cab.wav", 4800, 3);  // altered: the copy plays, as the session sounded
  {
    Loaded altered(state);
    ASSERT_NE(altered.p.cabinet.audio, nullptr);
    expectSameResponse(*altered.p.cabinet.audio, original);
    EXPECT_EQ(statusOf(altered.inst), "cab.wav: changed since; the copy saved with it plays");
  }
  std::filesystem::rename(path, files.dir / "moved.wav");
  {
    Loaded moved(state);
    ASSERT_NE(moved.p.cabinet.audio, nullptr);
    expectSameResponse(*moved.p.cabinet.audio, original);
    EXPECT_EQ(statusOf(moved.inst), "cab.wav: not found; the copy saved with it plays");
  }
  std::string withoutCopy = state;
  withoutCopy.erase(withoutCopy.find("1004="));
  {
    Loaded missing(withoutCopy);
    EXPECT_EQ(missing.p.cabinet.audio, nullptr);
    EXPECT_EQ(statusOf(missing.inst), "cab.wav: missing (" + path + ")");
  }
  std::string damaged = state;
  damaged[damaged.find("1004=") + 9] = '!';
  {
    Loaded broken(damaged);
    EXPECT_EQ(broken.p.cabinet.audio, nullptr);
  }
}

TEST_F(Cabinet, AnInstanceSleepsOnlyAfterTheResponsesTail) {
  ACTIVATE_OR_SKIP();
  const int tail = 24000;  // half a second
  ASSERT_TRUE(ext()->load(inst.plugin(), files.write("long.wav", tail).c_str()));
  p.cabinet.builder.join();
  runMono(sine(4800, 220, 0.3));
  ASSERT_EQ(p.audio.rig->cabinetTail(), tail) << "taken over";
  const Signal silence(256, 0.0f);
  int blocks = 0;
  clap_process_status status = CLAP_PROCESS_CONTINUE;
  while (status != CLAP_PROCESS_SLEEP && blocks < 2000) {
    r318host::AudioBuffer in(1, 256), out(1, 256);
    status = inst.process(in, out);
    ++blocks;
  }
  EXPECT_EQ(status, CLAP_PROCESS_SLEEP);
  EXPECT_GE(blocks * 256, r318::Rig::IDLE_SECONDS * 48000 + tail);
}
