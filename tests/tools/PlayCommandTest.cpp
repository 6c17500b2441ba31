// `r318 play` end to end: a private JACK server with the dummy driver, the program as a JACK client, and a
// client of the tests that plays a plucked-string signal into it and records what comes out.
#include <algorithm>
#include <cmath>
#include <csignal>

#include "tests/tools/CliRun.h"
#include "tests/tools/JackFixture.h"
#include "tools/r318/PluckedString.h"
#include "tools/r318/StateFile.h"
// Xlib's macros after everything else
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "gui/Layout.h"
#include "tests/gui/XvfbServer.h"

namespace {

using r318test::Background;
using r318test::JackServer;
using r318test::TestClient;

constexpr int RATE = 48000;
constexpr uint32_t BLOCK = 256;
constexpr double START_SECONDS = 60;  // loading and activating under sanitizers on a busy machine
// The amplifier's output settles for a while after a (re)start applies the settings, by some 1e-5 at first;
// the live take and the render both begin after this much silence.
constexpr double SETTLE_SECONDS = 0.5;
constexpr size_t SETTLE_FRAMES = static_cast<size_t>(SETTLE_SECONDS * RATE);

// A strummed chord as a pickup delivers it, peak 0.5: short, since the dummy driver runs in real time.
std::vector<float> guitar(double seconds) {
  std::vector<float> x(static_cast<size_t>(seconds * RATE));
  for (int i = 0; i < 4; ++i) r318cli::addPluck({0.01 + 0.015 * i, seconds, 40.0 + 5 * i, 0.8, false}, RATE, 7 + i, x);
  r318cli::applyPickup(x, RATE);
  float peak = 0;
  for (float s : x) peak = std::max(peak, std::fabs(s));
  for (float& s : x) s *= 0.5f / peak;
  return x;
}

double rms(const std::vector<float>& x) {
  double sum = 0;
  for (float s : x) sum += double(s) * s;
  return x.empty() ? 0 : std::sqrt(sum / x.size());
}

class PlayCommand : public r318test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
  }

  // Starts the server and the test client with `feeds` outputs and `takes` inputs; false when the test cannot
  // go on (no jackd here: skipped).
  bool serverReady(int feeds = 1, int takes = 2, uint32_t block = BLOCK) {
    startServer(feeds, takes, block);
    return !IsSkipped() && !HasFatalFailure();
  }
  // serverReady's steps; void, as skipping and fatal assertions need.
  void startServer(int feeds, int takes, uint32_t block) {
    server_ = std::make_unique<JackServer>(RATE, block);
    if (!server_->running()) GTEST_SKIP() << "jackd is not available";
    client_ = std::make_unique<TestClient>("r318test", feeds, takes);
    ASSERT_TRUE(client_->ok());
  }

  // r318 play listening to feed `feed` and playing into takes `take` and `take` + 1, without the editor unless
  // asked.
  std::unique_ptr<Background> play(std::vector<std::string> args, int feed = 1, int take = 1,
                                   const std::string& tag = "play", bool editor = false) {
    args.insert(args.begin(), {"play", "--plugin", R318_CLAP, "--in", client_->feed(feed), "--out", client_->take(take),
                               "--out", client_->take(take + 1)});
    if (!editor) args.push_back("--no-editor");
    return std::make_unique<Background>(R318_CLI, args, dir_, tag);
  }

  // True once `r318` has said it plays (after it connected its ports) and the test client is connected.
  bool waitPlaying(Background& r318) {
    return r318.waitForOutput("Ctrl-C", START_SECONDS) &&
           r318test::waitUntil(START_SECONDS, [&] { return client_->connected(); });
  }

  std::string savedState(const std::string& client = "r318") {
    return r318test::slurp(path("config/r318/" + client + ".state"));
  }

  // `r318 render` of `signal` with `params` in blocks of `block`, after SETTLE_SECONDS of silence (which the
  // result leaves out, as it leaves out the latency).
  std::vector<float> render(const std::vector<float>& signal, const std::vector<std::string>& params, uint32_t block) {
    std::vector<float> input(SETTLE_FRAMES, 0.0f);
    input.insert(input.end(), signal.begin(), signal.end());
    r318test::writeWav(path("in.wav"), {1, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, input});
    std::vector<std::string> args = {"render",  path("in.wav"), path("out.wav"),      "--plugin",
                                     R318_CLAP, "--block",      std::to_string(block)};
    for (const auto& p : params) args.insert(args.end(), {"-p", p});
    auto const r = r318test::run(R318_CLI, args, dir_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<float> out = r318test::readWav(path("out.wav")).samples;
    out.erase(out.begin(), out.begin() + std::min(out.size(), SETTLE_FRAMES));
    return out;
  }

  // The recording matches the render once shifted by the latency plus whole blocks of the server (a loop
  // between two clients passes through one block later); returns the smallest largest difference.
  static float alignedDifference(const std::vector<float>& recording, const std::vector<float>& rendered, size_t length,
                                 uint32_t latency, uint32_t block) {
    float best = INFINITY;
    for (uint32_t blocks = 0; blocks <= 2; ++blocks) {
      size_t const shift = latency + blocks * block;
      float worst = 0;
      for (size_t i = 0; i < length; ++i) worst = std::max(worst, std::fabs(recording[shift + i] - rendered[i]));
      best = std::min(best, worst);
    }
    return best;
  }

  std::unique_ptr<JackServer> server_;
  std::unique_ptr<TestClient> client_;
};

