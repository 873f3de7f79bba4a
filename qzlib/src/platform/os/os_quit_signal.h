#pragma once

// SIGTERM and SIGINT end the program. The signal becomes a quit request that the main loop
// carries out (its ordinary end, which saves what it saves); a loop that has not ended the run
// within the grace (stuck in a native wait) cannot, so a watchdog thread then restores the
// signal's default action and raises it again. Once the loop has taken the signal the watchdog
// stands down: the run's end (saving included) is its own, however long it takes. The preferences are committed at each change,
// so nothing is lost either way.
namespace qzos {

// Installs the handlers and starts the watchdog; a second call changes nothing.
void InstallQuitSignals(int graceMs);
// The signal that asked the program to quit since the last call, or 0. Taking one tells the
// watchdog the loop answered.
int TakeQuitSignal();
// The run is over: the watchdog stops and both signals get back the handling they had before.
void RemoveQuitSignals();

} // namespace qzos
