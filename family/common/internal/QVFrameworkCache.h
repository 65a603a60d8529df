#pragma once

// The pointers that the QV functions and accessors keep: looked up once through the framework and kept
// without a reference. All of them are dropped when the framework they came from shuts its services down
// (a hook of that framework), and when another framework (or none) is installed, so that a restarted
// framework's services are found again. Main thread only.
namespace nQVFrameworkCache {

// Drops every kept pointer when the installed framework is not the one they came from.
void Check();
// Adds a slot to the ones dropped together; called, after Check, with a slot that was just filled from
// the installed framework. Each slot is registered once, however often this is called.
void Keep(void** slot);
// Drops every kept pointer.
void DropAll();

} // namespace nQVFrameworkCache
