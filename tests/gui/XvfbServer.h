#pragma once
// A private X server for the tests of one process: Xvfb picks a free display number itself (-displayfd), so
// tests run the same on a desktop, over SSH and in CI. Started on first use, stopped at process exit.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace r318gui::test {

class XvfbServer {
 public:
  // True when DISPLAY names a running private server.
  static bool ensure() {
    static XvfbServer server;
    return server.ok_;
  }

 private:
  XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no stray server when a test process dies
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2800x1600x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) return;
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    for (int i = 0; i < 100 && !ok_; ++i) {
      if (Display* d = XOpenDisplay(nullptr)) {
        XCloseDisplay(d);
        ok_ = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace r318gui::test

#define REQUIRE_X_SERVER()                                                      \
  do {                                                                          \
    if (!r318gui::test::XvfbServer::ensure()) GTEST_SKIP() << "Xvfb not found"; \
  } while (0)
