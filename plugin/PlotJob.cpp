#include "plugin/PlotJob.h"

#include <exception>
#include <memory>

#include "amp/Amp.h"
#include "amp/SmallSignal.h"
#include "gui/PlotGrid.h"
#include "plugin/Denormals.h"

namespace r318 {
namespace {

const std::vector<double>& plotFrequencies() {
  static const std::vector<double> frequencies = [] {
    std::vector<double> f(r318gui::PLOT_POINTS);
    for (int i = 0; i < r318gui::PLOT_POINTS; ++i) f[i] = r318gui::plotFrequency(i);
    return f;
  }();
  return frequencies;
}

}  // namespace

PlotJob::~PlotJob() {
  stop();
  delete fresh_;
  delete core_;
}

void PlotJob::stop() {
  abort_ = true;
  if (thread_.joinable()) thread_.join();
}

// Takes a core the plot thread has published for `rate`.
void PlotJob::adoptFresh(double rate) {
  std::lock_guard<std::mutex> lock(freshMutex_);
  if (!fresh_ || freshRate_ != rate) return;
  delete core_;
  core_ = fresh_;
  fresh_ = nullptr;
  coreRate_ = freshRate_;
}

void PlotJob::build(PlotJob* job, double rate) {
  DenormalGuard denormals;
  try {
    std::unique_ptr<Amp> amp = newAmp(rate, 1, &job->abort_);
    if (amp) {
      auto core = std::make_unique<Core>(amp->core);
      amp.reset();
      std::lock_guard<std::mutex> lock(job->freshMutex_);
      delete job->fresh_;
      job->fresh_ = core.release();
      job->freshRate_ = rate;
    }
  } catch (...) {
    // No core this time; the next frame that finds none starts another attempt.
  }
  job->busy_.exchange(false);
  job->finished_.exchange(true);
}

void PlotJob::startBuild(double rate) {
  if (busy_.exchange(true)) return;
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread(build, this, rate);
  } catch (const std::exception&) {
    busy_.exchange(false);
  }
}

void PlotJob::curves(double rate, int factor, const Setting& played, bool speaker, std::vector<double>& now,
                     std::vector<double>& ref) {
  if (!core_ || coreRate_ != rate) {
    adoptFresh(rate);
    if (!core_ || coreRate_ != rate) {
      startBuild(rate);
      now.clear();
      ref.clear();
      return;
    }
  }
  const Running running{rate, factor};
  responseCurve(*core_, played, speaker, plotFrequencies(), now, running);
  responseCurve(*core_, referenceSetting(played), speaker, plotFrequencies(), ref, running);
}

}  // namespace r318
