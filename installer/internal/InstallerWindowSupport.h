#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "installer/InstallerWindows.h"

class cIVXWin;

namespace nInstallerWindows {

// The common start of every window's Init: the UI-script service, `window` as the legacy parent without
// a window procedure, and the run of the script of `instance`, whose windows stay the window's children.
// The run's set goes to `controls`, which the caller holds until its Init ends. False without the
// service or when the script makes no set.
bool RunWindowScript(cIVXWin* window, uint32_t instance, cKJAutoRefCount<cIVXUnknown>& controls);

// A message of the application object's (no data words) at the back of the first-generation queue.
void PostToApplication(uint32_t type);

// Whether the message is a button's control command, and its control id.
bool IsControlCommand(const cVXMessage& message, uint32_t& control);

} // namespace nInstallerWindows