constexpr uint32_t LATENCY = 31;

TEST_F(PlayCommand, PlaysWhatRenderRendersAndRestartsWhenTheServerChangesItsBlockSize) {
  if (!serverReady()) return;
  std::vector<std::string> const params = {"Input reference=0 dBFS", "Channel (A/B)=B", "B: Gain=7", "Reverb=3"};
  std::vector<std::string> args;
  for (const auto& p : params) args.insert(args.end(), {"-p", p});
  auto r318 = play(args);
  ASSERT_TRUE(waitPlaying(*r318)) << r318->err();
  EXPECT_NE(r318->out().find("blocks of 256 frames"), std::string::npos) << r318->out();

  std::vector<float> const signal = guitar(0.4);
  for (uint32_t block : {BLOCK, 2 * BLOCK}) {
    if (block != BLOCK) {
      client_->setBlockFrames(block);
      ASSERT_TRUE(r318->waitForOutput("blocks of " + std::to_string(block) + " frames; the amplifier restarted", 20))
          << r318->out() << r318->err();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
    size_t const frames = signal.size() + LATENCY + 3 * block;
    auto const takes = client_->playAndRecord(signal, frames, 60);
    ASSERT_EQ(takes[0].size(), frames) << "the server stalled";
    EXPECT_EQ(takes[0], takes[1]) << "a mono input plays the same on both sides";
    std::vector<float> const rendered = render(signal, params, block);
    ASSERT_GE(rendered.size(), signal.size());
    EXPECT_GT(rms(takes[0]), 0.01) << "block " << block;
    EXPECT_LE(alignedDifference(takes[0], rendered, signal.size(), LATENCY, block), 1e-5f) << "block " << block;
  }

  r318->signal(SIGINT);
  EXPECT_EQ(r318->wait(30), 0) << r318->err();
  EXPECT_NE(r318->out().find("stopped; the settings are saved in"), std::string::npos) << r318->out();
  std::string const state = savedState();
  EXPECT_EQ(r318cli::stateDamage(state), "");
  EXPECT_NE(state.find("\n6=1\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\n7=7\n"), std::string::npos) << state;
}

TEST_F(PlayCommand, ServerGoingAwayIsReportedAndTheSettingsAreSaved) {
  if (!serverReady()) return;
  auto r318 = play({"-p", "A: Volume=8"});
  ASSERT_TRUE(waitPlaying(*r318)) << r318->err();
  server_->kill();
  EXPECT_EQ(r318->wait(30), 1) << r318->err();
  EXPECT_NE(r318->err().find("r318 play: the JACK server went away; the settings are saved in"), std::string::npos)
      << r318->err();
  std::string const state = savedState();
  EXPECT_EQ(r318cli::stateDamage(state), "") << state;
  EXPECT_EQ(state.rfind("0=8\n", 0), 0u) << state;
}

// A damaged file is set aside with one line; the settings are saved while playing, and those of one run come
// back at the next.
TEST_F(PlayCommand, RemembersTheSettingsAndSetsADamagedFileAside) {
  if (!serverReady()) return;
  std::filesystem::create_directories(path("config/r318"));
  std::string const garbage = "0=5\nhalf a line wr";
  {
    std::FILE* f = std::fopen(path("config/r318/r318.state").c_str(), "w");
    std::fputs(garbage.c_str(), f);
    std::fclose(f);
  }
  auto first = play({"-p", "A: Volume=3"});
  ASSERT_TRUE(waitPlaying(*first)) << first->err();
  EXPECT_TRUE(r318test::waitUntil(20, [&] { return savedState().rfind("0=3\n", 0) == 0; }))
      << "saved while playing, not only on exit";
  first->signal(SIGINT);
  ASSERT_EQ(first->wait(30), 0) << first->err();
  EXPECT_EQ(first->err(), "r318 play: the remembered settings in " + path("config/r318/r318.state") +
                              " are damaged (line 2 is not ID=NUMBER); kept as " +
                              path("config/r318/r318.state.damaged") + ", starting from the defaults\n");
  EXPECT_EQ(r318test::slurp(path("config/r318/r318.state.damaged")), garbage);

  auto second = play({"-p", "A: Treble=9"}, 1, 1, "second");
  ASSERT_TRUE(waitPlaying(*second)) << second->err();
  second->signal(SIGTERM);
  ASSERT_EQ(second->wait(30), 0) << second->err();
  EXPECT_EQ(second->err(), "");
  EXPECT_EQ(savedState().rfind("0=3\n1=9\n", 0), 0u) << savedState();
}

TEST_F(PlayCommand, TwoInstancesPlaySideBySideWithTheirOwnPortsAndSettings) {
  if (!serverReady(2, 4)) return;
  auto quiet = play({"-p", "Output level (dB)=-20", "-p", "Input reference=0 dBFS"}, 1, 1, "quiet");
  ASSERT_TRUE(quiet->waitForOutput("Ctrl-C", START_SECONDS)) << quiet->err();  // "r318" is taken first
  auto loud = play({"-p", "Input reference=0 dBFS"}, 2, 3, "loud");
  ASSERT_TRUE(waitPlaying(*loud)) << loud->err();
  EXPECT_NE(quiet->out().find("JACK client \"r318\""), std::string::npos) << quiet->out();
  EXPECT_NE(loud->out().find("JACK client \"r318-01\""), std::string::npos) << loud->out();

  auto const ports = r318test::run(R318_CLI, {"play", "--list-ports"}, dir_);
  EXPECT_EQ(ports.exitCode, 0) << ports.err;
  for (const char* port : {"r318test:feed_2", "r318:out_left", "r318-01:out_right", "r318test:take_4", "r318:in"})
    EXPECT_NE(ports.out.find(std::string("  ") + port + "\n"), std::string::npos) << port << " in\n" << ports.out;

  auto const takes = client_->playAndRecord(guitar(0.3), RATE / 2, 60);
  ASSERT_FALSE(takes[0].empty());
  EXPECT_GT(rms(takes[2]), 0.01);
  EXPECT_NEAR(20 * std::log10(rms(takes[0]) / rms(takes[2])), -20.0, 0.5);
  EXPECT_EQ(takes[0], takes[1]);
  EXPECT_EQ(takes[2], takes[3]);

  for (auto* p : {quiet.get(), loud.get()}) {
    p->signal(SIGINT);
    EXPECT_EQ(p->wait(30), 0) << p->err();
  }
  EXPECT_NE(savedState("r318").find("\n21=-20\n"), std::string::npos) << savedState("r318");
  EXPECT_NE(savedState("r318-01").find("\n21=0\n"), std::string::npos) << savedState("r318-01");
}

// The top-level window whose title is `title`, or 0.
Window windowTitled(Display* dpy, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name && title == name) found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// True once `window` holds a child window on screen: the plug-in's editor.
bool holdsAViewableChild(Display* dpy, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool viewable = false;
  if (XQueryTree(dpy, window, &root, &parent, &children, &count) && count > 0) {
    XWindowAttributes a{};
    viewable = XGetWindowAttributes(dpy, children[0], &a) && a.map_state == IsViewable;
  }
  if (children) XFree(children);
  return viewable;
}

// Drags with the pointer (XTest: the X server moves it as a mouse would) from (x, y) by `dy`, in window
// coordinates.
void drag(Display* dpy, Window window, int x, int y, int dy) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
  auto const step = [&] {
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the editor reads its events every 33 ms
  };
  XTestFakeMotionEvent(dpy, -1, rootX, rootY, 0);
  step();
  XTestFakeButtonEvent(dpy, 1, True, 0);
  step();
  for (int i = 1; i <= 10; ++i) {
    XTestFakeMotionEvent(dpy, -1, rootX, rootY + dy * i / 10, 0);
    step();
  }
  XTestFakeButtonEvent(dpy, 1, False, 0);
  step();
}

