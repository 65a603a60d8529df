#pragma once

#include <cstdint>

class cIVXLanguageManager;
class cIQVGlobals;

// Accessors of the game family's long-lived services. Each looks its service up through the framework
// once it exists and keeps the pointer, which is borrowed: no reference for the caller, who must not
// release it. A look-up that finds nothing is repeated at the next call. The kept pointers are dropped
// when the framework shuts its services down or another framework is installed, so a restarted framework's
// services are found again. Main thread.
namespace QV {

// The language manager: service 0x441E5070, interface 0x0054B7D5.
cIVXLanguageManager* LanguageManager();
// The family's globals service (service 0x7A3E667D, interface 0x7A3E566D). No module of this system
// registers it, so this gives null.
cIQVGlobals* Globals();

// Drops every pointer kept by the accessors and the registered-directory functions. The framework's
// shutdown does it through a hook; a framework that takes no hooks (a test's) calls this before it goes.
void ResetServiceCaches();

} // namespace QV

namespace nQVServiceAccessors {

// The accessors' common rule for one service: the kept pointer, or a look-up that fills it.
void* Find(void** slot, uint32_t serviceId, uint32_t iid);

} // namespace nQVServiceAccessors
