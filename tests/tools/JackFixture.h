#pragma once
// A private JACK server per test and a small JACK client of the tests that plays a signal into r318 and records
// what comes back. The server runs the dummy driver (no sound card), without realtime scheduling and in
// synchronous mode, so that a slow or loaded machine delays cycles instead of dropping them. Its name is
// unique to the test process, and JACK_DEFAULT_SERVER points this process and the programs it starts at it,
// so nothing else on the machine is touched. Servers of tests running side by side start one at a time: two
// servers starting together on a machine where none ran before both create libjack's shared registry, and
// their clients are then refused.
#include <jack/jack.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/CliRun.h"

namespace r318test {

using Clock = std::chrono::steady_clock;

inline bool waitUntil(double seconds, const std::function<bool()>& done) {
  auto const end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class JackServer {
 public:
  JackServer(int rate, int period) : rate_(rate), period_(period) {
    static int count = 0;
    name_ = "r318test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);  // no D-Bus device reservation
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    start();
  }
  ~JackServer() {
    stop(SIGTERM);
    if (killed_) {
      // A server that died without cleaning up leaves its shared memory registered; the next server started
      // releases what dead ones left, so one runs briefly before the files are removed.
      start();
      stop(SIGTERM);
    }
    removeFiles();
  }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& name() const { return name_; }
  // The server vanishes at once, as a crashed one does.
  void kill() {
    stop(SIGKILL);
    killed_ = true;
  }

 private:
  void start() {
    StartLock const lock;
    std::string const rate = std::to_string(rate_), period = std::to_string(period_);
    pid_ = spawn({"jackd", "--no-realtime", "--sync", "--name", name_, "-d", "dummy", "-r", rate, "-p", period},
                 "/dev/null", "/dev/null");
    if (pid_ > 0 && !waitUntil(20, [&] { return answers() || !alive(); })) stop(SIGKILL);
    if (pid_ > 0 && !alive()) pid_ = -1;
  }

  bool alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  bool answers() const {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
  }

  void stop(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    if (!waitUntil(10, [&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // Sockets and semaphores of this server and its clients, which a killed server leaves behind.
  void removeFiles() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
      std::string const file = e.path().filename().string();
      if (file.find("_" + name_ + "_") != std::string::npos) std::filesystem::remove(e.path(), ec);
    }
  }

  // Held while a server starts, across the test processes of the machine.
  class StartLock {
   public:
    StartLock()
        : fd_(::open((std::filesystem::temp_directory_path() / "r318test-jackd.lock").c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
      if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~StartLock() {
      if (fd_ >= 0) ::close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

   private:
    int fd_;
  };

  int rate_, period_;
  std::string name_;
  pid_t pid_ = -1;
  bool killed_ = false;
};

// Plays one signal into its "feed_N" ports and records its "take_N" ports, from the same cycle on.
class TestClient {
 public:
  TestClient(const std::string& name, int feeds, int takes) {
    jack_status_t status{};
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client_) return;
    for (int i = 1; i <= feeds; ++i) feeds_.push_back(registerPort("feed_" + std::to_string(i), JackPortIsOutput));
    for (int i = 1; i <= takes; ++i) takes_.push_back(registerPort("take_" + std::to_string(i), JackPortIsInput));
    recordings_.resize(takes_.size());
    jack_set_process_callback(client_, onProcess, this);
    jack_activate(client_);
  }
  ~TestClient() {
    if (client_) jack_client_close(client_);
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  bool ok() const { return client_ != nullptr; }
  std::string feed(int i) const { return jack_port_name(feeds_.at(i - 1)); }
  std::string take(int i) const { return jack_port_name(takes_.at(i - 1)); }
  uint32_t blockFrames() const { return jack_get_buffer_size(client_); }
  void setBlockFrames(uint32_t frames) { jack_set_buffer_size(client_, frames); }

  // Ports of other clients, by their full names ("client:port").
  bool hasPort(const std::string& name) const { return jack_port_by_name(client_, name.c_str()) != nullptr; }
  // True when the two ports are connected now, also when they were before.
  bool connect(const std::string& from, const std::string& to) const {
    int const result = jack_connect(client_, from.c_str(), to.c_str());
    return result == 0 || result == EEXIST;
  }

  // True once every port of this client has a connection.
  bool connected() const {
    for (jack_port_t* p : feeds_)
      if (!jack_port_connected(p)) return false;
    for (jack_port_t* p : takes_)
      if (!jack_port_connected(p)) return false;
    return true;
  }

  // Plays `signal` (then silence) and returns `frames` frames from each take port, recorded from the cycle in
  // which the signal starts; empty recordings when the server did not get there within `seconds`.
  std::vector<std::vector<float>> playAndRecord(const std::vector<float>& signal, size_t frames, double seconds) {
    signal_ = signal;
    for (auto& r : recordings_) r.assign(frames, 0.0f);
    position_ = 0;
    state_.store(PLAYING);
    if (!waitUntil(seconds, [&] { return state_.load() == DONE; })) {
      state_.store(IDLE);
      return std::vector<std::vector<float>>(recordings_.size());
    }
    state_.store(IDLE);
    return recordings_;
  }

 private:
  enum { IDLE, PLAYING, DONE };

  jack_port_t* registerPort(const std::string& name, unsigned long flags) {
    return jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
  }

  static int onProcess(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<TestClient*>(arg);
    bool const playing = self->state_.load() == PLAYING;
    size_t const at = self->position_;
    for (jack_port_t* port : self->feeds_) {
      auto* out = static_cast<float*>(jack_port_get_buffer(port, frames));
      for (jack_nframes_t i = 0; i < frames; ++i)
        out[i] = playing && at + i < self->signal_.size() ? self->signal_[at + i] : 0.0f;
    }
    if (!playing) return 0;
    for (size_t k = 0; k < self->takes_.size(); ++k) {
      auto const* in = static_cast<const float*>(jack_port_get_buffer(self->takes_[k], frames));
      std::vector<float>& r = self->recordings_[k];
      for (jack_nframes_t i = 0; i < frames && at + i < r.size(); ++i) r[at + i] = in[i];
    }
    self->position_ = at + frames;
    if (self->recordings_.empty() || self->position_ >= self->recordings_.front().size()) self->state_.store(DONE);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> feeds_, takes_;
  std::vector<float> signal_;
  std::vector<std::vector<float>> recordings_;
  size_t position_ = 0;
  std::atomic<int> state_{IDLE};
};

}  // namespace r318test
