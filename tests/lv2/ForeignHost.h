#pragma once
// Running the LV2 bundle in programs nobody here wrote (Debian's jalv and lv2file) beside `r318 render`:
// where a program is, the mono plug-in's URI, a guitar-like test signal, and the render to compare with.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/Variants.h"
#include "tests/lv2/LilvWorld.h"
#include "tests/tools/CliRun.h"

namespace r318lv2test {

using Signal = std::vector<float>;

constexpr int HOST_RATE = 48000;
constexpr uint32_t HOST_LATENCY = 31;

// The program's path when it is installed, else empty.
inline std::string installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Programs started from here find the build's bundle before any installed one.
inline void showHostsTheBundle() {
  ::setenv("LV2_PATH", (std::string(R318_LV2_DIR) + ":" + R318_LV2_SYSTEM_DIR).c_str(), 1);
}

struct Command {
  std::string program;
  std::vector<std::string> args;
};

// How to start `program` with `args`: through env with the sanitizer's runtime preloaded when the module is
// sanitized (leak checks off there: the host's own allocations are not ours to judge).
inline Command hostCommand(const std::string& program, std::vector<std::string> args) {
  const std::string preload = R318_HOST_PRELOAD;
  if (preload.empty()) return {program, args};
  const char* options = std::getenv("ASAN_OPTIONS");
  args.insert(args.begin(), {"LD_PRELOAD=" + preload,
                             "ASAN_OPTIONS=" + std::string(options ? options : "") + ":detect_leaks=0", program});
  return {"env", args};
}

inline std::string monoUri() { return r318lv2::pluginUri(CLAP_ID, r318lv2::VARIANTS[0]); }

// Plucked notes, a new one every 0.3 s, peak about 0.5.
inline Signal plucks(double seconds) {
  Signal s(static_cast<std::size_t>(seconds * HOST_RATE));
  const double notes[] = {82.4, 110.0, 146.8, 196.0};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = std::fmod(static_cast<double>(i) / HOST_RATE, 0.3);
    const double f = notes[(i / (HOST_RATE * 3 / 10)) % 4];
    s[i] = static_cast<float>(0.5 * std::exp(-5 * t) * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)));
  }
  return s;
}

// `r318 render` of the mono `in` with `params` (its -p arguments) in blocks of `block`: the output lines up
// with the input, the plug-in's latency removed. Empty when the program failed.
inline Signal r318Render(const std::filesystem::path& scratch, const Signal& in, const std::vector<std::string>& params,
                         uint32_t block) {
  const std::string input = (scratch / "render-in.wav").string(), output = (scratch / "render-out.wav").string();
  r318test::writeWav(input, {1, HOST_RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, in});
  std::vector<std::string> args = {"render", input, output, "--plugin", R318_CLAP, "--block", std::to_string(block)};
  for (const auto& p : params) args.insert(args.end(), {"-p", p});
  const r318test::RunResult r = r318test::run(R318_CLI, args, scratch);
  if (r.exitCode != 0) ADD_FAILURE() << "r318 render: " << r.err;
  return r318test::readWav(output).samples;
}

// Largest difference of `hosted` from sample `shift` on against `rendered`, over `length` samples.
inline double differenceFrom(const Signal& hosted, std::size_t shift, const Signal& rendered, std::size_t length) {
  if (hosted.size() < shift + length || rendered.size() < length) return INFINITY;
  double worst = 0;
  for (std::size_t i = 0; i < length; ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(hosted[shift + i]) - rendered[i]));
  return worst;
}

}  // namespace r318lv2test
