// Saved state: exact round trips through hosts that write and read in pieces, and everything a damaged
// or foreign state can throw at the loader.
#include <cmath>
#include <random>
#include <string>

#include "tests/plugin/Fixture.h"

using namespace r318test;

namespace {

const char DEFAULT_STATE[] =
    "0=5\n1=5\n2=5\n3=5\n4=0\n5=0\n6=0\n7=5\n8=5\n9=5\n10=5\n11=5\n12=0\n13=0\n14=0\n15=5\n16=5\n17=0\n"
    "18=1\n19=100\n20=1\n21=0\n22=0\n23=0\n24=5\n25=0\n26=0\n27=1\n28=0\n999=0\n";

}  // namespace

class State : public PluginTest {
 protected:
  // Loads `text`; returns the result and checks nothing else.
  bool load(const std::string& text) { return inst->load(text); }
  std::string saved() {
    std::string s;
    EXPECT_TRUE(inst->save(s));
    return s;
  }
};

TEST_F(State, FreshInstanceSavesTheDefaults) { EXPECT_EQ(saved(), DEFAULT_STATE); }

TEST_F(State, RoundTripIsBitExactThroughSmallPieces) {
  std::mt19937_64 rng(7);
  std::string text;
  for (int id = 0; id < 29; ++id) {
    clap_param_info_t info{};
    inst->params->get_info(plugin(), id, &info);
    const double v = std::uniform_real_distribution<double>(info.min_value, info.max_value)(rng);
    text += std::to_string(id) + "=" + std::to_string(v) + "\n";
  }
  text += "4=0.33333333333333331\n999=0.123456789012345678\n";
  ASSERT_TRUE(inst->load(text, 3));

  r318host::OStream out(5);  // a host that takes 5 bytes per call
  ASSERT_TRUE(inst->state->save(plugin(), out.clap()));
  EXPECT_GT(out.calls(), 100);

  r318host::Host host2;
  r318host::Instance other(module(), host2);
  r318host::IStream in(out.data(), 1);
  ASSERT_TRUE(other.state->load(other.plugin(), in.clap()));
  std::string again;
  ASSERT_TRUE(other.save(again));
  EXPECT_EQ(again, out.data());
  for (clap_id id = 0; id < 29; ++id) EXPECT_EQ(other.value(id), inst->value(id)) << id;
  EXPECT_NE(again.find("4=0.33333333333333331\n"), std::string::npos);
}

TEST_F(State, WriteErrorsFailTheSave) {
  for (std::size_t failAfter : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
    r318host::OStream out(7, failAfter);
    EXPECT_FALSE(inst->state->save(plugin(), out.clap())) << failAfter;
  }
}

TEST_F(State, LinesAreClampedDefaultedOrIgnored) {
  struct Case {
    const char* text;
    clap_id id;
    double value;
  } cases[] = {
      {"19=0\n", 19, 1},
      {"21=99\n", 21, 24},
      {"3=nan\n", 3, 5},
      {"3=inf\n", 3, 5},
      {"3=-inf\n", 3, 5},
      {"3=1e999\n", 3, 5},
      {"3=2\n3=7\n", 3, 7},
      {"3=7\n3=nan\n", 3, 7},
      {"29=1\n100=1\n-1=1\n", 0, 5},
      {"0 7\n=7\n0:7\n", 0, 7},  // "=7" reads as id 0
      {" 2 = 3.5 \r\n", 2, 3.5},
      {"1=4", 1, 4},  // the last line needs no line feed
      {"24=", 24, 0},
      {"x=3\n", 0, 3},
      {"", 25, 1},  // states without the line keep the fixed reference
      {"25=0\n", 25, 0},
      {"", 24, 5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(DEFAULT_STATE));
    inst->setByFlush(c.id, c.id == 25 ? 0.0 : 1.0);
    ASSERT_TRUE(load(c.text)) << c.text;
    EXPECT_EQ(inst->value(c.id), c.value) << "\"" << c.text << "\"";
  }
}

