#include "amp/Rig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace r318 {

// Per-block locals shared by the steps of play().
struct Rig::Block {
  float* s0;
  float* s1;
  int frames;
  bool stereo;
  ChannelPool* pool;
  bool runAmp1 = false;
  bool checkMirror = false;
  int switchPoint = -1;
  double inputPeak = 0.0;
  double outputPeak = 0.0;
};

namespace {

double peakOf(float const* s, int n) noexcept {
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

// What a rebuilt amplifier takes over from the one it replaces at a switch: everything that is not the circuit
// itself. The spring tank rings on, and the resampler, the power stage and the loudspeaker continue from where
// they were, so the switch is heard as the circuit's change alone. Copies between equal shapes: no allocation.
void carryOver(Amp const& from, Amp& to) noexcept {
  Tank& tank = to.core.tank;
  tank = from.core.tank;
  tank.nonlinear = !to.core.setting.tankLinear;
  if (tank.nonlinear) tank.setStrength(to.core.setting.tankDrive);
  to.resampler = from.resampler;
  to.power = from.power;
  to.speaker = from.speaker;
  to.speakerMix = from.speakerMix;
  to.recoverHold = from.recoverHold;
  std::copy(std::begin(from.meters), std::end(from.meters), std::begin(to.meters));
}

}  // namespace

namespace {

// A fresh amplifier brought to `controls` at once, and its twin.
void completeSpare(Spare& spare, Controls const& controls) {
  applyControls(*spare.amp[0], controls, true);
  spare.amp[1] = std::make_unique<Amp>(*spare.amp[0]);
}

}  // namespace

std::unique_ptr<Spare> buildSpare(double rate, int factor, Controls const& controls, std::atomic<bool> const* abort) {
  auto spare = std::make_unique<Spare>();
  spare->amp[0] = newAmp(rate, factor, abort);
  if (!spare->amp[0]) return nullptr;
  completeSpare(*spare, controls);
  return spare;
}

void LatencyRing::run(float* buf, int n) noexcept {
  for (int i = 0; i < n; ++i) {
    float const out = ring[index];
    ring[index] = buf[i];
    buf[i] = out;
    index = index == LENGTH - 1 ? 0 : index + 1;
  }
}

void Rig::prepare(double rate, std::unique_ptr<Amp> prototype) {
  release();
  rate_ = rate;
  reference_.prepare(rate);
  cabinet_.prepare(rate);
  if (!prototype) return;
  amp_[0] = std::make_unique<Amp>(*prototype);
  amp_[1] = std::make_unique<Amp>(*prototype);
  reserve_ = std::make_unique<Spare>();
  reserve_->amp[0] = std::make_unique<Amp>(*prototype);
  reserve_->amp[1] = std::make_unique<Amp>(*prototype);
  prototype_ = std::move(prototype);
}

void Rig::release() noexcept {
  delete switchSpare_;
  switchSpare_ = nullptr;
  awaitingSpare_ = false;
  for (auto& a : amp_) a.reset();
  prototype_.reset();
  reserve_.reset();
  cabinet_.release();
  switchPending_ = false;
  fadeLength_ = fadePosition_ = fadeDirection_ = fadeHold_ = 0;
  mirrorActive_ = amp1Stale_ = true;
  for (auto& r : latency_) r.clear();
  silentSamples_ = 0;
  idle_ = false;
  outputGain_ = -1.0;
}

// With a response playing, the amplifiers play their bare terminals into it.
Controls Rig::heard(Controls c) const noexcept {
  if (cabinet_.responsePlays()) c.speaker = 0;
  return c;
}

void Rig::reset(Controls const& given) {
  if (!prototype_) return;
  raw_ = given;
  cabinet_.setControls(given.response > 0.5, given.responseLevel);
  cabinet_.clear();
  Controls const controls = heard(given);
  if (Spare* spare = takeSpare(settingOf(controls))) {
    std::swap(amp_[0], spare->amp[0]);
    std::swap(amp_[1], spare->amp[1]);
    retire(spare);
    applyFlags(*amp_[0], controls, true);
  } else {
    *amp_[0] = *prototype_;
    applyControls(*amp_[0], controls, true);
  }
  if (spares_) requestSpare(controls);  // for the next reset
  switchPending_ = awaitingSpare_ = false;
  if (switchSpare_) retire(std::exchange(switchSpare_, nullptr));
  fadeLength_ = fadePosition_ = fadeDirection_ = fadeHold_ = 0;
  target_ = applied_ = controls;
  mirrorActive_ = amp1Stale_ = true;
  for (auto& r : latency_) r.clear();
  silentSamples_ = 0;
  idle_ = false;
  outputGainTarget_ = outputGainOf(controls);
  outputGain_ = -1.0;
}

void Rig::applyToBoth() {
  applied_ = target_;
  applyControls(*amp_[0], applied_, false);
  if (!amp1Stale_) applyControls(*amp_[1], applied_, false);
}

// A ready spare of this factor at exactly `setting`; one that does not fit is retired.
Spare* Rig::takeSpare(Setting const& setting) noexcept {
  if (!spares_) return nullptr;
  Spare* spare = spares_->take(false);
  if (!spare) return nullptr;
  Amp const& a = *spare->amp[0];
  bool const fits = a.os == factor() && a.core.setting == setting;
  if (fits) return spare;
  retire(spare);
  return nullptr;
}

// A retired spare becomes the reserve where that holds none of this factor; the builder frees the rest.
void Rig::retire(Spare* spare) noexcept {
  auto const fits = [this](Spare const* s) { return s && s->amp[0] && s->amp[1] && s->amp[0]->os == factor(); };
  if (fits(reserve_.get()) || !fits(spare)) {
    spares_->retire(spare);
    return;
  }
  Spare* const old = reserve_.release();  // of another factor, or none
  reserve_.reset(spare);
  if (old) spares_->retire(old);
}

// The spare asked for, built here because the builder was late: the same bits as the builder's, in the reserve's
// amplifiers where it holds some of this factor.
Spare* Rig::buildLateSpare() {
  if (reserve_ && reserve_->amp[0] && reserve_->amp[1] && reserve_->amp[0]->os == factor()) {
    Spare* spare = reserve_.release();
    *spare->amp[0] = *prototype_;
    applyControls(*spare->amp[0], requested_, true);
    *spare->amp[1] = *spare->amp[0];
    return spare;
  }
  auto own = std::make_unique<Spare>();
  own->amp[0] = std::make_unique<Amp>(*prototype_);
  completeSpare(*own, requested_);
  return own.release();
}

// At a block's start, while a switch waits for its spare: once SPARE_DELAY has passed, the spare asked for is
// taken (or, when late, built here to the same bits) and the fade-out starts.
void Rig::awaitSpare(int frames) {
  if (awaited_ < SPARE_DELAY * rate_) {
    awaited_ += frames;
    return;
  }
  awaitingSpare_ = false;
  startFade(-1, SWITCH_FADE_OUT, 0);
  Setting const wanted = settingOf(requested_);
  Spare* spare = spares_->take(waitForSpares_);
  if (spare && (spare->amp[0]->os != factor() || spare->amp[0]->core.setting != wanted)) {
    retire(spare);
    spare = nullptr;
  }
  switchSpare_ = spare ? spare : buildLateSpare();
}

// The switch itself: with its spare, both channels' circuits are replaced by the spare's, which take over
// everything else from them (carryOver); without one (none came in time), rebuilt in place.
void Rig::switchOver() {
  Spare* spare = std::exchange(switchSpare_, nullptr);
  if (spare && !sameCircuit(spare->amp[0]->core.setting, settingOf(target_))) {
    retire(spare);  // a later switch came during the fade-out
    spare = nullptr;
  }
  if (!spare) {
    applyToBoth();
    return;
  }
  applied_ = target_;
  for (int c = 0; c < 2; ++c) {
    if (c == 0 || !amp1Stale_) carryOver(*amp_[c], *spare->amp[c]);
    applyControls(*spare->amp[c], applied_, false);  // knobs moved since the wish glide on
    std::swap(amp_[c], spare->amp[c]);
  }
  retire(spare);
  requestSpare(applied_);  // for the next reset
}

void Rig::setControls(Controls const& given) {
  raw_ = given;
  cabinet_.setControls(given.response > 0.5, given.responseLevel);
  Controls const controls = heard(given);
  target_ = controls;
  if (!switchPending_ && amp_[0]) {
    if (fadeDirection_ == 0 && outputGain_ >= 0.0 && !idle_ && switchesChange(applied_, target_))
      beginSwitch();
    else
      applyToBoth();
  } else if (awaitingSpare_ && !sameCircuit(settingOf(target_), settingOf(requested_))) {
    requestSpare(target_);  // another switch while the first one waits
  }
  outputGainTarget_ = outputGainOf(controls);
  silentSamples_ = 0;
}

// A switch that changes the circuit waits for its spare; one that does not (the power amp's clipping) and a rig
// without spares fade out at once.
void Rig::beginSwitch() noexcept {
  switchPending_ = true;
  if (spares_ && !sameCircuit(settingOf(target_), amp_[0]->core.setting)) {
    requestSpare(target_);
    awaitingSpare_ = true;
    awaited_ = 0;
  } else {
    startFade(-1, SWITCH_FADE_OUT, 0);
  }
}

void Rig::requestSpare(Controls const& controls) noexcept {
  requested_ = controls;
  spares_->request(controls, factor());
}

void Rig::startFade(int direction, double seconds, int hold) noexcept {
  fadeLength_ = std::max(1, static_cast<int>(std::lround(seconds * rate_)));
  fadePosition_ = 0;
  fadeHold_ = hold;
  fadeDirection_ = direction;
}

void Rig::exchange(std::unique_ptr<Amp>& amp, std::unique_ptr<Amp>& prototype) noexcept {
  std::swap(amp_[0], amp);
  std::swap(prototype_, prototype);
  mirrorActive_ = amp1Stale_ = true;  // amp_[1] still runs the old one: re-copied before it runs
}

void Rig::swapIn(std::unique_ptr<Amp>& amp, std::unique_ptr<Amp>& prototype) noexcept {
  exchange(amp, prototype);
  if (spares_) requestSpare(applied_);  // the old ones were for the old factor
  for (auto& r : latency_) r.clear();
  silentSamples_ = 0;
  startFade(+1, SWAP_FADE, 0);
}

bool Rig::offerCabinet(Cabinet* cabinet) noexcept {
  bool const before = cabinet_.responsePlays();
  if (!cabinet_.offer(cabinet)) return false;
  if (cabinet_.responsePlays() != before) followCabinet();
  return true;
}

// The amplifiers' loudspeaker follows the response: off while it plays, as set otherwise.
void Rig::followCabinet() {
  if (amp_[0]) setControls(raw_);
}

bool Rig::play(float* left, float* right, int frames, bool stereo, bool rebuilding, ChannelPool* pool) {
  Block b{left, right, frames, stereo, pool};
  stereoEconomy(b);
  b.inputPeak = std::max(peakOf(b.s0, frames), peakOf(b.s1, frames));
  if (idle_ && b.inputPeak >= SILENT_INPUT) {
    idle_ = false;
    silentSamples_ = 0;
  }
  if (idle_) return false;
  if (cabinet_.beginBlock()) followCabinet();
  if (awaitingSpare_) awaitSpare(frames);
  if (automaticReference(target_)) listen(b);
  runAmplifiers(b);
  mirror(b);
  runCabinet(b);
  b.outputPeak = b.stereo ? std::max(peakOf(b.s0, frames), peakOf(b.s1, frames)) : peakOf(b.s0, frames);
  outputGainAndFades(b);
  outputPeak_.take(b.s0, frames);
  if (b.stereo) outputPeak_.take(b.s1, frames);
  readMeters(b);
  detectIdle(b, rebuilding);
  return true;
}

void Rig::stereoEconomy(Block& b) noexcept {
  if (!b.stereo) {
    mirrorActive_ = amp1Stale_ = true;
  } else if (std::memcmp(b.s0, b.s1, sizeof(float) * b.frames) == 0) {
    b.runAmp1 = !mirrorActive_;
    b.checkMirror = true;
  } else {
    mirrorActive_ = false;
    if (amp1Stale_) {
      *amp_[1] = *amp_[0];
      latency_[1] = latency_[0];
      amp1Stale_ = false;
    }
    b.runAmp1 = true;
  }
}

// Scales the loudest input of the playing so far to 1.0, the instrument level the amplifier expects; a spike
// that does not last leaves the reference where the playing put it.
void Rig::listen(Block& b) noexcept {
  for (int i = 0; i < b.frames; ++i) {
    reference_.listen(b.stereo ? std::fmax(std::fabs(b.s0[i]), std::fabs(b.s1[i])) : std::fabs(b.s0[i]));
    double const gain = reference_.gain();
    b.s0[i] = static_cast<float>(b.s0[i] * gain);
    if (b.stereo) b.s1[i] = static_cast<float>(b.s1[i] * gain);
  }
}

void Rig::runChannel(int c, float* buf, int n) {
  amp_[c]->process(buf, n);
  if (amp_[c]->os == 1) latency_[c].run(buf, n);
  if (cabinetInTasks_) cabinet_.run(c, buf, n);
}

// The cabinet behind channels that did not run it in their own tasks: a mono block, or a stereo one whose
// second channel mirrors the first or is being compared with it.
void Rig::runCabinet(Block const& b) noexcept {
  if (cabinetInTasks_) return;
  cabinet_.run(0, b.s0, b.frames);
  if (b.stereo) cabinet_.run(1, b.s1, b.frames);
}

// Two different channels run side by side where threads are lent, else one after the other.
void Rig::runRange(Block const& b, int start, int n) {
  float* const s[2] = {b.s0 + start, b.s1 + start};
  if (b.runAmp1 && b.pool && b.pool->runBoth(s, n)) return;
  int const channels = b.runAmp1 ? 2 : 1;
  for (int c = 0; c < channels; ++c) runChannel(c, s[c], n);
}

// Runs the block; a pending switch is applied where its fade-out ends. Two different channels run the cabinet
// in their own tasks too.
void Rig::runAmplifiers(Block& b) {
  cabinetInTasks_ = b.stereo && b.runAmp1 && !b.checkMirror;
  if (!switchPending_ || awaitingSpare_) {
    runRange(b, 0, b.frames);
    return;
  }
  int g = std::min(b.frames, fadeLength_ - fadePosition_);
  if (g > 0) runRange(b, 0, g);
  if (g >= b.frames) return;
  g = std::max(g, 0);
  switchPending_ = false;
  switchOver();
  b.switchPoint = g;
  runRange(b, g, b.frames - g);
}

void Rig::mirror(Block& b) noexcept {
  if (b.runAmp1 && b.checkMirror) {
    bool same = true;
    for (int i = 0; i < b.frames && same; ++i) same = std::fabs(b.s0[i] - b.s1[i]) <= MIRROR_TOLERANCE;
    if (same) mirrorActive_ = amp1Stale_ = true;
  }
  if (!b.runAmp1 && b.stereo) std::copy_n(b.s0, b.frames, b.s1);
}

// Raised-cosine weight of the running fade, advancing it by one sample.
double Rig::fadeWeight() noexcept {
  double const w = fadePosition_ < fadeLength_ ? 0.5 - 0.5 * std::cos(M_PI * fadePosition_ / fadeLength_) : 1.0;
  if (fadePosition_ < fadeLength_) ++fadePosition_;
  return w;
}

void Rig::outputGainAndFades(Block& b) noexcept {
  double g = outputGain_ < 0.0 ? outputGainTarget_ : outputGain_;
  double const c = 1.0 - std::exp(-1.0 / (OUTPUT_GLIDE * rate_));
  for (int j = 0; j < b.frames; ++j) {
    g += (outputGainTarget_ - g) * c;
    double k;
    if (j == b.switchPoint) {
      startFade(+1, SWITCH_FADE_IN, SWITCH_HOLD);
      k = 0.0;
    } else if (fadeDirection_ == 0) {
      k = g;
    } else if (fadeHold_ > 0) {
      --fadeHold_;
      k = 0.0;
    } else {
      double const w = fadeWeight();
      if (fadeDirection_ < 0) {
        k = (1.0 - w) * g;
      } else {
        k = w * g;
        if (fadePosition_ >= fadeLength_) fadeDirection_ = 0;
      }
    }
    b.s0[j] = static_cast<float>(b.s0[j] * k);
    if (b.stereo) b.s1[j] = static_cast<float>(b.s1[j] * k);
  }
  outputGain_ = g;
}

void Rig::readMeters(Block const& b) noexcept {
  meterSamples_ += b.frames;
  if (meterSamples_ < rate_ / METER_READINGS) return;
  meterSamples_ = 0;
  takeStageDrives(*amp_[0], drive_);
  outputReading_ = outputPeak_.read();
  if (b.runAmp1) {
    double other[STAGE_METERS];
    takeStageDrives(*amp_[1], other);
    for (int i = 0; i < STAGE_METERS; ++i) drive_[i] = std::max(drive_[i], other[i]);
  }
  metersFresh_ = true;
}

bool Rig::takeMeters(double drive[STAGE_METERS]) noexcept {
  if (!metersFresh_) return false;
  metersFresh_ = false;
  std::copy_n(drive_, STAGE_METERS, drive);
  return true;
}

void Rig::detectIdle(Block const& b, bool rebuilding) noexcept {
  if (b.inputPeak < SILENT_INPUT && b.outputPeak < SILENT_OUTPUT)
    silentSamples_ = rebuilding ? 0 : silentSamples_ + b.frames;
  else
    silentSamples_ = 0;
  // The cabinet's response rings on after the amplifiers: it counts on top.
  if (silentSamples_ >= IDLE_SECONDS * rate_ + cabinet_.tail()) idle_ = true;
}

}  // namespace r318
