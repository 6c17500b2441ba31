#include "tools/r318/Interrupt.h"

#include <csignal>

namespace r318cli {
namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void onSignal(int) { requested = 1; }

}  // namespace

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool interruptRequested() { return requested != 0; }

}  // namespace r318cli
