#pragma once
// What the editor's response plot is computed from: a private copy of the amplifier core (the plot core),
// built once per sample rate on a thread of its own and evaluated on the main thread, for the setting played
// and for its reference.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace r318 {

struct Core;
struct Setting;

class PlotJob {
 public:
  PlotJob() = default;
  PlotJob(const PlotJob&) = delete;
  PlotJob& operator=(const PlotJob&) = delete;
  ~PlotJob();  // [main-thread] stops the thread first

  // [main-thread] Fills both curves (dB re 1 kHz at the editor's plot frequencies, as the amplifier plays them
  // at `rate` and oversampling `factor`), or empties both while no core for `rate` exists; then it starts the
  // thread that builds one.
  void curves(double rate, int factor, const Setting& played, bool speaker, std::vector<double>& now,
              std::vector<double>& ref);
  // [main-thread] True once after each build has ended, with or without a core: the curves may change.
  bool takeFinished() { return finished_.exchange(false); }
  // [main-thread] Aborts a build under way and joins its thread.
  void stop();

  // [main-thread] The rate of the core in use (0 before the first) and whether a thread was started.
  double coreRate() const { return coreRate_; }
  bool threadStarted() const { return thread_.joinable(); }

 private:
  void adoptFresh(double rate);
  void startBuild(double rate);
  static void build(PlotJob* job, double rate);  // [plot-thread]

  Core* core_ = nullptr;   // [main-thread]
  double coreRate_ = 0.0;  // [main-thread]
  std::thread thread_;     // [main-thread]
  std::atomic<bool> busy_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> abort_{false};
  std::mutex freshMutex_;  // guards fresh_ and freshRate_, the plot thread's result
  Core* fresh_ = nullptr;
  double freshRate_ = 0.0;
};

}  // namespace r318
