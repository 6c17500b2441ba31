// Parameters as a host sees them: the pinned table, value texts both ways, and host events.
#include <cmath>
#include <cstring>

#include "tests/plugin/Fixture.h"

using namespace r318test;

namespace {

struct Expected {
  const char* name;
  double min, max, def;
  bool stepped;
};

// Ids, order, names, ranges and defaults are what hosts store in projects: any change here breaks them.
const Expected TABLE[] = {
    {"A: Volume", 0, 10, 5, false},
    {"A: Treble", 0, 10, 5, false},
    {"A: Middle", 0, 10, 5, false},
    {"A: Bass", 0, 10, 5, false},
    {"A: Pull Fat (volume)", 0, 1, 0, true},
    {"A: Pull Bright (treble)", 0, 1, 0, true},
    {"Channel (A/B)", 0, 1, 0, true},
    {"B: Gain", 0, 10, 5, false},
    {"B: Master Volume", 0, 10, 5, false},
    {"B: Treble", 0, 10, 5, false},
    {"B: Middle", 0, 10, 5, false},
    {"B: Bass", 0, 10, 5, false},
    {"B: Pull Fat (gain)", 0, 1, 0, true},
    {"B: Pull Bright (treble)", 0, 1, 0, true},
    {"EQ: Level", -5, 5, 0, false},
    {"EQ: Q", 0, 10, 5, false},
    {"EQ: Frequency", 0, 10, 5, false},
    {"Input jack", 0, 1, 0, true},
    {"Power amp", 0, 1, 1, true},
    {"Instrument level (mV peak)", 1, 5000, 100, false},
    {"Oversampling (distortion)", 0, 2, 1, true},
    {"Output level (dB)", -36, 24, 0, false},
    {"Pot taper (A pots)", 0, 2, 0, true},
    {"Reverb", 0, 10, 0, false},
    {"Reverb tank nonlinearity (0 = linear as 1.1)", 0, 10, 5, false},
    {"Input reference", 0, 1, 0, true},
    {"Speaker (2 x 12\" Celestion G12T-75, open back)", 0, 1, 0, true},
    {"Cabinet response", 0, 1, 1, true},
    {"Cabinet response level (dB)", -24, 24, 0, false},
};

constexpr uint32_t ENUM_FLAG = 1u << 16;

}  // namespace

class Params : public PluginTest {};

TEST_F(Params, TableIsPinned) {
  const clap_plugin_params_t* p = inst->params;
  ASSERT_EQ(p->count(plugin()), 29u);
  for (uint32_t i = 0; i < 29; ++i) {
    SCOPED_TRACE(i);
    clap_param_info_t info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_TRUE(p->get_info(plugin(), i, &info));
    EXPECT_EQ(info.id, i);
    EXPECT_STREQ(info.name, TABLE[i].name);
    EXPECT_STREQ(info.module, "Sorvane R318-212II");
    EXPECT_EQ(info.min_value, TABLE[i].min);
    EXPECT_EQ(info.max_value, TABLE[i].max);
    EXPECT_EQ(info.default_value, TABLE[i].def);
    EXPECT_EQ(info.cookie, nullptr);
    const uint32_t stepped = CLAP_PARAM_IS_STEPPED | ENUM_FLAG;
    EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | (TABLE[i].stepped ? stepped : 0u));
  }
  clap_param_info_t info{};
  EXPECT_FALSE(p->get_info(plugin(), 29, &info));
  EXPECT_FALSE(p->get_info(plugin(), UINT32_MAX, &info));
}

