#pragma once
// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) during a long render or while playing live: the command stops
// at its next step and cleans up after itself (no temporary file left behind, the settings saved) instead of
// dying on the spot.
namespace r318cli {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP.
void catchInterrupts();
// True once one of them has arrived.
bool interruptRequested();

}  // namespace r318cli
