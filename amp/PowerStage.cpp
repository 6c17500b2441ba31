#include "amp/PowerStage.h"

#include <cmath>

#include "amp/Bilinear.h"

namespace r318 {

PowerStageValues powerStageValues(Parts const& p) {
    return {p[131], p[132], p[133], p[134], p[135], p[136], p[137], p[138], p[139]};
}

void PowerStage::design(double fs, PowerStageValues const& v) {
    // Non-inverting stage with a frequency-dependent feedback leg: H(s) = (b0 + b1·s)/(1 + a1·s), gain A
    // above 1/(2π·C·Rb).
    double const m = v.gain / (1 + v.rf * (v.ra + v.rb) / (v.ra * v.rb));
    double const num[2] = {(v.ra + v.rf) * m / v.ra, (v.rf * (v.ra + v.rb) + v.ra * v.rb) * m * v.c / v.ra};
    double const den[2] = {1, v.c * v.rb};
    powerFilter = aor::bilinearSection(num, den, 1, fs);

    // tau·s/(1 + tau·s) through the bilinear transform, written out.
    double const u = 2 * fs * v.capacitor * v.load;
    outputFilter = aor::IirSection{};
    outputFilter.order = 1;
    outputFilter.b[0] = u / (1 + u);
    outputFilter.b[1] = -u / (1 + u);
    outputFilter.a[1] = (1 - u) / (1 + u);

    clipLimit = v.clipLimit;
    clipStart = v.clipStart;
}

void PowerStage::clear() noexcept {
    powerFilter.clear();
    outputFilter.clear();
}

double PowerStage::softClip(double y) const noexcept {
    double const mag = std::fabs(y);
    if (mag <= clipStart) return y;
    double const knee = clipLimit - clipStart;
    double const bent = knee > 0 ? clipStart + knee * std::tanh((mag - clipStart) / knee) : clipStart;
    return std::copysign(bent, y);
}

}  // namespace r318
