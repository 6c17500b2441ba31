#pragma once
// Spring reverb tank: each spring is a low loop (a cascade of stretched all-passes inside a delay loop,
// the dispersive chirp below the transition frequency) and a high loop of first-order all-passes.
// The nonlinear model adds drive saturation, a soft limit in the low loop, input compression with a
// back-EMF, and an envelope that shortens the low loop and lowers its feedback.
// design() allocates; update() is per-sample, noexcept and allocation-free.
#include <cstdint>
#include <vector>

namespace r318 {

// 24 slots, filled from the amplifier's component record P101 .. P124 in this order.
struct TankParams {
  std::int32_t springCount = 2;
  double delay[3] = {0.033, 0.037, 0.041};  // loop delay per spring (s)
  double t60Low = 2.75;                     // low loop decay (s)
  double fc = 4200;                         // transition frequency (Hz)
  std::int32_t lowCount = 100;              // stretched all-passes in the low cascade
  double aLow = 0.6;
  double fDamp = 6000;
  double fLoopHp = 40;
  double fInHp = 120;
  double highMix = 0.25;
  double t60High = 1.2;
  double highCount = 8;  // truncated; negative gives 0
  double aHigh = -0.35;
  double outNorm = 16;
  double driveBase = 0.08;
  double softBase = 0.019;
  double delayDepthBase = 0.03;
  double fbDepthBase = 0.1;
  double satBase = 0.038;
  double attack = 0.001;
  double release = 0.02;
  double backGain = 2.0;

  // Reads the 24 slots in order; the two integer slots hold whole numbers.
  static TankParams fromSlots(double const* slots) noexcept;
};

// Stretched all-pass (a + z^-m) / (1 + a · z^-m).
struct SAP {
  std::int32_t stretch = 1;
  double coef = 0;
  std::vector<double> xHist;
  std::vector<double> yHist;
  std::int32_t pos = 0;

  SAP() = default;
  SAP(std::int32_t m, double a)
      : stretch(m), coef(a), xHist(static_cast<std::size_t>(m)), yHist(static_cast<std::size_t>(m)) {}

  // out = a · v + x[n - m] - a · y[n - m]
  double process(double v) noexcept {
    double out = coef * v + xHist[pos] - coef * yHist[pos];
    xHist[pos] = v;
    yHist[pos] = out;
    if (++pos == stretch) pos = 0;
    return out;
  }
};

// A cascade of `count` identical stretched all-passes, created together and stepped together, so they share
// one position. Stage k's input is stage k-1's output, so one history row per position holds the cascade's
// input and every stage's output: hist[pos · (count + 1) + k], or, interleaved stage by stage for blocks,
// hist[k · stride + pos]. Equivalent to a list of SAPs up to rounding. Per sample the chain
// v(k+1) = a · v(k) + w(k), w(k) = x(k) - a · y(k) from the row's old values, is evaluated row by row four stages
// per step (v(k+4) = a^4 · v(k) + ...), which keeps the dependent path short. Up to `stretch` samples in a row
// only read rows written before them, so interleaved, processBlock runs them side by side instead, in groups of
// four lanes taken stage by stage across up to three groups: the groups' chains are independent, so each stage
// takes one step per group and the multiply-adds fuse where the machine has them. A row gives the same bits in a
// lane as alone (process on an interleaved cascade is a block of one). The interleaved rows carry three spare
// columns past the stretch, so that a block's last one to three samples also run as four lanes: the spare lanes
// take zeros and stay zero.
struct Cascade {
  std::int32_t stretch = 1;
  double coef = 0;
  std::int32_t count = 0;
  std::vector<double> hist;  // stretch rows of count + 1 values (interleaved: count + 1 rows of stride)
  std::int32_t pos = 0;
  bool interleaved = false;                 // stage by stage, as processBlock needs
  std::int32_t stride = 1;                  // interleaved: values per stage, the stretch and the spare columns
  static constexpr std::int32_t SPARE = 3;  // columns past the stretch: a four-lane step's other lanes

