#pragma once

namespace vx::host {

// The signals with which a session or a terminal asks a program to end: SIGTERM (the session ends and
// kills a little later), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
//
// Once watched, none of them ends the process at once: the handler only notes that one came, which is
// all it may safely do, and the event sources hand out one EventKind::kTerminate event for it, so that
// the program ends through its own quit; an alert open meanwhile closes (host/VXHostMessageBox.h). A second
// signal of the same kind ends the process as it would have without the watch, so that a quit that hangs can
// still be stopped.
//
// Threads: watch from the main thread, before other threads start; the signal may arrive on any thread.
// A second call does nothing.
void WatchTerminationSignals();

// True when a watched signal came and its request has not been taken; does not take it. Any thread.
bool TerminationRequested();
// Takes the request: true once for each request. Any thread.
bool TakeTerminationRequest();
// Makes a request as a watched signal does. A loop that took a request without being the program's own
// loop (a start-up dialog, a flush of pending events) hands it on with this, so that the program's loop
// still ends the program. Any thread.
void RequestTermination();

// True from the first request on, for the rest of the run, also once the request was taken: what would
// wait for the user (an alert, a modal dialog) ends at once as if dismissed, or does not show. Any thread.
bool TerminationUnderWay();

} // namespace vx::host
