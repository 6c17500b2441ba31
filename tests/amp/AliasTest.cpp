// Tones the sampling adds where the amplifier clips: the strongest alias of a full-scale sine at 2x and 4x, for
// the settings that clip hardest, and the residual against the same setting rendered at 32x. Each bound is the
// figure measured when it was set, with 1 dB to spare; the table prints on every run. Power clipping at 5 kHz,
// 2x: the antialiased power stage lets through what the op-amp clamps before it alias, which a plain clip that
// far into saturation had squared away (-30.8 dBFS before). Channel B: the clipper's averaged current took its
// aliases from -73.8 / -86.5 (1 kHz) and -31.6 / -41.3 (5 kHz); its residual against 32x rose from -60.8 / -73.8
// to -47.9 / -58.3, the mean's gentle roll-off of the clipper's highest harmonics, which the 32x render keeps.
#include <gtest/gtest.h>

#include <cstdio>

#include "AliasProbe.h"

namespace {

using r318::alias::Case;

r318::Setting channelB(double gain) {
  r318::Setting s;
  s.channelB = true;
  s.gainB = gain;
  return s;
}

r318::Setting channelAFat() {
  r318::Setting s;
  s.volumeA = 1;
  s.fatA = true;
  return s;
}

r318::Setting powerClipping() {
  r318::Setting s = channelAFat();
  s.fatA = false;
  s.masterB = 1;
  return s;
}

struct Row {
  Case c;
  double hz;
  double bound2x, bound4x;  // strongest alias, dBFS
  bool against32x = false;  // the 32x render takes most of the time: a few rows suffice
};

Row const ROWS[] = {
    {{"B gain 10", channelB(1)}, 1000, -80.5, -103.9, true},
    {{"B gain 10", channelB(1)}, 5000, -42.4, -57.6},
    {{"B gain 5", channelB(0.5)}, 5000, -59.2, -69.1},
    {{"A vol 10 Fat", channelAFat()}, 1000, -53.0, -77.8, true},
    {{"A vol 10 Fat", channelAFat()}, 5000, -34.6, -47.7},
    {{"power clip", powerClipping(), 5000}, 1000, -48.8, -60.7, true},
    {{"power clip", powerClipping(), 5000}, 5000, -26.4, -36.0},
    {{"power clip, speaker", powerClipping(), 5000, true, true}, 1000, -46.7, -59.9},
};

TEST(Alias, StrongestAliasAndResidualAgainst32x) {
  std::printf("%-22s %6s   %-21s %-17s %-21s %s\n", "setting", "Hz", "alias 2x / 4x dBFS", "A-weighted",
              "residual 2x / 4x", "alias 32x");
  for (Row const& row : ROWS) {
    std::vector<double> reference;
    if (row.against32x) reference = r318::alias::render(row.c, r318::alias::REFERENCE_OS, row.hz);
    double alias[2], weighted[2], residual[2] = {};
    for (int i = 0; i < 2; ++i) {
      std::vector<double> const y = r318::alias::render(row.c, 2 << i, row.hz);
      alias[i] = r318::alias::strongestAlias(y, row.hz);
      weighted[i] = r318::alias::aWeightedAliases(y, row.hz);
      if (row.against32x) residual[i] = r318::alias::residual(y, reference);
    }
    std::printf("%-22s %6.0f   %7.1f / %7.1f    %6.1f / %6.1f", row.c.name, row.hz, alias[0], alias[1], weighted[0],
                weighted[1]);
    if (row.against32x)
      std::printf("     %7.1f / %7.1f     %7.1f", residual[0], residual[1],
                  r318::alias::strongestAlias(reference, row.hz));
    std::printf("\n");
    EXPECT_LT(alias[0], row.bound2x) << row.c.name << ", " << row.hz << " Hz, 2x";
    EXPECT_LT(alias[1], row.bound4x) << row.c.name << ", " << row.hz << " Hz, 4x";
  }
}

// A setting that does not clip renders the same at every rate: what is left after a linear fit is the
// resampling filters' own error and the arithmetic.
TEST(Alias, CleanSettingAgreesWith32x) {
  Case const clean{"clean", r318::Setting{}, 20};
  for (double hz : {1000.0, 5000.0}) {
    std::vector<double> const reference = r318::alias::render(clean, r318::alias::REFERENCE_OS, hz);
    for (int os : {2, 4}) {
      double const r = r318::alias::residual(r318::alias::render(clean, os, hz), reference);
      std::printf("clean %5.0f Hz %dx: residual %.1f dBFS\n", hz, os, r);
      EXPECT_LT(r, -110.0) << hz << " Hz, " << os << "x";
    }
  }
}

}  // namespace