  void design(std::int32_t m, double a, std::int32_t n, bool interleave = false);
  std::size_t size() const noexcept { return static_cast<std::size_t>(count); }
  double process(double v) noexcept;
  // v[0 .. n) in place: the same as n calls of process (interleaved cascades only; others run process).
  void processBlock(double* v, std::int32_t n) noexcept;
};

// y = (1 - k) · x + k · y_prev
struct OnePoleLowPass {
  double b = 1, k = 0, y = 0;
  void design(double k_) noexcept {
    b = 1 - k_;
    k = k_;
    y = 0;
  }
  double process(double x) noexcept { return y = b * x + k * y; }
};

// y = c · (y_prev + x - x_prev)
struct OnePoleHighPass {
  double c = 0, xPrev = 0, y = 0;
  void design(double c_) noexcept {
    c = c_;
    xPrev = y = 0;
  }
  double process(double x) noexcept {
    y = c * (y + x - xPrev);
    xPrev = x;
    return y;
  }
};

// The low cascade's output is only read from the low line, never sooner than a few samples after it was written
// (a shortened read keeps at least one sample of delay; the nominal one is hundreds). So the spring queues the
// cascade's inputs and runs them as a block when `lowBlock` are pending, or earlier when a read reaches a
// sample still pending; the line holds the same values as if every sample had run at once. The nonlinear model's
// soft limit waits in the queue too: nothing else in the sample needs it, and its exponential and division, left
// in the sample, held up the circuit's next one; the block computes the limits side by side, same bits.
struct Spring {
  Cascade lowCascade;   // lowCount stretched all-passes
  Cascade highCascade;  // highCount first-order all-passes
  std::vector<double> lowLine;
  std::int32_t lowLen = 8, lowPos = 0;
  std::vector<double> lowPending;  // queued cascade inputs; their line slots are the newest lowQueued
  std::vector<double> lowLimit;    // per queued input: the soft limit's sat still to apply to it, or 0 for none
  std::int32_t lowQueued = 0;
  std::int32_t lowBlock = 1;  // at most the stretch and below the line's length; 1 runs every sample at once
  std::vector<double> highLine;
  std::int32_t highLen = 8, highPos = 0;
  OnePoleLowPass damp;
  OnePoleLowPass split;
  OnePoleHighPass loopHp;
  OnePoleHighPass inHp;
  OnePoleHighPass highHp;
  double gLow = 0, gHigh = 0;
  double highMix = 0;
  double env = 0, envAttack = 0, envRelease = 0;
  double fbPrev = 0;
  double backTerm = 0;
  double soft = 0, envNorm = 0, delayDepth = 0, fbDepth = 0, sat = 0;
  double invSoft = 0, invEnvNorm = 0, invSat = 0;  // the fast tank multiplies by these instead of dividing
  std::int32_t lowLenNominal = 8;
  bool fast = true;  // the fast engine's arithmetic: the low cascade in blocks, fastTanh, reciprocals

  // (Re)creates the spring for rate fs with delay[index]; all state zero. Returns gLow.
  // fast lets the low cascade run in blocks (same results, less time).
  double design(double fs, TankParams const& params, int index, bool fast = true);
  // One sample of the linear model with drive v (already the tank's drive current); returns the contribution.
  double stepLinear(double drive) noexcept;
  // One sample of the nonlinear model with the saturated drive; sets backTerm; returns the contribution.
  double stepNonlinear(double drive) noexcept;

  // Sets the nonlinear model's shape (the strength's figures) and their reciprocals.
  void shape(double soft, double envNorm, double delayDepth, double fbDepth, double sat) noexcept;
  // x / soft, x / envNorm, x / sat: the reference tank divides, the fast one multiplies by the reciprocal.
  double perSoft(double x) const noexcept { return fast ? x * invSoft : x / soft; }
  double perEnvNorm(double x) const noexcept { return fast ? x * invEnvNorm : x / envNorm; }
  double perSat(double x) const noexcept { return fast ? x * invSat : x / sat; }

  // Runs the queued cascade inputs into the low line.
  void flushLow() noexcept;

 private:
  // x into the low cascade; with limit > 0, the soft limit limit · tanh(x) of it.
  void lowCascadeRun(double x, double limit) noexcept;
  double softLimit(double x, double limit) const noexcept;
  double highLoopRun(double in) noexcept;
  double readShortened(double amount) noexcept;
  // Line slot `back` samples behind lowPos (1 .. lowLen), run first if it is still queued.
  double lowAt(std::int32_t back) noexcept;
};

struct Tank {
  std::vector<Spring> springs;
  double outGain = 0;
  TankParams params;
  bool nonlinear = false;
  double backEmf = 0;        // circuit input 3, used one sample later
  double driveScale = 0.08;  // A
  double tankOut = 0;        // circuit input 2, used one sample later
  bool fast = true;          // the arithmetic the springs were designed for (Spring::fast)

  // Creates the springs for rate fs (1, 2 or 3 from params.springCount) and the output gain.
  void design(double fs, TankParams const& p, bool fast = true);
  // "Reverb tank nonlinearity" control 0..10: 0 (or below, or NaN) selects the linear model.
  // Changes parameters only, never state.
  void setStrength(double x) noexcept;
  // One sample with the drive coil current i (A).
  void update(double i) noexcept;
};

// Spring count the tank makes for a springCount slot: 2 gives 2, more than 2 gives 3, anything else 1.
int springsFor(std::int32_t springCount) noexcept;

}  // namespace r318
