#pragma once
// Helpers for the end-to-end tests: run `r318` and read or write WAV files in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace r318test {

struct RunResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  std::string data;
  if (!f) return data;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
  std::fclose(f);
  return data;
}

// Runs the program with `args` (each quoted for the shell), standard error kept apart from standard output.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& scratch) {
  std::string cmd = quote(program);
  for (const auto& a : args) cmd.append(" ").append(quote(a));  // not " " + ...: GCC 12 warns falsely (-Wrestrict)
  auto const out = scratch / ".stdout", err = scratch / ".stderr";
  cmd += " >" + quote(out.string()) + " 2>" + quote(err.string()) + " </dev/null";
  int const status = std::system(cmd.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// Starts words[0] (searched in PATH when it has no "/") with the arguments that follow, standard input from
// /dev/null (or from the descriptor `input`) and the outputs into the files `out` and `err`; the process id, or
// -1. The process gets SIGTERM when the test process dies, so that no server or player outlives a crashed test.
inline pid_t spawn(std::vector<std::string> words, const std::string& out, const std::string& err, int input = -1) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t const pid = ::fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe between fork and exec.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  int const in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
  int const o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int const e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// The program running in the background, its output going to files in the scratch folder. Killed if it is
// still running when dropped. With `holdInput` its standard input is a pipe that stays open until closeInput(),
// for programs that read commands there and stop at its end.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& scratch,
             const std::string& tag, bool holdInput = false)
      : out_(scratch / (tag + ".stdout")), err_(scratch / (tag + ".stderr")) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    int pipe[2] = {-1, -1};
    if (holdInput && ::pipe2(pipe, O_CLOEXEC) != 0) pipe[0] = pipe[1] = -1;
    pid_ = spawn(words, out_.string(), err_.string(), pipe[0]);
    if (pipe[0] >= 0) ::close(pipe[0]);
    input_ = pipe[1];
  }
  ~Background() {
    closeInput();
    if (pid_ <= 0 || exited_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  void signal(int sig) const {
    if (pid_ > 0 && !exited_) ::kill(pid_, sig);
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The exit code once the program has ended within `seconds`; -1 when it has not, or died of a signal.
  int wait(double seconds) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && !exited_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else if (std::chrono::steady_clock::now() > end) {
        return -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return code_;
  }
  // Waits until standard output contains `text`; false when the program ends or `seconds` pass first.
  bool waitForOutput(const std::string& text, double seconds) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (out().find(text) == std::string::npos) {
      if (wait(0) != -1 || std::chrono::steady_clock::now() > end) return out().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string out() const { return slurp(out_); }
  std::string err() const { return slurp(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

struct Wav {
  int channels = 0, rate = 0, format = 0;
  std::vector<float> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / channels : 0; }
  float at(size_t frame, int channel) const { return samples[frame * channels + channel]; }
};

inline void writeWav(const std::string& path, const Wav& w) {
  SF_INFO info{};
  info.channels = w.channels;
  info.samplerate = w.rate;
  info.format = w.format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_writef_float(f, w.samples.data(), static_cast<sf_count_t>(w.frames()));
  sf_close(f);
}

inline Wav readWav(const std::string& path) {
  SF_INFO info{};
  Wav w;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return w;
  w.channels = info.channels;
  w.rate = info.samplerate;
  w.format = info.format;
  w.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, w.samples.data(), info.frames);
  sf_close(f);
  return w;
}

// A scratch folder per test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("r318-cli-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  std::filesystem::path dir_;
};

}  // namespace r318test
