#pragma once

namespace vx::host {

// The signals with which a session or a terminal asks a program to end: SIGTERM (the session ends and
// kills a little later), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
//
// Once watched, none of them ends the process at once: the handler only notes that one came, which is
// all it may safely do, and the SDL event source hands out one EventKind::kTerminate event for it, so
// that the program ends through its own quit. A second signal of the same kind ends the process as it
// would have without the watch, so that a quit that hangs can still be stopped.
//
// Threads: watch from the main thread, before other threads start; the signal may arrive on any thread.
// A second call does nothing.
void WatchTerminationSignals();

// True when a watched signal came and its request has not been taken; does not take it. Any thread.
bool TerminationRequested();
// Takes the request: true once for each request. Any thread.
bool TakeTerminationRequest();

} // namespace vx::host
