#pragma once
// Ctrl-C and SIGTERM during a long render: the render stops between blocks and cleans up after itself instead
// of dying with a temporary file left behind.
namespace r318cli {

// Installs the handlers for SIGINT and SIGTERM.
void catchInterrupts();
// True once either signal has arrived.
bool interruptRequested();

}  // namespace r318cli