TEST_F(Params, ValueToText) {
  struct Case {
    clap_id id;
    double value;
    const char* text;
  } cases[] = {
      {6, 1.6, "B"},
      {6, -0.4, "A"},
      {6, 0.5, "B"},  // half rounds away from zero
      {20, 7, "4x"},
      {20, -3, "1x"},
      {20, NAN, "1x"},
      {18, 1, "On (clipping at 100 W into 4 ohm)"},
      {26, 1, "On (2 x 12\" G12T-75, open back)"},
      {19, 100, "100 mV (-20.8 dBu)"},
      {19, 0, "0 mV (-180.8 dBu)"},
      {16, 0, "0.0 (100 Hz)"},
      {16, 2.8, "2.8 (200 Hz)"},
      {16, 5, "5.0 (500 Hz)"},
      {16, 7.2, "7.2 (1000 Hz)"},
      {16, 10, "10.0 (5000 Hz)"},
      {16, -1, "-1.0 (100 Hz)"},
      {14, 2.5, "+2.5"},
      {14, 0, "+0.0"},
      {21, -36, "-36.0 dB"},
      {21, 3, "+3.0 dB"},
      {0, 7.25, "7.2"},
      {23, 10, "10.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst->text(c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F(Params, ValueToTextTruncatesAndRefusesBadArguments) {
  const clap_plugin_params_t* p = inst->params;
  char buf[6];
  std::memset(buf, 'x', sizeof buf);
  ASSERT_TRUE(p->value_to_text(plugin(), 19, 100, buf, 5));
  EXPECT_STREQ(buf, "100 ");
  EXPECT_EQ(buf[5], 'x');
  ASSERT_TRUE(p->value_to_text(plugin(), 4, 1, buf, 1));
  EXPECT_STREQ(buf, "");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_TRUE(p->value_to_text(plugin(), 0, 5, buf, 0));
  EXPECT_EQ(buf[0], 'x');
  EXPECT_FALSE(p->value_to_text(plugin(), 0, 5, nullptr, 16));
  EXPECT_FALSE(p->value_to_text(plugin(), 29, 5, buf, sizeof buf));
}

TEST_F(Params, TextToValue) {
  struct Case {
    clap_id id;
    const char* text;
    double value;
  } cases[] = {
      {4, "Pulled", 1},         {4, "Pushed in", 0}, {4, "Pull", 0},
      {6, "Bright", 1},         {20, "3", 3},        {20, "4x", 2},
      {20, "2x (more)", 1},     {21, "+3.0 dB", 3},  {19, "250 mV (-9.0 dBu)", 250},
      {16, "5.0 (1000 Hz)", 5}, {0, "volume", 0},    {0, "", 0},
      {14, "-4.5", -4.5},       {0, "1e1", 10},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_TRUE(inst->parse(c.id, c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.id << " \"" << c.text << "\"";
  }
  double v = 0;
  EXPECT_FALSE(inst->parse(29, "1", v));
  EXPECT_FALSE(inst->params->text_to_value(plugin(), 0, nullptr, &v));
  EXPECT_FALSE(inst->params->text_to_value(plugin(), 0, "1", nullptr));
  // A number the host could not use as a value is refused rather than handed back.
  EXPECT_FALSE(inst->parse(0, "nan", v));
  EXPECT_FALSE(inst->parse(0, "inf", v));
}

// What a host shows, typed back, is the same setting: value -> text -> value -> text gives the same text,
// and the value read back lies within the display's rounding of the first. Dense enough to hit every
// rounding boundary of the bracketed figures.
TEST_F(Params, TextRoundTripIsStableOverADenseScan) {
  constexpr int STEPS = 100000;
  for (clap_id id = 0; id < 29; ++id) {
    clap_param_info_t info{};
    inst->params->get_info(plugin(), id, &info);
    const bool stepped = info.flags & CLAP_PARAM_IS_STEPPED;
    // The value read back lies in the interval that prints as the first text's leading figure: within half
    // its last digit of a lone figure's value, within that interval's width of a value with two figures.
    const double shown = stepped ? 0.5 : id == 19 ? 1.0 : id == 16 ? 0.1 : 0.05;
    for (int i = 0; i <= STEPS; ++i) {
      const double x = info.min_value + (info.max_value - info.min_value) * i / STEPS;
      const std::string text = inst->text(id, x);
      double back = NAN, again = NAN;
      ASSERT_TRUE(inst->parse(id, text, back)) << text;
      const std::string retyped = inst->text(id, back);
      ASSERT_TRUE(inst->parse(id, retyped, again));
      ASSERT_EQ(retyped, text) << info.name << ": " << x << " -> " << back;
      ASSERT_EQ(again, back) << info.name << ": " << text;
      ASSERT_NEAR(back, x, shown + 1e-9) << info.name << ": " << text;
    }
  }
}

// A figure typed with its unit sets that frequency or level; both figures of a shown text are honoured
// while they agree, and the leading one counts when they do not.
TEST_F(Params, FiguresWithUnits) {
  const struct {
    clap_id id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {16, "893 Hz", "6.8 (893 Hz)"},
      {16, "893hz", "6.8 (893 Hz)"},
      {16, " 1.5 kHz", "7.9 (1500 Hz)"},
      {16, "50 Hz", "-0.7 (100 Hz)"},     // out of reach: a value out of range, as a number would be,
      {16, "9000 Hz", "10.6 (5000 Hz)"},  // for the host to refuse or clamp
      {16, "0.4 (111 Hz)", "0.4 (111 Hz)"},
      {16, "0.4 (110 Hz)", "0.4 (110 Hz)"},
      {16, "5.0 (1000 Hz)", "5.0 (500 Hz)"},  // the figures disagree: the knob position counts
      {16, "7", "7.0 (939 Hz)"},
      {16, "893", "893.0 (5000 Hz)"},  // no unit: a knob position, unclamped like any number
      {19, "-17.1 dBu", "153 mV (-17.1 dBu)"},
      {19, "+4 DBU", "1736 mV (+4.0 dBu)"},
      {19, "152 mV (-17.1 dBu)", "152 mV (-17.1 dBu)"},
      {19, "152 mV (-17.2 dBu)", "152 mV (-17.2 dBu)"},
      {19, "250 mV (-9.0 dBu)", "250 mV (-12.8 dBu)"},
      {19, "1095 mV (-0.0 dBu)", "1095 mV (-0.0 dBu)"},
      {19, "1095 mV (+0.0 dBu)", "1095 mV (+0.0 dBu)"},
      {19, "-17.1 dB", "-17 mV (-180.8 dBu)"},  // dB is no level: a number of millivolts
  };
  for (const auto& c : cases) {
    double v = NAN;
    ASSERT_TRUE(inst->parse(c.id, c.typed, v)) << c.typed;
    EXPECT_EQ(inst->text(c.id, v), c.shown) << c.typed << " -> " << v;
  }
  double v = 0;
  EXPECT_FALSE(inst->parse(16, "inf Hz", v));
  EXPECT_FALSE(inst->parse(19, "nan dBu", v));
}

TEST_F(Params, HostEventsAreClampedAndFiltered) {
  r318host::InputEvents in;
  in.paramValue(0, 12).paramValue(14, -9).paramValue(29, 1).paramValue(UINT32_MAX, 1).paramValue(3, NAN);
  in.paramValue(19, -INFINITY);
  clap_event_param_value_t foreign{};
  foreign.header = {sizeof foreign, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};
  foreign.param_id = 1;
  foreign.value = 9;
  in.raw(foreign.header);
  clap_event_param_mod_t mod{};
  mod.header = {sizeof mod, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
  mod.param_id = 2;
  mod.amount = 3;
  in.raw(mod.header);
  inst->flush(in.clap(), nullptr);
  EXPECT_EQ(inst->value(0), 10);
  EXPECT_EQ(inst->value(14), -5);
  EXPECT_EQ(inst->value(19), 1);
  EXPECT_EQ(inst->value(1), 5);
  EXPECT_EQ(inst->value(2), 5);
  EXPECT_EQ(inst->value(3), 5);  // NaN is dropped, not stored
  double v;
  EXPECT_FALSE(inst->params->get_value(plugin(), 29, &v));
  inst->flush(nullptr, nullptr);  // null lists are survived
}

TEST_F(Params, LaterEventForTheSameIdWins) {
  r318host::InputEvents in;
  in.paramValue(7, 2, 0).paramValue(7, 8, 10);
  inst->flush(in.clap(), nullptr);
  EXPECT_EQ(inst->value(7), 8);
}