TEST_F(State, InputPeakIsLimited) {
  const struct {
    const char* line;
    const char* saved;
  } cases[] = {{"999=5000", "999=1000\n"},
               {"999=-1", "999=0\n"},
               {"999=nan", "999=0\n"},
               {"999=0.25", "999=0.25\n"},
               {"999=inf", "999=0\n"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.line));
    EXPECT_NE(saved().find(c.saved), std::string::npos) << c.line;
  }
}

constexpr std::size_t STATE_LIMIT = 4 << 20;  // bytes; a cabinet response's copy takes up to a megabyte

TEST_F(State, SizeLimitIsExactAndRefusalChangesNothing) {
  std::string body = "0=7\n";
  std::string exact = body + std::string(STATE_LIMIT - body.size() - 4, ' ') + "\n1=8";
  ASSERT_EQ(exact.size(), STATE_LIMIT);
  ASSERT_TRUE(load(exact));
  EXPECT_EQ(inst->value(0), 7);
  EXPECT_EQ(inst->value(1), 8);

  std::string over = "0=2\n" + std::string(STATE_LIMIT + 1 - 4, '\n');
  ASSERT_EQ(over.size(), STATE_LIMIT + 1);
  EXPECT_FALSE(load(over));
  EXPECT_EQ(inst->value(0), 7);
  EXPECT_EQ(inst->value(25), 1);
}

TEST_F(State, ReadErrorUsesWhatCameBefore) {
  const std::string text = "0=1\n1=2\n2=3\n";
  r318host::IStream in(text, 3, 8);  // fails after "0=1\n1=2\n"
  ASSERT_TRUE(inst->state->load(plugin(), in.clap()));
  EXPECT_EQ(inst->value(0), 1);
  EXPECT_EQ(inst->value(1), 2);
  EXPECT_EQ(inst->value(2), 5);
  r318host::IStream failing("", 1, 0);
  EXPECT_TRUE(inst->state->load(plugin(), failing.clap()));
  EXPECT_EQ(saved(), std::string(DEFAULT_STATE).replace(std::string(DEFAULT_STATE).find("25=0"), 4, "25=1"));
}

TEST_F(State, RandomBytesLoadWithinRanges) {
  std::mt19937 rng(11);
  const std::string alphabet = "0123456789=\n.-+eEnaif \x01\xff";
  for (int round = 0; round < 200; ++round) {
    std::string text(rng() % 600, '\0');
    for (char& ch : text) ch = round % 2 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    ASSERT_TRUE(load(text));
    for (clap_id id = 0; id < 29; ++id) {
      clap_param_info_t info{};
      inst->params->get_info(plugin(), id, &info);
      const double v = inst->value(id);
      ASSERT_TRUE(v >= info.min_value && v <= info.max_value) << id << " " << v;
    }
  }
}

TEST_F(State, LoadThatChangesValuesAsksTheHostToRescanThem) {
  ASSERT_TRUE(load(DEFAULT_STATE));  // what a fresh instance holds: nothing changes
  EXPECT_EQ(host.rescanRequests, 0);
  std::string volume = DEFAULT_STATE;
  volume.replace(0, 3, "0=7");
  ASSERT_TRUE(load(volume));
  EXPECT_EQ(host.rescanRequests, 1);
  EXPECT_EQ(host.rescanFlags, CLAP_PARAM_RESCAN_VALUES);
  EXPECT_FALSE(load("0=2\n" + std::string(STATE_LIMIT, ' ')));             // refused: nothing changed
  ASSERT_TRUE(load("999=0.5\n" + volume.substr(0, volume.find("999="))));  // only the input peak differs
  EXPECT_EQ(host.rescanRequests, 1);
  ASSERT_TRUE(load(""));  // the empty state: defaults with the fixed reference
  EXPECT_EQ(host.rescanRequests, 2);

  r318host::Host bare({.offerParams = false});
  r318host::Instance other(module(), bare);
  EXPECT_TRUE(other.load(volume));
  EXPECT_EQ(other.value(0), 7);
}

TEST_F(State, NullStreamsAreRefused) {
  EXPECT_FALSE(inst->state->save(plugin(), nullptr));
  EXPECT_FALSE(inst->state->load(plugin(), nullptr));
}
