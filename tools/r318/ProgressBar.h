#pragma once
// A one-line progress bar on standard error, drawn only when standard error is a terminal, so that logs and
// pipes never fill with carriage returns.
#include <string>

namespace r318cli {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();  // clears the line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `fraction` 0..1 of the input; `tailSeconds` of tail rendered past its end.
  void show(double fraction, double tailSeconds = 0);

 private:
  std::string label_;
  bool enabled_;
  int lastPercent_ = -1;
  int lastTenths_ = -1;
};

}  // namespace r318cli
