// Parameter settings from the command line, against a small catalogue shaped like the plug-in's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/r318/ParamArgs.h"

namespace r318cli {
namespace {

std::vector<ParamEntry> catalogue() {
  return {
      {0, "A: Volume", 0, 10, 5, false, {}, {}},
      {6, "Channel (A/B)", 0, 1, 0, true, {"A", "B"}, {}},
      {16, "EQ: Frequency", 0, 10, 5, false, {}, {"Hz"}},
      {17, "Input jack", 0, 1, 0, true, {"High (1 Mohm)", "Low (60 kohm, -12 dB)"}, {}},
      {19, "Instrument level (mV peak)", 1, 5000, 100, false, {}, {"mV", "dBu"}},
      {20, "Oversampling (distortion)", 0, 2, 1, true, {"1x", "2x", "4x"}, {}},
      {21, "Output level (dB)", -36, 24, 0, false, {}, {"dB"}},
      {22, "Pot taper (A pots)", 0, 2, 0, true, {"Log 15 % (original)", "Log 10 %", "Linear"}, {}},
      {23, "Reverb", 0, 10, 0, false, {}, {}},
      {24, "Reverb tank nonlinearity (0 = linear as 1.1)", 0, 10, 5, false, {}, {}},
      {25,
       "Input reference",
       0,
       1,
       0,
       true,
       {"Peak of your playing (auto)", "0 dBFS (fixed, before this version)"},
       {}},
  };
}

// Behaves like the plug-in's text-to-value: the first label the text begins with, else its leading number.
std::optional<double> pluginTextToValue(uint32_t id, const std::string& text) {
  for (const auto& p : catalogue())
    if (p.id == id)
      for (size_t i = 0; i < p.labels.size(); ++i)
        if (text.compare(0, p.labels[i].size(), p.labels[i]) == 0) return static_cast<double>(i);
  return std::strtod(text.c_str(), nullptr);
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CliError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ParamArgs, SplitsAtTheLastEqualsSign) {
  struct Case {
    const char* arg;
    const char* name;
    const char* value;
  };
  for (auto c :
       {Case{"A: Volume=7", "A: Volume", "7"},
        Case{"Reverb tank nonlinearity (0 = linear as 1.1)=3", "Reverb tank nonlinearity (0 = linear as 1.1)", "3"},
        Case{" Reverb = 2.5 ", "Reverb", "2.5"}}) {
    ParamAssignment const a = splitAssignment(c.arg);
    EXPECT_EQ(a.name, c.name) << c.arg;
    EXPECT_EQ(a.value, c.value) << c.arg;
  }
  for (const char* bad : {"Reverb", "=3", "Reverb=", "Reverb=  "})
    EXPECT_NE(errorOf([&] { splitAssignment(bad); }), "(no error)") << bad;
}

TEST(ParamArgs, FindsByIdNameCaseAndUnambiguousBeginning) {
  auto const params = catalogue();
  struct Case {
    const char* query;
    uint32_t id;
  };
  for (auto c : {Case{"20", 20}, Case{"006", 6}, Case{"A: Volume", 0}, Case{"a: VOLUME", 0}, Case{"chan", 6},
                 Case{"Reverb", 23}, Case{"reverb tank", 24}, Case{"Reverb tank nonlinearity (0 = linear as 1.1)", 24}})
    EXPECT_EQ(findParam(params, c.query).id, c.id) << c.query;
}

TEST(ParamArgs, UnknownOrAmbiguousNamesAreOneLineErrorsWithCandidates) {
  auto const params = catalogue();
  std::string const typo = errorOf([&] { findParam(params, "Chanel"); });
  EXPECT_EQ(typo.find("unknown parameter \"Chanel\""), 0u) << typo;
  EXPECT_NE(typo.find("closest: \"Channel (A/B)\""), std::string::npos) << typo;
  EXPECT_EQ(findParam(params, "Oversampling").id, 20u);
  std::string const ambiguous = errorOf([&] { findParam(params, "Re"); });
  EXPECT_NE(ambiguous.find("ambiguous"), std::string::npos) << ambiguous;
  EXPECT_NE(ambiguous.find("\"Reverb\""), std::string::npos) << ambiguous;
  EXPECT_NE(errorOf([&] { findParam(params, "99"); }).find("unknown parameter id 99"), std::string::npos);
  EXPECT_NE(errorOf([&] { findParam(params, "99999999999999999999"); }).find("unknown parameter id"),
            std::string::npos);
  for (const auto& message : {typo, ambiguous}) EXPECT_EQ(message.find('\n'), std::string::npos);
}

TEST(ParamArgs, ValuesFromTextsLabelsAndNumbers) {
  auto const params = catalogue();
  struct Case {
    const char* param;
    const char* text;
    double value;
  };
  for (auto c : {Case{"Channel (A/B)", "B", 1},
                 Case{"Channel (A/B)", "Bright", 1},
                 Case{"Channel (A/B)", "b", 1},
                 Case{"Channel (A/B)", "0", 0},
                 Case{"Input jack", "Low (60 kohm, -12 dB)", 1},
                 Case{"Input jack", "low", 1},
                 Case{"Oversampling (distortion)", "4x", 2},
                 Case{"Oversampling (distortion)", "2", 1},
                 Case{"Oversampling (distortion)", "4", 2},
                 Case{"Oversampling (distortion)", "1", 0},
                 Case{"Pot taper (A pots)", "linear", 2},
                 Case{"Pot taper (A pots)", "1", 1},
                 Case{"Input jack", "1", 1},
                 Case{"EQ: Frequency", "1.5 kHz", 1.5},
                 Case{"EQ: Frequency", "6.8 (893 Hz)", 6.8},
                 Case{"Instrument level (mV peak)", "153 mV (-17.1 dBu)", 153},
                 Case{"Instrument level (mV peak)", "153 mv", 153},
                 Case{"Output level (dB)", "-3dB", -3},
                 Case{"Output level (dB)", "+3.0 dB", 3},
                 Case{"Output level (dB)", "-36", -36},
                 Case{"A: Volume", "7.5", 7.5},
                 Case{"A: Volume", ".5", 0.5},
                 Case{"Input reference", "0 dBFS", 1},
                 Case{"Input reference", "1", 1},
                 Case{"Input reference", "peak", 0}}) {
    const ParamEntry& p = findParam(params, c.param);
    EXPECT_DOUBLE_EQ(parseParamValue(p, c.text, pluginTextToValue), c.value) << c.param << " = " << c.text;
  }
}

TEST(ParamArgs, BadValuesSayWhatIsAllowed) {
  auto const params = catalogue();
  struct Case {
    const char* param;
    const char* text;
    const char* expected;
  };
  for (auto c : {Case{"A: Volume", "12", "out of range (0 to 10)"},
                 Case{"Output level (dB)", "-40 dB", "out of range (-36 to 24)"},
                 Case{"Oversampling (distortion)", "3", "is not one of \"1x\", \"2x\", \"4x\"; write the label"},
                 Case{"Oversampling (distortion)", "0", "is not one of"},
                 Case{"Input reference", "0",
                      "ambiguous: the figure of \"0 dBFS (fixed, before this version)\" or "
                      "the position of \"Peak of your playing (auto)\""},
                 Case{"A: Volume", "7,5", "has a decimal comma; write a point: \"7.5\""},
                 Case{"EQ: Frequency", "1,5 kHz", "write a point: \"1.5 kHz\""},
                 Case{"A: Volume", "7 dB", "\"dB\" after the number is not wanted (the value is a plain number)"},
                 Case{"Instrument level (mV peak)", "-17 dB", "\"dB\" after the number is not one of its units"},
                 Case{"Output level (dB)", "3 %", "is not one of its units (\"dB\")"},
                 Case{"Channel (A/B)", "1 x", "is not wanted"}, Case{"A: Volume", "loud", "is not a number"},
                 Case{"A: Volume", "nan", "is not a number"}, Case{"A: Volume", "inf", "is not a number"},
                 Case{"Channel (A/B)", "C", "is not one of \"A\", \"B\" or a number"},
                 Case{"Pot taper (A pots)", "log 1", "is not one of"}}) {
    std::string const message =
        errorOf([&] { parseParamValue(findParam(params, c.param), c.text, pluginTextToValue); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.param << " = " << c.text << ": " << message;
  }
  std::string const refused = errorOf(
      [&] { parseParamValue(params[0], "5", [](uint32_t, const std::string&) { return std::optional<double>(); }); });
  EXPECT_NE(refused.find("not understood by the plug-in"), std::string::npos) << refused;
}

TEST(ParamArgs, UnitsAreTheWordsAfterTheFiguresOfTheTexts) {
  EXPECT_EQ(unitsOfTexts({"+3.0 dB", "153 mV (-17.1 dBu)", "6.8 (893 Hz)", "5.0", "-36.0 dB"}),
            (std::vector<std::string>{"dB", "mV", "dBu", "Hz"}));
  ParamEntry const level = describeParam(21, "Output level (dB)", -36, 24, 0, false,
                                         [](double v) { return std::to_string(static_cast<int>(v)) + " dB"; });
  EXPECT_EQ(level.units, std::vector<std::string>{"dB"});
  EXPECT_TRUE(level.labels.empty());
}

TEST(ParamArgs, LaterSettingOfTheSameParameterWins) {
  auto const settings = resolveAssignments(catalogue(), {"Reverb=2", "Channel (A/B)=B", "23=4"}, pluginTextToValue);
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].id, 23u);
  EXPECT_DOUBLE_EQ(settings[0].value, 4);
  EXPECT_EQ(settings[1].id, 6u);
  EXPECT_DOUBLE_EQ(settings[1].value, 1);
}

}  // namespace
}  // namespace r318cli
