// jalv, Debian's console LV2 host, runs the mono plug-in as a client of a private JACK server with the dummy
// driver, which the test starts and stops. What the test client plays through it sounds as `r318 render` with
// the same settings, whether they came as jalv's -c control values or from a state saved by lilv as hosts save.
#include "tests/lv2/ForeignHost.h"
#include "tests/lv2/Lv2Instance.h"
#include "tests/tools/JackFixture.h"

using namespace r318lv2test;
using r318test::Background;

namespace {

constexpr uint32_t BLOCK = 256;
constexpr double START_SECONDS = 60;  // loading and activating on a busy machine, or under sanitizers
// Silence before the notes, in jalv and in the render alike: the amplifier's output settles after a start by
// some 1e-5 at first.
constexpr double SETTLE_SECONDS = 0.5;
const std::vector<std::string> RENDER_SETTINGS = {"Oversampling=4x", "Channel (A/B)=B", "B: Gain=7",
                                                  "Input reference=0 dBFS"};

class Jalv : public r318test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    jalv_ = installed("jalv");
    if (jalv_.empty()) GTEST_SKIP() << "jalv is not installed (apt-get install jalv)";
    if (installed("jackd").empty()) GTEST_SKIP() << "jackd is not installed (apt-get install jackd2)";
    showHostsTheBundle();
    server_ = std::make_unique<r318test::JackServer>(HOST_RATE, BLOCK);
    ASSERT_TRUE(server_->running()) << "the dummy JACK server did not start";
    client_ = std::make_unique<r318test::TestClient>("r318test", 1, 1);
    ASSERT_TRUE(client_->ok());
  }

  // jalv with `args` and the plug-in, connected to the test client once its ports are there.
  std::unique_ptr<Background> start(std::vector<std::string> args) {
    args.insert(args.begin(), {"-x", "-n", "r318jalv"});
    args.push_back(monoUri());
    const Command command = hostCommand(jalv_, args);
    // Its prompt reads standard input and ends with it: held open until stop().
    auto jalv = std::make_unique<Background>(command.program, command.args, dir_, "jalv", true);
    // Its ports take connections once its client is active, a moment after they appear.
    const bool connected = r318test::waitUntil(START_SECONDS, [&] {
      return jalv->wait(0) != -1 ||
             (client_->connect(client_->feed(1), "r318jalv:in") && client_->connect("r318jalv:out", client_->take(1)));
    });
    EXPECT_TRUE(connected && jalv->wait(0) == -1) << jalv->out() << jalv->err();
    return jalv;
  }

  // Plays notes through jalv; the largest difference from `r318 render` with RENDER_SETTINGS.
  double heardAgainstRender() {
    std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
    const Signal notes = plucks(0.6);
    const auto takes = client_->playAndRecord(notes, notes.size() + HOST_LATENCY + 3 * BLOCK, 60);
    if (takes[0].empty()) return INFINITY;  // the server stalled
    Signal in(static_cast<std::size_t>(SETTLE_SECONDS * HOST_RATE), 0.0f);
    in.insert(in.end(), notes.begin(), notes.end());
    Signal rendered = r318Render(dir_, in, RENDER_SETTINGS, BLOCK);
    rendered.erase(rendered.begin(), rendered.begin() + std::min(rendered.size(), in.size() - notes.size()));
    // A loop through two clients of one server passes one block later, or two.
    double best = INFINITY;
    for (uint32_t blocks = 0; blocks <= 2; ++blocks)
      best = std::min(best, differenceFrom(takes[0], HOST_LATENCY + blocks * BLOCK, rendered, notes.size()));
    return best;
  }

  // The end of its input, as Ctrl-D at its prompt: jalv closes its client and exits.
  void stop(Background& jalv) {
    jalv.closeInput();
    EXPECT_EQ(jalv.wait(30), 0) << "jalv did not stop: " << jalv.err();
  }

  std::string jalv_;
  std::unique_ptr<r318test::JackServer> server_;
  std::unique_ptr<r318test::TestClient> client_;
};

}  // namespace

TEST_F(Jalv, ControlValuesFromItsCommandLineReachTheSound) {
  auto jalv = start({"-c", "oversampling=2", "-c", "channel=1", "-c", "b_gain=7", "-c", "input_reference=1"});
  EXPECT_LE(heardAgainstRender(), 1e-5) << jalv->out() << jalv->err();
  stop(*jalv);
}

TEST_F(Jalv, AStateSavedByLilvPlaysBack) {
  {
    // Saved as LV2 hosts save: the port values and the plug-in's own state, into a folder of Turtle files.
    Lv2Instance saved(0);
    saved.controls[20] = 2.0f;  // 4x
    saved.controls[6] = 1.0f;   // channel B
    saved.controls[7] = 7.0f;   // B: Gain
    saved.controls[25] = 1.0f;  // fixed input reference
    saved.activate();
    saved.run(BLOCK);
    const LV2_Feature mapFeature{LV2_URID__map, urids().lv2Map()};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LilvState* state = lilv_state_new_from_instance(saved.plugin(), saved.get(), urids().lv2Map(), nullptr, nullptr,
                                                    nullptr, path("state").c_str(), portValue, &saved, 0, features);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(lilv_state_save(world(), urids().lv2Map(), urids().lv2Unmap(), state, nullptr, path("state").c_str(),
                              "state.ttl"),
              0);
    lilv_state_free(state);
  }
  auto jalv = start({"-l", path("state")});
  EXPECT_LE(heardAgainstRender(), 1e-5) << jalv->out() << jalv->err();
  stop(*jalv);
}