// Closes the window as a window manager does when the user clicks its close button.
void closeWindow(Display* dpy, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, window, False, NoEventMask, &e);
  XFlush(dpy);
}

TEST_F(PlayCommand, EditorWindowOpensAndAKnobDraggedInItChangesTheSoundAndTheSavedSettings) {
  REQUIRE_X_SERVER();
  if (!serverReady()) return;
  auto r318 = play({"-p", "Input reference=0 dBFS"}, 1, 1, "play", true);
  ASSERT_TRUE(waitPlaying(*r318)) << r318->err();
  std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(nullptr), XCloseDisplay);
  ASSERT_TRUE(dpy);
  Window window = 0;
  ASSERT_TRUE(r318test::waitUntil(START_SECONDS,
                                  [&] {
                                    window = windowTitled(dpy.get(), "Sorvane R318-212II Guitar Amp");
                                    return window && holdsAViewableChild(dpy.get(), window);
                                  }))
      << r318->out() << r318->err();
  XWindowAttributes a{};
  XGetWindowAttributes(dpy.get(), window, &a);
  EXPECT_EQ(a.width, 1240);
  EXPECT_EQ(a.height, 644);

  std::vector<float> const signal = guitar(0.3);
  auto const level = [&] { return rms(client_->playAndRecord(signal, signal.size(), 60)[0]); };
  double const before = level();
  // The OUTPUT knob of the lower area, dragged far down: -36 dB.
  double const t = a.width / 1200.0, s = a.width / 1800.0;
  drag(dpy.get(), window, static_cast<int>(r318gui::KN_X[1] * t), static_cast<int>(260 * s + 72 * t), 200);
  EXPECT_GT(before, 0.01);
  // The editor takes the drag at its next timer ticks, which a sanitizer build draws slowly.
  double after = before;
  EXPECT_TRUE(r318test::waitUntil(60, [&] { return (after = level()) < before / 10; }))
      << "before " << before << ", after " << after;

  closeWindow(dpy.get(), window);
  EXPECT_EQ(r318->wait(30), 0) << r318->err();
  EXPECT_NE(savedState().find("\n21=-36\n"), std::string::npos) << savedState();
}

TEST_F(PlayCommand, WithoutAServerItSaysHowToStartOneInOneLine) {
  ::setenv("JACK_DEFAULT_SERVER", "r318test-nowhere", 1);
  auto const r = r318test::run(R318_CLI, {"play", "--plugin", R318_CLAP, "--no-editor"}, dir_);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "r318 play: no JACK server \"r318test-nowhere\" is running; start one (for example `jackd -d "
            "alsa -d hw:0`) or, on PipeWire, run `pw-jack r318 play`\n");
  EXPECT_FALSE(std::filesystem::exists(path("config")));
}

}  // namespace
