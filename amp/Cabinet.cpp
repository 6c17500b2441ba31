#include "amp/Cabinet.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace r318 {

std::unique_ptr<Cabinet> buildCabinet(PreparedResponse const& response, bool stereoBus) {
  auto cabinet = std::make_unique<Cabinet>();
  if (response.length() == 0) return cabinet;
  if (stereoBus) {
    cabinet->channel[0] = std::make_unique<Convolver>(response.left);
    cabinet->channel[1] = std::make_unique<Convolver>(response.right);
  } else {
    cabinet->channel[0] = std::make_unique<Convolver>(response.mid);
  }
  for (auto const& c : cabinet->channel)
    if (c) cabinet->length = std::max(cabinet->length, c->length());
  return cabinet;
}

void CabinetStage::prepare(double rate) noexcept {
  release();
  rate_ = rate;
  fadeLength_ = std::max(1, static_cast<int>(std::lround(FADE * rate)));
  glideStep_ = 1.0 - std::exp(-1.0 / (TRIM_GLIDE * rate));
}

void CabinetStage::release() noexcept {
  // from_ and to_ are each either null or one of the owned three.
  for (Cabinet* c : {loaded_, retiring_, retired_}) delete c;
  loaded_ = from_ = to_ = retiring_ = retired_ = nullptr;
  fading_ = false;
}

void CabinetStage::install(Cabinet* cabinet) noexcept {
  delete loaded_;
  loaded_ = cabinet;
  clear();
}

Cabinet* CabinetStage::wanted() const noexcept { return on_ && loaded_ && !loaded_->empty() ? loaded_ : nullptr; }

void CabinetStage::setControls(bool on, double trimDb) noexcept {
  on_ = on;
  trimGain_ = std::pow(10.0, std::clamp(trimDb, -TRIM_LIMIT, TRIM_LIMIT) / 20.0);
}

Convolver* CabinetStage::convolver(Cabinet* cabinet, int c) const noexcept {
  return cabinet ? cabinet->channel[c].get() : nullptr;
}

void CabinetStage::startFade(Cabinet* to) noexcept {
  from_ = to_;
  to_ = to;
  if (from_ == to_) return;
  // A convolver that was not heard holds inputs from before: it starts from silence.
  if (to_)
    for (auto const& c : to_->channel)
      if (c) c->clear();
  for (Channel& ch : channel_) ch.fadePosition = 0;
  fading_ = true;
}

bool CabinetStage::offer(Cabinet* cabinet) noexcept {
  if (fading_ || retiring_ || retired_) return false;
  retiring_ = loaded_;
  loaded_ = cabinet;
  startFade(wanted());
  if (!fading_) retired_ = std::exchange(retiring_, nullptr);  // nothing to fade: the old one was not heard
  return true;
}

// Channel 0 runs in every block, so its fade tells when the fade has ended.
bool CabinetStage::beginBlock() noexcept {
  if (fading_ && channel_[0].fadePosition >= fadeLength_) {
    fading_ = false;
    from_ = to_;
    for (Channel& ch : channel_) ch.fadePosition = fadeLength_;
  }
  if (!fading_ && retiring_ && !retired_) retired_ = std::exchange(retiring_, nullptr);
  if (fading_) return false;
  if (wanted() == to_) return false;
  startFade(wanted());
  return true;
}

Cabinet* CabinetStage::takeRetired() noexcept { return std::exchange(retired_, nullptr); }

void CabinetStage::clear() noexcept {
  for (Cabinet* cabinet : {loaded_, retiring_})
    if (cabinet)
      for (auto const& c : cabinet->channel)
        if (c) c->clear();
  if (!retired_) retired_ = std::exchange(retiring_, nullptr);
  fading_ = false;
  from_ = to_ = wanted();
  for (Channel& ch : channel_) {
    ch.fadePosition = fadeLength_;
    ch.gain = -1.0;
  }
}

int CabinetStage::tail() const noexcept {
  int const to = to_ ? to_->length : 0;
  int const from = fading_ && from_ ? from_->length : 0;
  return std::max(to, from);
}

// The trim on a response's output, gliding.
void CabinetStage::glide(Channel& ch, float* wet, int n) noexcept {
  double g = ch.gain < 0.0 ? trimGain_ : ch.gain;
  for (int i = 0; i < n; ++i) {
    g += (trimGain_ - g) * glideStep_;
    wet[i] = static_cast<float>(wet[i] * g);
  }
  ch.gain = g;
}

void CabinetStage::run(int c, float* buf, int n) noexcept {
  Channel& ch = channel_[c];
  if (ch.fadePosition < fadeLength_) {
    runFading(c, buf, n);
    return;
  }
  if (Convolver* const to = convolver(to_, c)) {
    to->process(buf, n);
    glide(ch, buf, n);
  }
}

// Both sounds from the same input, weighed along a raised cosine: the old one fading out, the new one in.
void CabinetStage::runFading(int c, float* buf, int n) noexcept {
  Channel& ch = channel_[c];
  Convolver* const from = convolver(from_, c);
  Convolver* const to = convolver(to_, c);
  for (int done = 0; done < n;) {
    int const m = std::min(n - done, CHUNK);
    float* const old = buf + done;
    float* const next = ch.scratch;
    std::copy_n(old, m, next);
    double const gainBefore = ch.gain;
    if (from) {
      from->process(old, m);
      glide(ch, old, m);
    }
    if (to) {
      ch.gain = gainBefore;
      to->process(next, m);
      glide(ch, next, m);
    }
    for (int i = 0; i < m; ++i) {
      double const w = ch.fadePosition < fadeLength_
                           ? 0.5 - 0.5 * std::cos(std::numbers::pi * ch.fadePosition++ / fadeLength_)
                           : 1.0;
      old[i] = static_cast<float>(old[i] * (1.0 - w) + next[i] * w);
    }
    done += m;
  }
}

}  // namespace r318
